/*
 * Plays keyframed offsets on an object's transform. play() picks a state by name and applies its
 * start; each update() then moves time_ on through advance(), samples the state and passes the
 * result to apply(), which swaps the offset held in applied_ for the new one. stop() applies an
 * identity key, so the object is left without an offset. The codecs turn JSON into states and sort
 * their keys, an order that sampling relies on.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine::render {

TUMBRELIX_DESCRIBE(Animator) {
    t.field("states", &Animator::states);
    t.field("speed", &Animator::speed);
    t.field("recoilDistance", &Animator::recoilDistance);
    t.method("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::play));
    t.method("Stop", &Animator::stop);
}

namespace {
float ease(float t) {
    return t * t * (3.f - 2.f * t);
}
}  // namespace

// Needs keys sorted by time. The built-in recoil at distance 0.35, sampled at 0.015, is a quarter
// of the way to the key at 0.06; ease(0.25) is 0.15625, so z is about 0.055.
AnimationKey AnimationState::sample(float t) const {
    if (keys.empty()) return {};
    float len = length();
    // fmod keeps the sign of its first argument, so t is raised to 0 before it wraps. With a
    // length of 0.8, a t of 0.9 becomes about 0.1.
    if (loop && len > 0.f) t = std::fmod(std::max(t, 0.f), len);
    if (t <= keys.front().time) return keys.front();
    if (t >= keys.back().time) return keys.back();
    // The clamps above leave t strictly between the first and last times, so next is neither
    // begin() nor end() and next - 1 exists.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float x, const AnimationKey& k) { return x < k.time; });
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    float span = b.time - a.time;
    float f = span > 0.f ? ease((t - a.time) / span) : 1.f;
    AnimationKey k;
    k.time = t;
    k.position = glm::mix(a.position, b.position, f);
    k.rotation = glm::mix(a.rotation, b.rotation, f);
    k.scale = glm::mix(a.scale, b.scale, f);
    return k;
}

const AnimationState* Animator::findState(const std::string& name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    if (name == "Recoil") {
        // Rebuilt on every lookup, so a changed recoilDistance shows at the next advance(). A
        // later lookup rewrites what the returned pointer refers to.
        auto& b = builtin_;
        b.name = "Recoil";
        b.loop = false;
        b.keys = {AnimationKey{0.f, Vec3(0.f), Vec3(0.f), Vec3(1.f)},
                  AnimationKey{0.06f, Vec3(0.f, 0.f, recoilDistance), Vec3(0.f), Vec3(1.f)},
                  AnimationKey{0.32f, Vec3(0.f), Vec3(0.f), Vec3(1.f)}};
        return &builtin_;
    }
    return nullptr;
}

void Animator::play(const std::string& state) {
    const AnimationState* s = findState(state);
    if (!s) {
        log::warn("{}: Animator has no state '{}'", gameObject().path(), state);
        return;
    }
    current_ = state;
    time_ = 0.f;
    apply(s->sample(0.f));
}

void Animator::update() {
    advance(world().time().deltaTime);
}

void Animator::stop() {
    apply(AnimationKey{});
    current_.clear();
    time_ = 0.f;
}

void Animator::advance(float dt) {
    if (current_.empty()) return;
    // Looked up by name on each step, since states is public and a pointer into it would dangle if
    // the vector reallocated.
    const AnimationState* s = findState(current_);
    if (!s) {
        stop();
        return;
    }
    time_ += dt * speed;
    if (!s->loop && time_ >= s->length()) {
        stop();
        return;
    }
    apply(s->sample(time_));
}

void Animator::apply(const AnimationKey& offset) {
    Transform& t = transform();
    // Take the last offset off, then put the new one on, so moves made by code in between stay.
    Quat lastRot = eulerDegrees(applied_.rotation);
    // The transform holds base * offset, so the inverse goes on the right. The rotation is solved
    // first because the position offset was added along the base axes.
    Quat baseRot = t.localRotation() * glm::inverse(lastRot);
    Vec3 basePos = t.localPosition() - baseRot * applied_.position;
    Vec3 scale = t.localScale();
    // Dividing undoes the old factor: 2.2 under a factor of 1.1 returns to 2. A factor near 0 is
    // skipped, as it cannot be divided by.
    for (int i = 0; i < 3; ++i)
        if (std::abs(applied_.scale[i]) > 1e-6f) scale[i] /= applied_.scale[i];
    t.setLocalRotation(baseRot * eulerDegrees(offset.rotation));
    t.setLocalPosition(basePos + baseRot * offset.position);
    t.setLocalScale(scale * offset.scale);
    applied_ = offset;
}

}  // namespace engine::render

namespace engine {
void Codec<render::AnimationKey>::read(const Json& j, render::AnimationKey& v, LoadContext& c) {
    if (!j.is_object()) c.fail(std::string("expected a key {\"time\": ..}, found ") + j.type_name());
    // Reset first, so a field the JSON omits takes its default, such as a scale of 1.
    v = render::AnimationKey{};
    const std::string base = c.field;
    for (auto& [k, value] : j.items()) {
        c.field = base + "." + k;
        if (k == "time")
            Codec<float>::read(value, v.time, c);
        else if (k == "position")
            Codec<Vec3>::read(value, v.position, c);
        else if (k == "rotation")
            Codec<Vec3>::read(value, v.rotation, c);
        else if (k == "scale")
            Codec<Vec3>::read(value, v.scale, c);
        else
            c.fail("unknown key field (time, position, rotation, scale)");
    }
    c.field = base;
    if (v.time < 0.f) c.fail("a key's time cannot be negative");
}

Json Codec<render::AnimationKey>::write(const render::AnimationKey& v) {
    return Json{{"time", Codec<float>::write(v.time)},
                {"position", Codec<Vec3>::write(v.position)},
                {"rotation", Codec<Vec3>::write(v.rotation)},
                {"scale", Codec<Vec3>::write(v.scale)}};
}

void Codec<render::AnimationState>::read(const Json& j, render::AnimationState& v, LoadContext& c) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        c.fail("expected a state {\"name\": .., \"keys\": [..]}");
    v = render::AnimationState{};
    v.name = j["name"].get<std::string>();
    const std::string base = c.field;
    if (j.contains("loop")) {
        c.field = base + ".loop";
        Codec<bool>::read(j["loop"], v.loop, c);
    }
    if (j.contains("keys")) {
        c.field = base + ".keys";
        Codec<std::vector<render::AnimationKey>>::read(j["keys"], v.keys, c);
    }
    c.field = base;
    // Stable, so keys sharing a time keep their order in the data and make a jump: motion before
    // that time heads for the first of them, motion after it starts from the last.
    std::stable_sort(
        v.keys.begin(), v.keys.end(),
        [](const render::AnimationKey& a, const render::AnimationKey& b) { return a.time < b.time; });
}

Json Codec<render::AnimationState>::write(const render::AnimationState& v) {
    return Json{{"name", v.name},
                {"loop", v.loop},
                {"keys", Codec<std::vector<render::AnimationKey>>::write(v.keys)}};
}
}  // namespace engine
