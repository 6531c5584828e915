#include "tools/assetgen/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace assetgen::synth {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr float kFs = float(kSampleRate);

// A small seeded noise source so every run makes the same sounds (the game's random source is
// left alone: synthesis must not move its sequence).
class Noise {
  public:
    explicit Noise(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t bits() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    float white() { return float(double(bits() >> 11) * (2.0 / 9007199254740992.0) - 1.0); }  // -1..1
    float uniform(float lo, float hi) { return lo + (hi - lo) * 0.5f * (white() + 1.f); }

  private:
    uint64_t s_;
};

// One-pole low-pass; the high-pass is what the low-pass takes away.
class OnePole {
  public:
    void setCutoff(float hz) { a_ = 1.f - std::exp(float(-kTau) * std::clamp(hz, 1.f, kFs * 0.45f) / kFs); }
    float lowpass(float x) { return z_ += a_ * (x - z_); }
    float highpass(float x) { return x - lowpass(x); }

  private:
    float a_ = 1.f;
    float z_ = 0.f;
};

// Band-pass biquad (constant peak gain), for the bodies of noise hits.
class BandPass {
  public:
    BandPass(float hz, float q) {
        float w = float(kTau) * hz / kFs;
        float alpha = std::sin(w) / (2.f * q);
        float a0 = 1.f + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2.f * std::cos(w) / a0;
        a2_ = (1.f - alpha) / a0;
    }
    float operator()(float x) {
        float y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    float b0_, b2_, a1_, a2_;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

size_t framesOf(double seconds) {
    return size_t(std::llround(seconds * kSampleRate));
}

// Smooth 0 -> 1 over `attack` seconds (half a cosine), so nothing starts with a step.
float rise(float t, float attack) {
    if (t >= attack) return 1.f;
    if (t <= 0.f) return 0.f;
    return 0.5f - 0.5f * std::cos(float(kTau) * 0.5f * t / attack);
}

float midiHz(int note) {
    return 440.f * std::pow(2.f, float(note - 69) / 12.f);
}

// A point turning at a steady rate: sine and cosine of a running phase with two multiplies a
// sample instead of a call each. Renormalized now and then so rounding cannot grow it.
struct Phasor {
    double c = 1.0, s = 0.0;  // cos and sin of the phase, which starts at zero
    double dc = 1.0, ds = 0.0;
    void setStep(double radians) {
        dc = std::cos(radians);
        ds = std::sin(radians);
    }
    void step() {
        double nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
    }
    void renormalize() {
        double m = 1.0 / std::sqrt(c * c + s * s);
        c *= m;
        s *= m;
    }
};

// exp(-t / time), one multiply a sample.
struct Fall {
    float v = 1.f;
    float k;
    explicit Fall(float time) : k(std::exp(-1.f / (time * kFs))) {}
    void step() { v *= k; }
};

// A damped sine starting at phase zero: the building block of knocks, clicks and shards.
void addRing(std::vector<float>& out, size_t start, float hz, float amp, float decay,
             float attack = 0.0005f) {
    size_t n = std::min(out.size(), start + framesOf(decay * 8.0));
    Phasor p;
    p.setStep(kTau * hz / kFs);
    const float fall = std::exp(-1.f / (decay * kFs));
    const size_t attackEnd = start + framesOf(attack);
    float env = amp;
    for (size_t i = start; i < n; ++i) {
        float a = i < attackEnd ? env * rise(float(i - start) / kFs, attack) : env;
        out[i] += a * float(p.s);
        p.step();
        env *= fall;
        if (((i - start) & 255) == 255) p.renormalize();
    }
}

// Fades, level and conversion for a one-shot: starts and ends at silence, peaks at kPeak.
AudioClip finishMono(std::string name, std::vector<float> x, float fadeOutSeconds) {
    // Take out any DC the pitch sweeps leave (a 20 Hz high-pass), then fade both ends.
    OnePole dc;
    dc.setCutoff(20.f);
    for (auto& v : x) v = dc.highpass(v);
    size_t fadeIn = std::min(x.size(), framesOf(0.0015));
    for (size_t i = 0; i < fadeIn; ++i) x[i] *= rise(float(i) / kFs, 0.0015f);
    size_t fadeOut = std::min(x.size(), framesOf(fadeOutSeconds));
    for (size_t i = 0; i < fadeOut; ++i) {
        float k = float(i) / float(fadeOut);  // 0 at the last sample
        x[x.size() - 1 - i] *= 0.5f - 0.5f * std::cos(float(kTau) * 0.5f * k);
    }
    float peak = 0.f;
    for (float v : x) peak = std::max(peak, std::abs(v));
    float gain = peak > 0.f ? kPeak / peak : 0.f;
    AudioClip clip;
    clip.name = std::move(name);
    clip.channels = 1;
    clip.sampleRate = kSampleRate;
    clip.samples.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) clip.samples[i] = int16_t(std::lround(x[i] * gain * 32767.f));
    return clip;
}

// ---- Music --------------------------------------------------------------------------------

// Constant-power pan, -1 left .. +1 right, with 1 on both sides at the centre.
struct Pan {
    float left, right;
    explicit Pan(float pan) {
        float a = (std::clamp(pan, -1.f, 1.f) + 1.f) * float(kTau) / 8.f;
        left = std::cos(a) * 1.41421356f;
        right = std::sin(a) * 1.41421356f;
    }
};

// A stereo buffer that wraps: whatever rings past the end sounds again at the start, so the loop
// joins without a seam.
class LoopBuffer {
  public:
    explicit LoopBuffer(size_t frames) : l_(frames, 0.f), r_(frames, 0.f) {}
    size_t frames() const { return l_.size(); }
    void mix(size_t frame, const std::vector<float>& sound, float gain, float pan) {
        const Pan where(pan);
        for (size_t i = 0; i < sound.size(); ++i) add(frame + i, gain * sound[i], where);
    }
    void add(size_t frame, float v, const Pan& pan) {
        size_t i = frame < l_.size() ? frame : frame % l_.size();
        l_[i] += v * pan.left;
        r_[i] += v * pan.right;
    }
    const std::vector<float>& left() const { return l_; }
    const std::vector<float>& right() const { return r_; }

  private:
    std::vector<float> l_, r_;
};

struct Partial {
    int harmonic;  // 1 is the fundamental
    float amp;
};

// A pitched note: harmonic partials under an attack, an exponential fall towards a sustain level
// and a release after `length` seconds. Vibrato fades in on long notes.
struct Voice {
    std::vector<Partial> partials;
    float attack = 0.005f;
    float decay = 0.2f;  // time constant of the fall to sustain
    float sustain = 0.f;
    float release = 0.05f;
    float vibratoDepth = 0.f;  // fraction of the pitch
};

std::vector<float> renderNote(const Voice& v, float hz, float length) {
    const size_t n = framesOf(length + v.release * 8.f);
    const size_t held = framesOf(length);
    const float fall = std::exp(-1.f / (v.decay * kFs));
    const float fade = std::exp(-1.f / (v.release * kFs));
    int top = 1;
    for (auto& p : v.partials) top = std::max(top, p.harmonic);
    std::vector<float> amps(size_t(top) + 1, 0.f);
    for (auto& p : v.partials) amps[size_t(p.harmonic)] += p.amp;
    std::vector<float> out;
    out.reserve(n);
    Phasor tone;
    float decaying = 1.f, released = 1.f;
    for (size_t i = 0; i < n; ++i) {
        // The pitch moves slowly, so its step (with vibrato) is worked out every 64 samples.
        if ((i & 63) == 0) {
            float t = float(i) / kFs;
            float vib = v.vibratoDepth * rise(t - 0.15f, 0.2f) * float(std::sin(kTau * 5.5 * t));
            tone.setStep(kTau * hz * (1.f + vib) / kFs);
            tone.renormalize();
        }
        float t = float(i) / kFs;
        float env = (i < held ? 1.f : released) * (v.sustain + (1.f - v.sustain) * decaying);
        if (i >= held && env < 1e-4f) break;  // -80 dB: the rest would not be heard
        if (t < v.attack) env *= rise(t, v.attack);
        // sin(k x) from sin x and cos x: s(k) = 2 cos x s(k-1) - s(k-2).
        float twoCos = 2.f * float(tone.c), prev = 0.f, cur = float(tone.s), sum = 0.f;
        for (size_t k = 1; k < amps.size(); ++k) {
            sum += amps[k] * cur;
            float next = twoCos * cur - prev;
            prev = cur;
            cur = next;
        }
        out.push_back(env * sum);
        tone.step();
        decaying *= fall;
        if (i >= held) released *= fade;
    }
    return out;
}

// Notes come back again and again (same voice, pitch and length): each is made once.
class NoteCache {
  public:
    const std::vector<float>& get(const Voice& v, int midi, float length) {
        auto key = std::make_tuple(&v, midi, framesOf(length));
        auto it = notes_.find(key);
        if (it == notes_.end()) it = notes_.emplace(key, renderNote(v, midiHz(midi), length)).first;
        return it->second;
    }

  private:
    std::map<std::tuple<const Voice*, int, size_t>, std::vector<float>> notes_;
};

std::vector<float> kick() {
    std::vector<float> out(framesOf(0.45));
    Fall sweep(0.03f), body(0.12f), click(0.002f);
    Phasor tone, tick;
    tick.setStep(kTau * 1800.0 / kFs);
    for (size_t i = 0; i < out.size(); ++i) {
        if ((i & 15) == 0) {
            tone.setStep(kTau * (48.f + 110.f * sweep.v) / kFs);
            tone.renormalize();
        }
        out[i] = rise(float(i) / kFs, 0.001f) * (float(tone.s) * body.v + float(tick.s) * click.v * 0.25f);
        tone.step();
        tick.step();
        sweep.step();
        body.step();
        click.step();
    }
    return out;
}

void snare(LoopBuffer& out, size_t start, float gain, uint64_t seed) {
    Noise noise(seed);
    BandPass band(1900.f, 0.7f);
    const Pan where(-0.1f);
    OnePole hp;
    hp.setCutoff(700.f);
    Fall rattleEnv(0.075f), toneEnv(0.04f);
    Phasor tone;
    tone.setStep(kTau * 190.0 / kFs);
    const size_t n = framesOf(0.35);
    for (size_t i = 0; i < n; ++i) {
        float rattle = hp.highpass(band(noise.white()) * 2.5f + noise.white() * 0.3f) * rattleEnv.v;
        float v = rattle + float(tone.s) * toneEnv.v * 0.5f;
        out.add(start + i, gain * rise(float(i) / kFs, 0.001f) * v, where);
        tone.step();
        rattleEnv.step();
        toneEnv.step();
    }
}

void hat(LoopBuffer& out, size_t start, float gain, float decay, uint64_t seed) {
    Noise noise(seed);
    OnePole hp1, hp2;
    hp1.setCutoff(6500.f);
    hp2.setCutoff(6500.f);
    const Pan where(0.35f);
    Fall env(decay);
    const size_t n = framesOf(decay * 8.f);
    for (size_t i = 0; i < n; ++i) {
        float v = hp2.highpass(hp1.highpass(noise.white())) * env.v;
        out.add(start + i, gain * rise(float(i) / kFs, 0.0008f) * v, where);
        env.step();
    }
}

struct Note {
    int startEighth;
    int eighths;
    int midi;
};

}  // namespace

AudioClip shot(const ShotVoice& v) {
    std::vector<float> x(framesOf(0.8));
    Noise noise(1);
    OnePole crackLp, rumbleLp1, rumbleLp2;
    crackLp.setCutoff(v.crackCutoff);
    rumbleLp1.setCutoff(650.f);
    rumbleLp2.setCutoff(650.f);
    BandPass boom(v.boomHz, 1.1f);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        float t = float(i) / kFs;
        // A thump falling to its low note, with its octave for small speakers that lose the bottom.
        float hz = v.lowHz + (v.highHz - v.lowHz) * std::exp(-t / 0.05f);
        phase += kTau * hz / kFs;
        float body = float(std::sin(phase)) * std::exp(-t / v.bodyDecay) +
                     0.45f * float(std::sin(2.0 * phase)) * std::exp(-t / 0.07f);
        float n = noise.white();
        float crack = crackLp.lowpass(n) * std::exp(-t / 0.03f) * v.crack;
        float punch = boom(n) * std::exp(-t / 0.06f) * 3.f;
        float rumble = rumbleLp2.lowpass(rumbleLp1.lowpass(n)) * std::exp(-t / 0.2f) * v.rumble;
        float s = rise(t, 0.002f) * (body + crack + punch + rumble);
        x[i] = std::tanh(1.6f * s);  // a little saturation for punch
    }
    return finishMono(v.name, std::move(x), 0.06f);
}

const std::vector<ShotVoice>& cannonShots() {
    // One voice per cannon: the classic, a deep mortar, a sharp rifle crack, a double-barrel
    // boom, and a bright zap for the space cannon.
    static const std::vector<ShotVoice> voices{
        {"shot", 180.f, 55.f, 0.17f, 3000.f, 1.8f, 240.f, 2.f},
        {"shot2", 120.f, 38.f, 0.26f, 1600.f, 1.0f, 150.f, 3.f},
        {"shot3", 320.f, 90.f, 0.09f, 6500.f, 2.6f, 420.f, 0.8f},
        {"shot4", 150.f, 48.f, 0.22f, 2400.f, 1.6f, 200.f, 2.6f},
        {"shot5", 900.f, 160.f, 0.12f, 8000.f, 1.2f, 700.f, 0.6f},
    };
    return voices;
}

AudioClip hit() {
    std::vector<float> x(framesOf(0.3));
    // Modes of a wooden block: low body, then quicker, slightly inharmonic overtones.
    struct Mode {
        float hz, amp, decay;
    };
    for (const Mode& m : {Mode{380.f, 1.f, 0.045f}, Mode{925.f, 0.5f, 0.028f}, Mode{1585.f, 0.3f, 0.016f},
                          Mode{2650.f, 0.16f, 0.009f}})
        addRing(x, 0, m.hz, m.amp, m.decay);
    Noise noise(2);
    BandPass band(3200.f, 1.2f);
    for (size_t i = 0; i < framesOf(0.02); ++i) {
        float t = float(i) / kFs;
        x[i] += band(noise.white()) * std::exp(-t / 0.003f) * 0.9f * rise(t, 0.0004f);
    }
    return finishMono("hit", std::move(x), 0.03f);
}

AudioClip empty() {
    std::vector<float> x(framesOf(0.16));
    Noise noise(3);
    auto click = [&](size_t at, float hz, float amp) {
        OnePole hp;
        hp.setCutoff(2000.f);
        for (size_t i = at; i < std::min(x.size(), at + framesOf(0.02)); ++i) {
            float t = float(i - at) / kFs;
            x[i] += amp * hp.highpass(noise.white()) * std::exp(-t / 0.0018f) * rise(t, 0.0003f);
        }
        addRing(x, at, hz, amp * 0.6f, 0.004f, 0.0003f);
    };
    click(0, 3300.f, 0.8f);               // the trigger
    click(framesOf(0.055), 2400.f, 1.f);  // the hammer falling on nothing
    addRing(x, framesOf(0.055), 900.f, 0.3f, 0.009f);
    return finishMono("empty", std::move(x), 0.03f);
}

AudioClip glass() {
    std::vector<float> x(framesOf(1.2));
    Noise noise(4);
    // The break: a burst of very bright noise.
    OnePole hp1, hp2;
    hp1.setCutoff(3200.f);
    hp2.setCutoff(3200.f);
    for (size_t i = 0; i < framesOf(0.5); ++i) {
        float t = float(i) / kFs;
        x[i] += 1.1f * rise(t, 0.001f) * std::exp(-t / 0.055f) * hp2.highpass(hp1.highpass(noise.white()));
    }
    // Shards: many small ringing pieces, dense at first, thinning out as they settle.
    for (int k = 0; k < 46; ++k) {
        float r = noise.uniform(0.f, 1.f);
        float at = 0.75f * r * r + (k < 4 ? 0.f : 0.004f);
        float level = (0.45f * (1.f - at / 0.85f) + 0.08f) * noise.uniform(0.4f, 1.f);
        size_t start = framesOf(at);
        for (int p = 0; p < 3; ++p)
            addRing(x, start, noise.uniform(2400.f, 7800.f), level * (p == 0 ? 1.f : 0.5f),
                    noise.uniform(0.015f, 0.11f), 0.0004f);
        BandPass tick(noise.uniform(4000.f, 8000.f), 2.f);
        for (size_t i = start; i < std::min(x.size(), start + framesOf(0.01)); ++i) {
            float t = float(i - start) / kFs;
            x[i] += level * 1.5f * tick(noise.white()) * std::exp(-t / 0.0015f) * rise(t, 0.0003f);
        }
    }
    return finishMono("glass", std::move(x), 0.15f);
}

AudioClip blast() {
    std::vector<float> x(framesOf(2.0));
    Noise noise(5);
    OnePole sweep, body, flutterLp;
    body.setCutoff(900.f);
    flutterLp.setCutoff(9.f);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        float t = float(i) / kFs;
        // A deep thump falling in pitch.
        float hz = 36.f + 70.f * std::exp(-t / 0.08f);
        phase += kTau * hz / kFs;
        float thump = float(std::sin(phase)) * std::exp(-t / 0.35f) * 0.9f;
        // Rumble: noise that darkens as it fades, with a slow uneven flutter.
        float n = noise.white();
        sweep.setCutoff(160.f + 3000.f * std::exp(-t / 0.12f));
        float flutter = 1.f + 6.f * flutterLp.lowpass(noise.white());
        float rumbleEnv = 0.35f * std::exp(-t / 0.06f) + 0.65f * std::exp(-t / 0.45f);
        float rumble = body.lowpass(sweep.lowpass(n)) * rumbleEnv * std::max(0.2f, flutter) * 4.f;
        float crack = n * std::exp(-t / 0.012f) * 0.5f;
        x[i] = std::tanh(1.3f * rise(t, 0.004f) * (thump + rumble + crack));
    }
    return finishMono("blast", std::move(x), 0.25f);
}

AudioClip reward() {
    std::vector<float> x(framesOf(1.7));
    // C6 E6 G6 C7, each a small bell: the fundamental with two quicker inharmonic partials.
    const int notes[] = {84, 88, 91, 96};
    for (int k = 0; k < 4; ++k) {
        size_t at = framesOf(0.075 * k);
        float hz = midiHz(notes[k]);
        float level = 0.7f + 0.1f * float(k);
        float decay = k == 3 ? 0.38f : 0.3f;
        addRing(x, at, hz, level, decay, 0.002f);
        addRing(x, at, hz * 2.76f, level * 0.22f, decay * 0.3f, 0.002f);
        addRing(x, at, hz * 5.4f, level * 0.08f, decay * 0.15f, 0.002f);
    }
    // A soft sparkle an octave up on the last note.
    addRing(x, framesOf(0.3), midiHz(100), 0.15f, 0.2f, 0.004f);
    return finishMono("reward", std::move(x), 0.25f);
}

AudioClip click() {
    std::vector<float> x(framesOf(0.07));
    Noise noise(6);
    // A soft, short tick: a damped high tone over a breath of bright noise, like a light switch.
    addRing(x, 0, 1750.f, 0.8f, 0.006f, 0.0003f);
    addRing(x, 0, 3900.f, 0.3f, 0.003f, 0.0003f);
    BandPass band(5200.f, 1.5f);
    for (size_t i = 0; i < framesOf(0.012); ++i) {
        float t = float(i) / kFs;
        x[i] += 0.5f * band(noise.white()) * std::exp(-t / 0.0015f) * rise(t, 0.0003f);
    }
    return finishMono("click", std::move(x), 0.02f);
}

namespace {
// A small bell: the fundamental with two quicker inharmonic partials.
void addBell(std::vector<float>& x, double at, int note, float level, float decay) {
    size_t start = framesOf(at);
    float hz = midiHz(note);
    addRing(x, start, hz, level, decay, 0.002f);
    addRing(x, start, hz * 2.76f, level * 0.22f, decay * 0.3f, 0.002f);
    addRing(x, start, hz * 5.4f, level * 0.08f, decay * 0.15f, 0.002f);
}
}  // namespace

AudioClip cleared() {
    std::vector<float> x(framesOf(0.9));
    // G5 then C6 together with E6: a quick upward "ding-ding" that says done.
    addBell(x, 0.0, 79, 0.8f, 0.16f);
    addBell(x, 0.09, 84, 0.9f, 0.3f);
    addBell(x, 0.09, 88, 0.5f, 0.3f);
    return finishMono("cleared", std::move(x), 0.2f);
}

AudioClip win() {
    std::vector<float> x(framesOf(2.2));
    // A fanfare: C E G up in quick steps, a held high C over its chord, then a sparkle.
    const struct {
        double at;
        int note;
        float level, decay;
    } notes[] = {{0.0, 72, 0.7f, 0.18f},  {0.11, 76, 0.7f, 0.18f}, {0.22, 79, 0.75f, 0.18f},
                 {0.33, 84, 0.9f, 0.55f}, {0.33, 76, 0.45f, 0.5f}, {0.33, 79, 0.45f, 0.5f},
                 {0.60, 79, 0.5f, 0.2f},  {0.71, 84, 0.95f, 0.7f}, {0.71, 88, 0.6f, 0.65f},
                 {0.71, 91, 0.5f, 0.6f}};
    for (const auto& n : notes) addBell(x, n.at, n.note, n.level, n.decay);
    for (int k = 0; k < 6; ++k)
        addRing(x, framesOf(0.8 + 0.07 * k), midiHz(96 + 2 * (k % 3)), 0.12f, 0.12f, 0.003f);
    return finishMono("win", std::move(x), 0.3f);
}

AudioClip lose() {
    std::vector<float> x(framesOf(1.4));
    // Two low notes falling a tone apart, soft and round: a sigh, not an alarm.
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        float t = float(i) / kFs;
        bool second = t >= 0.42f;
        float t0 = second ? t - 0.42f : t;
        float hz = (second ? 98.f : 123.5f) * (1.f - 0.06f * std::min(t0 / 0.6f, 1.f));
        phase += kTau * hz / kFs;
        float env = rise(t0, 0.02f) * std::exp(-t0 / (second ? 0.38f : 0.2f));
        float tone = float(std::sin(phase) + 0.35 * std::sin(2.0 * phase) + 0.12 * std::sin(3.0 * phase));
        x[i] = env * tone * (second ? 1.f : 0.8f);
    }
    return finishMono("lose", std::move(x), 0.3f);
}

AudioClip music() {
    // 140 beats a minute is 18900 frames a beat: every note starts on a whole frame.
    constexpr size_t kBeat = size_t(kSampleRate) * 60 / 140;
    constexpr size_t kEighth = kBeat / 2;
    constexpr int kBars = 8;
    constexpr float kEighthSeconds = float(kEighth) / kFs;
    LoopBuffer out(kBeat * 4 * kBars);

    // I V vi IV, then I V IV V to turn back to the top.
    const int roots[kBars] = {48, 43, 45, 41, 48, 43, 41, 43};  // C3 G2 A2 F2 ...
    const int chords[kBars][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69},
                                  {60, 64, 67}, {59, 62, 67}, {60, 65, 69}, {59, 62, 67}};

    // Melody, on a grid of eighths across the eight bars.
    const Note melody[] = {
        // bar 1 (C)
        {0, 1, 76},
        {1, 1, 79},
        {2, 2, 84},
        {4, 1, 83},
        {5, 1, 79},
        {6, 2, 76},
        // bar 2 (G)
        {8, 1, 74},
        {9, 1, 79},
        {10, 2, 83},
        {12, 1, 81},
        {13, 1, 79},
        {14, 2, 74},
        // bar 3 (Am)
        {16, 1, 72},
        {17, 1, 76},
        {18, 2, 81},
        {20, 1, 79},
        {21, 1, 76},
        {22, 1, 72},
        {23, 1, 76},
        // bar 4 (F)
        {24, 2, 77},
        {26, 1, 81},
        {27, 1, 84},
        {28, 2, 81},
        {30, 2, 79},
        // bar 5 (C)
        {32, 1, 76},
        {33, 1, 79},
        {34, 2, 84},
        {36, 1, 86},
        {37, 1, 84},
        {38, 2, 79},
        // bar 6 (G)
        {40, 1, 83},
        {41, 1, 86},
        {42, 1, 83},
        {43, 1, 79},
        {44, 2, 81},
        {46, 2, 83},
        // bar 7 (F)
        {48, 1, 84},
        {49, 1, 81},
        {50, 1, 77},
        {51, 1, 81},
        {52, 2, 84},
        {54, 1, 86},
        {55, 1, 84},
        // bar 8 (G)
        {56, 2, 83},
        {58, 1, 79},
        {59, 1, 81},
        {60, 1, 83},
        {61, 1, 86},
    };

    Voice lead{{{1, 1.f}, {2, 0.3f}, {3, 0.14f}, {4, 0.05f}}, 0.008f, 0.12f, 0.55f, 0.06f, 0.003f};
    Voice bass{{{1, 1.f}, {2, 0.5f}, {3, 0.22f}}, 0.005f, 0.22f, 0.f, 0.03f, 0.f};
    Voice stab{{{1, 1.f}, {3, 0.11f}, {5, 0.04f}}, 0.003f, 0.08f, 0.f, 0.03f, 0.f};

    NoteCache notes;
    for (const Note& n : melody)
        out.mix(size_t(n.startEighth) * kEighth, notes.get(lead, n.midi, n.eighths * kEighthSeconds * 0.92f),
                0.30f, 0.05f);

    // Bass: root, octave and fifth bouncing on eighths.
    const std::pair<int, int> bassLine[] = {{0, 0}, {2, 12}, {3, 0}, {4, 0}, {6, 12}, {7, 7}};
    for (int bar = 0; bar < kBars; ++bar)
        for (auto [eighth, interval] : bassLine)
            out.mix(size_t(bar * 8 + eighth) * kEighth,
                    notes.get(bass, roots[bar] + interval, kEighthSeconds * 0.8f), 0.42f, 0.f);

    // Chords as short stabs on the off-beats, spread a little across the stereo field.
    for (int bar = 0; bar < kBars; ++bar)
        for (int eighth = 1; eighth < 8; eighth += 2)
            for (int k = 0; k < 3; ++k)
                out.mix(size_t(bar * 8 + eighth) * kEighth,
                        notes.get(stab, chords[bar][k], kEighthSeconds * 0.5f), 0.1f,
                        -0.35f + 0.35f * float(k));

    // Drums: kick on one and three, snare on two and four, hats on every eighth, a fill at the end.
    const std::vector<float> kickSound = kick();
    uint64_t seed = 100;
    for (int bar = 0; bar < kBars; ++bar) {
        size_t b = size_t(bar) * 8 * kEighth;
        out.mix(b, kickSound, 0.75f, 0.f);
        out.mix(b + 4 * kEighth, kickSound, 0.75f, 0.f);
        if (bar % 2 == 1) out.mix(b + 7 * kEighth, kickSound, 0.5f, 0.f);
        snare(out, b + 2 * kEighth, 0.32f, ++seed);
        if (bar == kBars - 1) {
            for (int k = 0; k < 4; ++k)
                snare(out, b + 6 * kEighth + size_t(k) * kEighth / 2, 0.18f + 0.05f * float(k), ++seed);
        } else {
            snare(out, b + 6 * kEighth, 0.32f, ++seed);
        }
        for (int e = 0; e < 8; ++e)
            hat(out, b + size_t(e) * kEighth, e % 2 ? 0.09f : 0.12f, e % 2 ? 0.03f : 0.018f, ++seed);
    }

    // Level: peak at kPeak across both sides. No fades: the loop must run straight on.
    float peak = 0.f;
    for (size_t i = 0; i < out.frames(); ++i)
        peak = std::max({peak, std::abs(out.left()[i]), std::abs(out.right()[i])});
    float gain = peak > 0.f ? kPeak / peak : 0.f;
    AudioClip clip;
    clip.name = "music";
    clip.channels = 2;
    clip.sampleRate = kSampleRate;
    clip.samples.resize(out.frames() * 2);
    for (size_t i = 0; i < out.frames(); ++i) {
        clip.samples[2 * i] = int16_t(std::lround(out.left()[i] * gain * 32767.f));
        clip.samples[2 * i + 1] = int16_t(std::lround(out.right()[i] * gain * 32767.f));
    }
    return clip;
}

const std::vector<std::string_view>& builtinNames() {
    static const std::vector<std::string_view> names{"shot",  "shot2",   "shot3", "shot4", "shot5",
                                                     "hit",   "empty",   "glass", "blast", "reward",
                                                     "click", "cleared", "win",   "lose",  "music"};
    return names;
}

std::vector<AudioClip> all() {
    std::vector<AudioClip> out;
    for (const ShotVoice& v : cannonShots()) out.push_back(shot(v));
    out.push_back(hit());
    out.push_back(empty());
    out.push_back(glass());
    out.push_back(blast());
    out.push_back(reward());
    out.push_back(click());
    out.push_back(cleared());
    out.push_back(win());
    out.push_back(lose());
    out.push_back(music());
    return out;
}

}  // namespace assetgen::synth
