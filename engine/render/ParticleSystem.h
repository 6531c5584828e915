// Bursts of short-lived particles (dust, sparks, smoke puffs), drawn as camera-facing billboards.
//
//   {"type": "ParticleSystem", "burstCount": 24, "lifetime": 0.8, "startSpeed": 4, "startSize": 0.25,
//    "sizeOverLife": [1, 0.2], "colourOverLife": ["#ffe08a", "#ff8a3000"], "gravity": 0.6,
//    "shape": "sphere", "blend": "additive"}
//
// play() emits a burst of burstCount particles, and `rate` more per second for `duration` seconds
// (again and again when `loop`), here and on every particle system below this object. Particles live
// in world space: moving the emitter does not drag them along. The cone opens around the object's
// forward (-Z). Sizes and colours over life are keys spread evenly from birth to death, blended in
// between. Simulation runs on scaled game time, so a paused game freezes its particles.
//
// A blast is several systems on one object: a flash, a fireball that `startDelay` lets the smoke
// follow, sparks with `stretch` so they streak along their flight instead of hanging as dots.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/EnabledList.h"
#include "engine/render/Texture.h"

namespace engine::render {

enum class ParticleShape { Cone, Sphere };
enum class ParticleBlend { Alpha, Additive };

struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float size = 1.f;      // start size
    float spin = 0.f;      // radians
    float spinRate = 0.f;  // radians per second
};

class ParticleSystem : public Component {
    TUMBRELIX_COMPONENT(ParticleSystem)
  public:
    int burstCount = 20;
    float rate = 0.f;        // particles per second while playing, after the burst
    float duration = 1.f;    // seconds of `rate` emission
    float startDelay = 0.f;  // seconds from play() to the burst
    bool loop = false;
    float lifetime = 1.f;
    float lifetimeRandomness = 0.3f;  // each lives lifetime * (1 - r .. 1)
    float startSpeed = 3.f;
    float speedRandomness = 0.4f;
    float startSize = 0.3f;
    float sizeRandomness = 0.3f;
    std::vector<float> sizeOverLife{1.f, 0.f};
    std::vector<Vec4> colourOverLife{Vec4(1.f), Vec4(1.f, 1.f, 1.f, 0.f)};
    float gravity = 0.f;  // times 9.81 m/s2 downwards
    float drag = 0.f;     // per second
    ParticleShape shape = ParticleShape::Sphere;
    float angle = 25.f;     // half-angle of the cone, degrees
    float radius = 0.1f;    // particles start this far from the centre at most
    float spinSpeed = 0.f;  // degrees per second at most, either way, drawn per particle
    // 0 draws round sprites. Above 0 a sprite trails along its motion across the screen for the
    // path of that many seconds, so fast sparks read as streaks.
    float stretch = 0.f;
    ParticleBlend blend = ParticleBlend::Alpha;
    TextureRef texture = findTexture("particle");
    bool playOnAwake = false;
    int maxParticles = 1000;
    // Destroys the object once it has played and every particle is gone.
    bool destroyWhenDone = false;

    ~ParticleSystem() override;

    void play();   // this system and every one below it
    void stop();   // no more emission; live particles finish
    void clear();  // removes live particles
    // Still emitting, or particles still alive.
    bool isPlaying() const { return playing_ || !particles_.empty(); }
    // Still emitting: a burst alone stops at once (after its `startDelay`), `rate` runs for `duration`
    // (forever when looping).
    bool isEmitting() const { return playing_; }
    void emit(int count);

    // Moves the simulation on by dt seconds (update() calls it with the frame's scaled time).
    void simulate(float dt);
    const std::vector<Particle>& particles() const { return particles_; }
    size_t particleCount() const { return particles_.size(); }
    // Size and colour of a particle now.
    float sizeOf(const Particle& p) const;
    Vec4 colourOf(const Particle& p) const;
    // The world-space path behind a particle that its sprite covers (zero when not stretched).
    Vec3 trailOf(const Particle& p) const { return p.velocity * std::max(stretch, 0.f); }

    void awake() override;
    void update() override;
    void onEnable() override { EnabledList<ParticleSystem>::add(this); }
    void onDisable() override { EnabledList<ParticleSystem>::remove(this); }
    void onDestroy() override { EnabledList<ParticleSystem>::remove(this); }

  private:
    template <class>
    friend class EnabledList;
    void playSelf();
    void startEmission();
    float random01();

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool played_ = false;
    float elapsed_ = 0.f;
    float delayLeft_ = 0.f;
    float emitDebt_ = 0.f;
    uint32_t rng_ = 0;
    size_t enabledSlot_ = EnabledList<ParticleSystem>::kNone;
};

}  // namespace engine::render

TUMBRELIX_ENUM_NAMES(engine::render::ParticleShape, {engine::render::ParticleShape::Cone, "cone"},
                     {engine::render::ParticleShape::Sphere, "sphere"})
TUMBRELIX_ENUM_NAMES(engine::render::ParticleBlend, {engine::render::ParticleBlend::Alpha, "alpha"},
                     {engine::render::ParticleBlend::Additive, "additive"})
