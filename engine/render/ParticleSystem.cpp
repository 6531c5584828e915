/*
 * Emits, moves and retires particles on the CPU; a renderer reads the results through particles(),
 * sizeOf() and colourOf(). play() starts each system on this object and below it, at once or after
 * startDelay, and startEmission() fires the burst. update() then calls simulate() once a frame,
 * which ages and moves what is alive, drops the dead and only then emits more. playing_ means
 * emission is pending or running, while isPlaying() also counts live particles, and
 * destroyWhenDone waits for the latter.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine::render {

// These strings are the keys scene data uses, so renaming one breaks saved scenes. Run-time state
// such as elapsed_ and rng_ is left out.
TUMBRELIX_DESCRIBE(ParticleSystem) {
    t.field("burstCount", &ParticleSystem::burstCount);
    t.field("rate", &ParticleSystem::rate);
    t.field("duration", &ParticleSystem::duration);
    t.field("startDelay", &ParticleSystem::startDelay);
    t.field("loop", &ParticleSystem::loop);
    t.field("lifetime", &ParticleSystem::lifetime);
    t.field("lifetimeRandomness", &ParticleSystem::lifetimeRandomness);
    t.field("startSpeed", &ParticleSystem::startSpeed);
    t.field("speedRandomness", &ParticleSystem::speedRandomness);
    t.field("startSize", &ParticleSystem::startSize);
    t.field("sizeRandomness", &ParticleSystem::sizeRandomness);
    t.field("sizeOverLife", &ParticleSystem::sizeOverLife);
    t.field("colourOverLife", &ParticleSystem::colourOverLife);
    t.field("gravity", &ParticleSystem::gravity);
    t.field("drag", &ParticleSystem::drag);
    t.field("shape", &ParticleSystem::shape);
    t.field("angle", &ParticleSystem::angle);
    t.field("radius", &ParticleSystem::radius);
    t.field("spinSpeed", &ParticleSystem::spinSpeed);
    t.field("stretch", &ParticleSystem::stretch);
    t.field("blend", &ParticleSystem::blend);
    t.field("texture", &ParticleSystem::texture);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("maxParticles", &ParticleSystem::maxParticles);
    t.field("destroyWhenDone", &ParticleSystem::destroyWhenDone);
    t.method("Play", &ParticleSystem::play);
    t.method("Stop", &ParticleSystem::stop);
}

namespace {
uint32_t g_seedCounter = 0x9e3779b9u;
constexpr float kParticlePi = 3.14159265358979f;

// Keys sit evenly over 0..1. With three keys, t = 0.25 gives x = 0.5, so the result is halfway
// between keys 0 and 1; t = 1 gives i = 2 and returns the last key without reading past it.
template <class T>
T sampleKeys(const std::vector<T>& keys, float t, const T& fallback) {
    if (keys.empty()) return fallback;
    if (keys.size() == 1) return keys[0];
    float x = std::clamp(t, 0.f, 1.f) * float(keys.size() - 1);
    auto i = size_t(std::floor(x));
    if (i >= keys.size() - 1) return keys.back();
    float f = x - float(i);
    return keys[i] + (keys[i + 1] - keys[i]) * f;
}
}  // namespace

// Last chance to leave the enabled list, which holds plain pointers and would otherwise keep a
// dangling one.
ParticleSystem::~ParticleSystem() {
    EnabledList<ParticleSystem>::remove(this);
}

float ParticleSystem::random01() {
    // Its own generator: effects never disturb the game's seeded random sequence.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // 24 bits fit a float exactly, so the result can be 0 but stays below 1.
    return float(rng_ & 0xffffffu) / float(0x1000000);
}

void ParticleSystem::awake() {
    g_seedCounter = g_seedCounter * 1664525u + 1013904223u;
    // The low bit keeps the state off zero, where xorshift would stay for good.
    rng_ = g_seedCounter | 1u;
    if (playOnAwake) playSelf();
}

void ParticleSystem::play() {
    for (ParticleSystem* p : gameObject().getComponentsInChildren<ParticleSystem>()) p->playSelf();
}

void ParticleSystem::playSelf() {
    if (rng_ == 0) rng_ = 0x2545f491u;
    playing_ = true;
    played_ = true;
    delayLeft_ = std::max(startDelay, 0.f);
    if (delayLeft_ <= 0.f) startEmission();
}

void ParticleSystem::startEmission() {
    delayLeft_ = 0.f;
    elapsed_ = 0.f;
    emitDebt_ = 0.f;
    emit(burstCount);
    // A burst with no rate has nothing left to emit, so it stops here; isPlaying() stays true
    // until its particles die.
    if (rate <= 0.f && !loop) playing_ = false;
}

void ParticleSystem::stop() {
    for (ParticleSystem* p : gameObject().getComponentsInChildren<ParticleSystem>()) p->playing_ = false;
}

void ParticleSystem::clear() {
    particles_.clear();
}

void ParticleSystem::emit(int count) {
    // emit() is public and may run before awake() has seeded the generator.
    if (rng_ == 0) rng_ = 0x2545f491u;
    // With maxParticles 1000 and 990 alive, a burst of 24 yields 10. Room turns negative when the
    // limit is lowered below the live count; nothing is emitted then, and live particles stay.
    const int room = std::max(maxParticles, 0) - int(particles_.size());
    count = std::min(count, room);
    if (count <= 0) return;
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Quat rot = t.rotation();
    for (int i = 0; i < count; ++i) {
        Vec3 dir;
        if (shape == ParticleShape::Sphere) {
            // A uniform height and a uniform turn cover a sphere evenly, without crowding the
            // poles.
            float z = random01() * 2.f - 1.f, a = random01() * 2.f * kParticlePi,
                  r = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = Vec3(r * std::cos(a), r * std::sin(a), z);
        } else {
            // Uniform over the cap of the cone around local -Z.
            float cosMax = std::cos(glm::radians(std::clamp(angle, 0.f, 180.f)));
            // For angle 25 cosMax is about 0.906, so z lies between that and 1; angle 0 gives z =
            // 1, straight ahead.
            float z = 1.f - random01() * (1.f - cosMax), a = random01() * 2.f * kParticlePi;
            float r = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = rot * Vec3(r * std::cos(a), r * std::sin(a), -z);
        }
        Particle p;
        // The offset runs along the flight direction, so particles spread outwards from the
        // centre.
        p.position = origin + dir * (radius * random01());
        float speed = startSpeed * (1.f - speedRandomness * random01());
        p.velocity = dir * speed;
        // The floor keeps age / lifetime in sizeOf() and colourOf() from dividing by zero.
        p.lifetime =
            std::max(lifetime * (1.f - std::clamp(lifetimeRandomness, 0.f, 1.f) * random01()), 1e-3f);
        p.size = startSize * (1.f - std::clamp(sizeRandomness, 0.f, 1.f) * random01());
        p.spin = random01() * 2.f * kParticlePi;
        p.spinRate = glm::radians(spinSpeed) * (random01() * 2.f - 1.f);
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0.f) return;
    const Vec3 g(0.f, -9.81f * gravity, 0.f);
    // The exponential makes damping independent of frame rate: two half steps multiply to the same
    // factor as one whole step.
    const float damp = drag > 0.f ? std::exp(-drag * dt) : 1.f;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + g * dt) * damp;
        p.position += p.velocity * dt;
        p.spin += p.spinRate * dt;
    }
    // Clearing the dead before emitting frees their room under maxParticles within the same step.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (playing_ && delayLeft_ > 0.f) {
        delayLeft_ -= dt;
        if (delayLeft_ <= 0.f) startEmission();
    } else if (playing_) {
        elapsed_ += dt;
        if (rate > 0.f) {
            // The fraction carries over: at rate 10 and dt 0.25 the debt is 2.5, so 2 are emitted
            // and 0.5 is kept; the next step reaches 3 and emits 3. Particles refused by the limit
            // are not owed later.
            emitDebt_ += rate * dt;
            int n = int(emitDebt_);
            emitDebt_ -= float(n);
            emit(n);
        }
        if (elapsed_ >= duration) {
            if (loop) {
                // A new round repeats the burst but not startDelay, and keeps the fraction in
                // emitDebt_.
                elapsed_ = 0.f;
                emit(burstCount);
            } else {
                playing_ = false;
            }
        }
    }
}

float ParticleSystem::sizeOf(const Particle& p) const {
    return p.size * sampleKeys(sizeOverLife, p.age / p.lifetime, 1.f);
}

Vec4 ParticleSystem::colourOf(const Particle& p) const {
    return sampleKeys(colourOverLife, p.age / p.lifetime, Vec4(1.f));
}

void ParticleSystem::update() {
    simulate(world().time().deltaTime);
    // played_ keeps an object that has not started yet from being destroyed at once.
    if (destroyWhenDone && played_ && !isPlaying()) {
        // A system below that still waits out its startDelay has playing_ set, so it holds the
        // object back too.
        for (ParticleSystem* p : gameObject().getComponentsInChildren<ParticleSystem>())
            if (p->isPlaying()) return;
        // Several systems on one object can get here in the same frame.
        if (!gameObject().destroyPending()) world().destroy(gameObject());
    }
}

}  // namespace engine::render
