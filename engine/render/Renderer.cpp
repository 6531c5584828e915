// The order of a frame: batches, shadow map, each camera's layers, the overlay, then the resolve.
// A camera's opaque meshes go before its background, which then fills only what they left uncovered.
#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/EnabledList.h"
#include "engine/render/gl/Context.h"
#include "engine/render/gl/MeshCache.h"
#include "engine/render/gl/RenderTargets.h"
#include "engine/render/gl/TextureCache.h"
#include "engine/render/passes/CameraPass.h"
#include "engine/render/passes/Frame.h"
#include "engine/render/passes/OverlayPass.h"
#include "engine/render/passes/ShadowPass.h"
#include "engine/render/passes/SpritePass.h"
#include "engine/render/passes/Sun.h"

namespace engine::render {

namespace {
// Copied at the end of each completed frame, so it outlives the renderer that drew it.
RenderStats g_lastStats;
}  // namespace

// Members in the order they depend on each other; the passes go first when it ends.
struct Renderer::Impl {
    gl::RenderTargets targets;
    gl::TextureCache textures;
    gl::MeshCache meshes;
    ShadowPass shadow{meshes};
    CameraPass camera{targets, meshes, textures, shadow};
    SpritePass sprites{textures};
    OverlayPass overlay{targets, textures};

    RendererSettings settings;
    // Set while the targets cannot be made, so a lasting failure is logged once and not every
    // frame.
    bool targetsFailed = false;
    RenderStats stats;
    uint64_t frames = 0;

    bool init(std::string& error);
    void frame(const World& world, Vec2 pixels, double time);
};

bool Renderer::Impl::init(std::string& error) {
    // The passes first add their programs to this batch and build() then finishes them together,
    // so each init must come before build(). The cache path is read here, which is why create()
    // stores the settings before calling init().
    gl::ProgramBatch programs(settings.programCache);
    camera.init(programs);
    sprites.init(programs);
    overlay.init(programs);
    targets.init(programs);
    if (!shadow.init(programs, settings.shadowMapSize, error) || !programs.build(error)) return false;
    log::debug("renderer: {} programs compiled, {} kept from the last launch", programs.compiled(),
               programs.fromCache());
    targets.chooseSamples(settings.msaaSamples);
    meshes.init();
    textures.init();
    return gl::checkNoError("while setting up the renderer", error);
}

void Renderer::Impl::frame(const World& world, Vec2 pixels, double time) {
    const auto started = std::chrono::steady_clock::now();
    const int w = int(pixels.x), h = int(pixels.y);
    // Both early returns leave stats at the last frame drawn and do not advance the frame count.
    if (w <= 0 || h <= 0) return;  // minimised
    std::string error;
    if (!targets.ensure(w, h, error)) {
        if (!targetsFailed) log::error("renderer: {} (at {}x{}); nothing is drawn", error, w, h);
        targetsFailed = true;
        return;
    }
    targetsFailed = false;
    stats = RenderStats{};
    stats.frame = ++frames;
    // Every 120th drawn frame, about two seconds at 60 frames per second, the caches get a chance
    // to sweep.
    if (frames % 120 == 0) {
        textures.sweep();
        meshes.sweep();
    }

    std::vector<Batch> batches = collectBatches(world);
    std::vector<const Camera*> cams;
    // The list spans worlds, so cameras of other worlds are filtered out here.
    for (const Camera* c : EnabledList<Camera>::all())
        if (&c->world() == &world && c->isActiveAndEnabled()) cams.push_back(c);
    // Lower depth draws first and later cameras go over it. The stable sort keeps cameras of equal
    // depth in list order, so they do not swap between frames.
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    const Camera* mainCam = Camera::main(world);
    // Without a main camera the one with the lowest depth stands in. With no camera at all mainCam
    // stays null, the batches stay unsorted and the shadow pass receives null.
    if (!mainCam && !cams.empty()) mainCam = cams.front();
    if (mainCam) sortForView(batches, mainCam->transform().position());
    // Has to follow the sort, because firsts belongs to the batches in their present order. The
    // sort is done once, for the main camera, and the other cameras draw in that same order.
    const std::vector<size_t> firsts = meshes.uploadInstances(batches);
    stats.batches = int(batches.size());

    const Sun sun = sunOf(world);
    const Frame f{world, batches, firsts, sun, w, h, time, stats};
    shadow.draw(f, mainCam);

    // The loop below does not run without cameras, so the frame is cleared here instead; the
    // overlay is still drawn over it.
    if (cams.empty()) camera.clearWithoutCamera();
    for (size_t i = 0; i < cams.size(); ++i) {
        const Camera& cam = *cams[i];
        const Mat4 viewProj = cam.projectionMatrix(f.aspect()) * cam.viewMatrix();
        // The flag marks the first camera of the frame, the one with nothing drawn beneath it.
        camera.begin(cam, i == 0);
        const SpriteRenderer* background = SpritePass::backgroundOf(cam);
        camera.drawOpaque(f, cam, viewProj, background);
        if (background) sprites.drawBackground(f, *background);
        camera.drawHalos(f);
        sprites.drawWorldSprites(f, cam, viewProj);
        // Blended meshes and then particles come after the opaque ones and the background, so that
        // there is something behind them to blend with.
        camera.drawTransparent(f);
        sprites.drawParticles(f, cam, viewProj);
    }

    overlay.draw(f, pixels);

    // The result is kept for screenshots and shown.
    targets.present();
    gl::unbindVertexArray();

    // Time spent on this thread issuing the frame; the GPU may still be working on it.
    stats.cpuMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    g_lastStats = stats;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::create(std::string& error, const RendererSettings& settings) {
    // The constructor is private, so make_unique cannot reach it. If init() fails, r destroys the
    // half-built renderer on return.
    std::unique_ptr<Renderer> r(new Renderer());
    r->impl_->settings = settings;
    if (!r->impl_->init(error)) return nullptr;
    return r;
}

void Renderer::render(const World& world, Vec2 pixels, double time) {
    impl_->frame(world, pixels, time);
}

bool Renderer::readPixels(Image& out, std::string& error) const {
    return impl_->targets.read(out, error);
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}
int Renderer::msaaSamples() const {
    return impl_->targets.samples();
}

const RenderStats& lastFrameStats() {
    return g_lastStats;
}

}  // namespace engine::render
