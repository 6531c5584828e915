// The tower stress scene, through the engine and on the bare yardstick world.
#include "bench/physics/StressTower.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BareWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace bench {

using namespace engine;
using namespace engine::physics;

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.f / 60.f;
constexpr int kBalls = 10;
// Ball k is due at k * 0.1 s, so the tenth leaves at 0.9 s. At 60 frames a second that is the 55th
// frame, and a shorter run fires fewer balls.
constexpr double kBallInterval = 0.1;
constexpr float kBallRadius = 0.5f;
constexpr float kBallMass = 5.f;
constexpr float kBallSpeed = 30.f;
constexpr float kBallDistance = 20.f;
constexpr int kMaxStepsPerFrame = 8;  // as World::frame

// Both runs call this before building anything. The lower bounds matter further on: at least one
// frame means summarise never gets an empty list.
void checkArguments(int boxes, int frames) {
    if (boxes < 1 || boxes > 100000)
        throw std::invalid_argument("stress tower: boxes must be from 1 to 100000, not " +
                                    std::to_string(boxes));
    if (frames < 1 || frames > 1000000)
        throw std::invalid_argument("stress tower: frames must be from 1 to 1000000, not " +
                                    std::to_string(frames));
}

struct Layout {
    int side = 1;
    float height = 1.f;
    // Fills a layer row by row along x, then z, then moves up, with x and z centred on the origin.
    // With side 3, cube 13 is in layer 1 at place 4, giving (0, 1.5, 0).
    Vec3 cube(int i) const {
        int perLayer = side * side;
        int layer = i / perLayer, within = i % perLayer;
        float half = float(side - 1) * 0.5f;
        // Whole rows and layers: the divisions are meant to drop the remainder.
        return {float(within % side) - half, 0.5f + float(layer),
                float(within / side) - half};  // NOLINT(bugprone-integer-division)
    }
    Vec3 centre() const { return {0.f, height * 0.5f, 0.f}; }
    Vec3 ballStart() const { return centre() + Vec3(0.f, 0.f, kBallDistance); }
    // The start differs from the centre only by 20 along z, so the vector to normalise is never
    // zero and the result is (0, 0, -30) at any tower height.
    Vec3 ballVelocity() const { return glm::normalize(centre() - ballStart()) * kBallSpeed; }
};

// Rounds the cube root for the side, then rounds the layer count up so a partly filled layer
// counts. For 500 boxes: side 8, 64 a layer, 563 / 64 = 8 layers, the last holding 52.
Layout layoutFor(int boxes) {
    Layout l;
    l.side = std::max(1, int(std::lround(std::cbrt(double(boxes)))));
    int perLayer = l.side * l.side;
    l.height = float((boxes + perLayer - 1) / perLayer);  // NOLINT(bugprone-integer-division): whole layers
    return l;
}

// A high-water mark for the whole process: it never falls, so a later run reports at least what an
// earlier one reached.
long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Sorts the caller's list in place, so the frame order is lost afterwards. The list must not be
// empty, or n - 1 would wrap round.
StressResult summarise(std::vector<double>& ms, double physicsSeconds) {
    double total = 0.0;
    for (double m : ms) total += m;
    std::sort(ms.begin(), ms.end());
    size_t n = ms.size();
    StressResult r{};
    r.medianMs = n % 2 ? ms[n / 2] : 0.5 * (ms[n / 2 - 1] + ms[n / 2]);
    // Nearest rank, turned into a zero-based index: 300 frames give rank 285, index 284.
    r.p95Ms = ms[std::min(n - 1, size_t(std::ceil(0.95 * double(n))) - 1)];
    // Step time and frame time are measured separately, so the share is capped at 1.
    r.physicsShare = total > 0.0 ? std::min(1.0, physicsSeconds * 1000.0 / total) : 0.0;
    r.peakRssKb = peakRssKb();
    return r;
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

StressResult runStressTower(int boxes, int frames, std::vector<Vec3>* finalCubePositions) {
    checkArguments(boxes, frames);
    const Layout layout = layoutFor(boxes);
    World world;
    PhysicsWorld& physics = PhysicsWorld::of(world);

    GameObject& ground = world.createObject("Ground");
    ground.transform().setLocalPosition(Vec3(0.f, -0.5f, 0.f));
    ground.addComponent<BoxCollider>().setSize(Vec3(100.f, 1.f, 100.f));

    std::vector<GameObject*> cubes;
    cubes.reserve(size_t(boxes));
    for (int i = 0; i < boxes; ++i) {
        GameObject& cube = world.createObject("Cube");
        cube.transform().setLocalPosition(layout.cube(i));
        cube.addComponent<BoxCollider>();
        cube.addComponent<RigidBody>();
        cubes.push_back(&cube);
    }
    physics.syncTransforms();  // build the scene before the clock starts, as the bare run does

    std::vector<double> ms;
    ms.reserve(size_t(frames));
    // The step total keeps running, so the share is taken from the difference over the loop alone.
    const double physicsBefore = physics.stats().totalStepSeconds;
    int fired = 0;
    for (int f = 0; f < frames; ++f) {
        // The clock starts before the firing, so creating a ball counts towards its frame, as in
        // the bare run.
        auto t0 = Clock::now();
        // The small tolerance absorbs rounding in the summed time; without it a ball due at 0.1 s
        // could slip to the next frame.
        while (fired < kBalls && world.time().time + 1e-9 >= double(fired) * kBallInterval) {
            GameObject& ball = world.createObject("Ball");
            ball.transform().setLocalPosition(layout.ballStart());
            ball.addComponent<SphereCollider>().setRadius(kBallRadius);
            auto& rb = ball.addComponent<RigidBody>();
            rb.setMass(kBallMass);
            rb.setVelocity(layout.ballVelocity());
            ++fired;
        }
        world.frame(kFrame);
        ms.push_back(msSince(t0));
    }
    StressResult r = summarise(ms, physics.stats().totalStepSeconds - physicsBefore);
    if (finalCubePositions) {
        finalCubePositions->clear();
        for (auto* c : cubes) finalCubePositions->push_back(c->transform().position());
    }
    return r;
}

StressResult runBareStressTower(int boxes, int frames, std::vector<Vec3>* finalCubePositions) {
    checkArguments(boxes, frames);
    const Layout layout = layoutFor(boxes);
    BareWorld world;
    world.reserve(size_t(boxes) + size_t(kBalls) + 1);
    // Half extents here, against full sizes in the engine run. The ground goes in first and takes
    // index 0, which the final position lookup relies on.
    world.addBox(Vec3(50.f, 0.5f, 50.f), 0.f, Vec3(0.f, -0.5f, 0.f), Vec3(0.f));
    for (int i = 0; i < boxes; ++i) world.addBox(Vec3(0.5f), 1.f, layout.cube(i), Vec3(0.f));

    std::vector<double> ms;
    ms.reserve(size_t(frames));
    double stepSeconds = 0.0;
    double time = 0.0, accumulator = 0.0;
    const double step = double(Time::kFixedStep);
    int fired = 0;
    for (int f = 0; f < frames; ++f) {
        auto t0 = Clock::now();
        while (fired < kBalls && time + 1e-9 >= double(fired) * kBallInterval) {
            world.addSphere(kBallRadius, kBallMass, layout.ballStart(), layout.ballVelocity());
            ++fired;
        }
        // The fixed-step clock of World::frame.
        time += kFrame;
        // Frames of 1/60 s feed steps of 0.02 s: the first frame steps zero times, the next five
        // once each, so six frames make five steps.
        accumulator += kFrame;
        int steps = 0;
        auto s0 = Clock::now();
        while (accumulator + 1e-9 >= step && steps < kMaxStepsPerFrame) {
            accumulator -= step;
            ++steps;
            world.step(Time::kFixedStep);
        }
        // At the cap, a backlog of more than one step is dropped instead of being carried into
        // later frames.
        if (steps == kMaxStepsPerFrame && accumulator > step) accumulator = 0.0;
        stepSeconds += msSince(s0) / 1000.0;
        ms.push_back(msSince(t0));
    }
    StressResult r = summarise(ms, stepSeconds);
    if (finalCubePositions) {
        finalCubePositions->clear();
        // Skips the ground at index 0; the balls come after the cubes and are left out.
        for (int i = 0; i < boxes; ++i) finalCubePositions->push_back(world.position(size_t(i) + 1));
    }
    return r;
}

}  // namespace bench
