// Clearing for each camera and drawing the mesh batches lit by the sun, shadowed and fogged.
#include "engine/render/passes/CameraPass.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/gl/Shaders.h"

namespace engine::render {

namespace {

// Clears the scene target for a camera and draws the frame's mesh batches into it with a full or a
// lean program. For each camera the order is begin, drawOpaque, then drawHalos and
// drawTransparent: the last two set few uniforms and rely on those drawOpaque left in the
// programs. The shadow pass has to run earlier in the frame, since its matrix, texel size and
// on/off state are read here. Instance ranges come from frame.firsts, which is indexed in step
// with frame.batches.
Vec3 toLinear(Vec3 c) {
    return glm::pow(glm::max(c, Vec3(0.f)), Vec3(2.2f));
}

// How far up the screen (0 bottom .. 1 top) the horizon of a level camera's view lies, clamped.
float horizonRow(const Camera& cam, float aspect) {
    Vec3 f = cam.transform().forward();
    Vec3 flat(f.x, 0.f, f.z);
    // Looking almost straight up or down leaves no level direction to normalise. Facing down puts
    // the horizon past the top edge (1), facing up past the bottom (0).
    if (glm::length(flat) < 1e-4f) return f.y < 0.f ? 1.f : 0.f;
    // A point 1000 units ahead at the camera's own height stands in for the horizon.
    Vec3 far = cam.transform().position() + glm::normalize(flat) * 1000.f;
    Vec4 clip = cam.projectionMatrix(aspect) * cam.viewMatrix() * Vec4(far, 1.f);
    // Clip y over w runs from -1 to 1 and is mapped to 0..1: a value of -0.4 gives 0.3, and 1.8
    // would give 1.4 and is clamped to 1.
    return std::clamp(clip.y / clip.w * 0.5f + 0.5f, 0.f, 1.f);
}

// Distant things fade into the picture where the horizon crosses it, or else the clear colour.
Vec3 fogColour(const Camera& cam, const SpriteRenderer* background, float aspect) {
    if (background && background->sprite && !background->sprite->image().empty()) {
        const Image& img = background->sprite->image();
        float v = horizonRow(cam, aspect);
        // Samples the middle column, with row 0 as the bottom. In an image 101 rows high, v = 0.5
        // reads row 50; using height - 1 keeps v = 1 on the last row.
        return Vec3(img.at(img.width / 2, int(v * float(img.height - 1)))) * Vec3(background->colour);
    }
    return Vec3(cam.backgroundColour);
}

bool glows(const Batch& b) {
    // One glowing instance is enough, because a batch is drawn whole in a single call.
    return std::any_of(b.instances.begin(), b.instances.end(),
                       [](const InstanceData& d) { return d.glow.w > 0.f; });
}

}  // namespace

void CameraPass::init(gl::ProgramBatch& programs) {
    programs.add(program_, gl::kMeshVS, gl::kMeshFS, "mesh");
    std::string fs = gl::kMeshFS;
    // The define goes after the first line, since GLSL wants #version ahead of everything but
    // comments and blank space.
    fs.insert(fs.find('\n') + 1, "#define LEAN\n");
    // Kept in a member so that the pointer given to the program batch below outlives this call.
    leanFS_ = std::move(fs);
    programs.add(lean_, gl::kMeshVS, leanFS_.c_str(), "mesh-lean");
}

void CameraPass::clearWithoutCamera() {
    targets_.bindScene();
    glClearColor(0.75f, 0.87f, 0.95f, 1.f);
    // glClear obeys the depth mask, so a mask left off would keep the old depths.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CameraPass::begin(const Camera& cam, bool first) {
    targets_.bindScene();
    glDepthMask(GL_TRUE);
    const Vec4 bg = cam.backgroundColour;
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glClear(first ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
}

void CameraPass::drawOpaque(const Frame& frame, const Camera& cam, const Mat4& viewProj,
                            const SpriteRenderer* background) {
    const Sun& sun = frame.sun;
    const Vec3 eye = cam.transform().position();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // drawBatches switches between the two programs from batch to batch, and uniforms belong to a
    // program, so both get the same full set.
    for (gl::Program* p : {&program_, &lean_}) {
        p->use();
        p->set("uHalo", 0.f);
        p->set("uViewProj", viewProj);
        p->set("uBaseMap", 0);
        p->set("uIcon", 1);
        p->set("uShadowMap", 2);
        p->set("uShadows", shadows_.on() ? 1 : 0);
        p->set("uLightViewProj", shadows_.lightViewProj());
        p->set("uShadowStrength", sun.shadowStrength);
        p->set("uShadowTexel", shadows_.texel());
        p->set("uShadowSoftness", sun.softness);
        p->set("uShadowKernel", 4);
        p->set("uNormalOffset", shadows_.normalOffset());
        // sun.direction is the way the light travels; negated, it points from the surface towards
        // the sun.
        p->set("uLightDir", -sun.direction);
        p->set("uLightColour", toLinear(sun.colour) * sun.intensity);
        p->set("uSky", toLinear(sun.sky) * sun.ambient);
        p->set("uGround", toLinear(sun.ground) * sun.ambient);
        p->set("uCameraPos", eye);
        p->set("uFogColour", fogColour(cam, background, frame.aspect()));
        float fogStart = std::max(cam.fogStart, 0.f);
        // Keeps the end beyond the start, so the fog range has a width above zero: start 50 with
        // end 20 becomes 50 to 50.01.
        p->set("uFog", Vec2(fogStart, std::max(cam.fogEnd, fogStart + 0.01f)));
        // Wrapped each hour while still a double, because a float loses fine steps as it grows;
        // just below 3600 its step is about 0.00024.
        p->set("uTime", float(std::fmod(frame.time, 3600.0)));
    }
    // Unit 2 has to match the uShadowMap value set above.
    shadows_.bindMap(2);
    drawBatches(frame, false);
}

void CameraPass::drawHalos(const Frame& frame) {
    // Grown by this much about the mesh's centre: a block of a metre gets a fringe of up to 60 cm.
    constexpr float kHaloGrowth = 2.2f;
    bool started = false;
    for (size_t i = 0; i < frame.batches.size(); ++i) {
        const Batch& b = frame.batches[i];
        if (b.transparent || b.instances.empty() || !glows(b)) continue;
        // State changes wait for the first glowing batch, so a frame without any leaves the GL
        // state as it was.
        if (!started) {
            started = true;
            program_.use();
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // The shells are tested against the scene's depth but write none, so they cannot hide
            // what is drawn later.
            glDepthMask(GL_FALSE);
            // Back faces only: the mesh itself hides the middle of the shell.
            glCullFace(GL_FRONT);
            program_.set("uHalo", kHaloGrowth);
        }
        const GLsizei indices = meshes_.bind(b.mesh, frame.firsts[i]);
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr, GLsizei(b.instances.size()));
        ++frame.stats.drawCalls;
    }
    if (!started) return;
    // drawTransparent may use the same program next without setting uHalo or the cull face, so
    // both go back to their normal values here.
    program_.set("uHalo", 0.f);
    glCullFace(GL_BACK);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void CameraPass::drawTransparent(const Frame& frame) {
    bool any =
        std::any_of(frame.batches.begin(), frame.batches.end(), [](const Batch& b) { return b.transparent; });
    if (!any) return;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    shadows_.bindMap(2);
    // Batches are blended in the order of frame.batches; nothing is sorted here.
    drawBatches(frame, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void CameraPass::drawBatches(const Frame& frame, bool transparent) {
    const gl::Program* current = nullptr;
    for (size_t i = 0; i < frame.batches.size(); ++i) {
        const Batch& b = frame.batches[i];
        if (b.transparent != transparent || b.instances.empty()) continue;
        // The lean program serves batches with no icon, no edges and no glow. Of 500 instances, a
        // single glowing one moves the whole batch to the full program.
        const bool plain = !b.icon && !b.mesh->uvEdges && !glows(b);
        gl::Program& program = plain ? lean_ : program_;
        if (current != &program) {
            program.use();
            current = &program;
        }
        const GLsizei indices = meshes_.bind(b.mesh, frame.firsts[i]);
        textures_.bind(0, b.baseMap, false);
        if (!plain) {
            // Uniforms keep their values between draws, so zeros are written too; otherwise a
            // batch would inherit the icon or edges of the one before.
            program.set("uHasIcon", b.icon ? 1 : 0);
            if (b.icon) textures_.bind(1, b.icon, true);
            program.set("uEdges", b.mesh->uvEdges ? 1 : 0);
        }
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr, GLsizei(b.instances.size()));
        ++frame.stats.sceneDrawCalls;
        ++frame.stats.drawCalls;
        frame.stats.instances += int(b.instances.size());
        // Both factors are widened before multiplying, so the product is not limited to 32 bits.
        frame.stats.triangles += int64_t(b.mesh->triangleCount()) * int64_t(b.instances.size());
    }
}

}  // namespace engine::render
