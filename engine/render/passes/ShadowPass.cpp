// Fitting the sun's view to the casters and the camera's view, and drawing the casters' depth.
#include "engine/render/passes/ShadowPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Camera.h"
#include "engine/render/gl/Shaders.h"

namespace engine::render {

namespace {

// Box of a transformed box: the centre moves, the half extents go through |M|.
void expandBounds(const Mat4& m, Vec3 lo, Vec3 hi, Vec3& outMin, Vec3& outMax) {
    Vec3 c = Vec3(m * Vec4((lo + hi) * 0.5f, 1.f));
    Vec3 half = (hi - lo) * 0.5f;
    // Taking absolute columns gives the tightest axis-aligned box round the turned one. A quarter
    // turn about z takes half extents (2, 1, 0) to (1, 2, 0).
    Vec3 ext = glm::abs(Vec3(m[0])) * half.x + glm::abs(Vec3(m[1])) * half.y + glm::abs(Vec3(m[2])) * half.z;
    // The results grow the caller's box, so repeated calls gather many boxes into one.
    outMin = glm::min(outMin, c - ext);
    outMax = glm::max(outMax, c + ext);
}

}  // namespace

// Turns a matrix into integers that compare exactly and have a strict order even for NaN. Zero and
// minus zero count as different, which at worst costs a redraw.
ShadowPass::Bits ShadowPass::bitsOf(const Mat4& m) {
    static_assert(sizeof(Mat4) == sizeof(Bits));
    Bits b;
    std::memcpy(b.data(), &m, sizeof(b));
    return b;
}

// Lists one entry for each casting instance, repeats included, and sorts them, so the same casters
// grouped into batches differently still compare equal.
std::vector<ShadowPass::Caster> ShadowPass::castersOf(const Frame& frame) {
    std::vector<Caster> out;
    for (const Batch& b : frame.batches) {
        if (!b.castShadows || b.transparent) continue;
        for (const InstanceData& inst : b.instances) out.push_back({b.mesh.get(), bitsOf(inst.model)});
    }
    // Any strict order that two equal sets share.
    std::sort(out.begin(), out.end());
    return out;
}

ShadowPass::~ShadowPass() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &map_);
}

bool ShadowPass::init(gl::ProgramBatch& programs, int mapSize, std::string& error) {
    programs.add(program_, gl::kShadowVS, gl::kShadowFS, "shadow");
    // Depth compared in hardware, filtered bilinearly; outside the map nothing is shadowed.
    size_ = std::clamp(mapSize, 256, 8192);
    glGenTextures(1, &map_);
    glBindTexture(GL_TEXTURE_2D, map_);
    // A null pointer allocates the storage without filling it; draw clears it before the first
    // use.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifdef __EMSCRIPTEN__
    // OpenGL ES 3.0 has no border: the shader already treats a point outside the map as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#else
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[] = {1.f, 1.f, 1.f, 1.f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
#endif
    // Sampling now returns the outcome of a depth test instead of a depth: 1 where the reference
    // is no farther than the stored value. The linear filter then blends neighbouring outcomes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_, 0);
    const GLenum none = GL_NONE;  // glDrawBuffers: OpenGL ES has no glDrawBuffer
    // The framebuffer has no colour attachment, so drawing and reading of colour are both turned
    // off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map framebuffer is not complete";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void ShadowPass::bindMap(int unit) const {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, map_);
    // A sampler object overrides the texture's own parameters. Any left on this unit by
    // TextureCache would switch off the depth comparison, so it is removed.
    glBindSampler(GLuint(unit), 0);
}

void ShadowPass::draw(const Frame& frame, const Camera* cam) {
    // Stays false through the early returns, so the camera pass does not sample an outdated map.
    on_ = false;
    const Sun& sun = frame.sun;
    if (!sun.shadows || !cam) return;
    const Vec3 L = sun.direction;
    // lookAt breaks down when up is parallel to the view direction, so a nearly vertical sun takes
    // z as up instead.
    const Vec3 up = std::abs(L.y) > 0.99f ? Vec3(0.f, 0.f, 1.f) : Vec3(0.f, 1.f, 0.f);
    // Only the direction matters for parallel light, so the eye sits at the origin and the
    // orthographic box below supplies the placement.
    const Mat4 lightView = glm::lookAt(Vec3(0.f), L, up);

    // The scene in light space: casters set the depth range, casters and receivers the area.
    const Vec3 big(1e30f);
    // The boxes start inside out, so the first point sets both ends, and one that gathers nothing
    // keeps min above max.
    Vec3 casterMin = big, casterMax = -big, allMin = big, allMax = -big;
    for (auto& b : frame.batches) {
        if (b.transparent) continue;
        for (auto& inst : b.instances) {
            Mat4 m = lightView * inst.model;
            expandBounds(m, b.mesh->boundsMin, b.mesh->boundsMax, allMin, allMax);
            if (b.castShadows) expandBounds(m, b.mesh->boundsMin, b.mesh->boundsMax, casterMin, casterMax);
        }
    }
    // Still inside out: no instance casts.
    if (casterMin.x > casterMax.x) return;

    // What the camera sees up to the shadow distance, in light space.
    float n = std::max(cam->nearClip, 1e-3f);
    // The upper limit is kept at or above the lower, as clamp demands. With near 0.1 and far 100,
    // a shadow distance of 150 becomes 100.
    float f = std::clamp(sun.shadowDistance, n + 0.1f, std::max(cam->farClip, n + 0.1f));
    Mat4 invViewProj = glm::inverse(cam->projectionMatrix(frame.aspect()) * cam->viewMatrix());
    // Depth of the shadow distance in clip space.
    Vec4 fc = cam->projectionMatrix(frame.aspect()) * Vec4(0.f, 0.f, -f, 1.f);
    // Projecting a point f ahead of the camera gives the normalised depth at which to cut the view
    // short.
    float zFar = fc.z / fc.w;
    Vec3 frMin = big, frMax = -big;
    for (float z : {-1.f, zFar})
        for (float y : {-1.f, 1.f})
            for (float x : {-1.f, 1.f}) {
                Vec4 w = invViewProj * Vec4(x, y, z, 1.f);
                // The inverse of a perspective matrix yields homogeneous points, so each corner is
                // divided by w before it goes into light space.
                Vec3 p = Vec3(lightView * Vec4(Vec3(w) / w.w, 1.f));
                frMin = glm::min(frMin, p);
                frMax = glm::max(frMax, p);
            }
    // The map covers just the overlap of what exists and what the camera sees. If they do not
    // meet, shadows stay off.
    Vec2 lo = glm::max(Vec2(allMin), Vec2(frMin)), hi = glm::min(Vec2(allMax), Vec2(frMax));
    if (lo.x >= hi.x || lo.y >= hi.y) return;
    // A little margin, then whole texels so the map does not crawl as things move.
    const float size = float(size_);
    Vec2 extent = hi - lo;
    // The area is square, so texels are too. An extent of 40 by 25 gives 40 * 1.04 + 0.5 = 42.1
    // units, or about 0.0206 a texel at 2048.
    float span = std::max(extent.x, extent.y) * 1.04f + 0.5f;
    Vec2 centre = (lo + hi) * 0.5f;
    float texel = span / size;
    centre = glm::floor(centre / texel) * texel;
    lo = centre - span * 0.5f;
    hi = centre + span * 0.5f;
    // The light looks down negative z, so the nearest caster has the largest z. Casters from -30
    // to -10 with receivers down to -50 give a range of 9 to 51. Casters outside the camera's view
    // count as well, since their shadows can fall into it.
    float zNear = -casterMax.z - 1.f, zFarL = -std::min(casterMin.z, allMin.z) + 1.f;
    Mat4 proj = glm::ortho(lo.x, hi.x, lo.y, hi.y, zNear, zFarL);
    lightViewProj_ = proj * lightView;
    texel_ = 1.f / size;
    // Scaled with the texel's size in world units: coarser maps need a larger shift to keep
    // surfaces from shadowing themselves.
    normalOffset_ = texel * 1.2f;

    std::vector<Caster> casters = castersOf(frame);
    // The exact comparison holds because the snapped centre gives the same matrix when nothing
    // moved. A changed span or sun direction forces a redraw.
    if (drawn_ && drawnViewProj_ == bitsOf(lightViewProj_) && casters == drawnCasters_) {
        frame.stats.shadowMapKept = true;
        on_ = true;
        return;
    }

    // This framebuffer stays bound afterwards; the passes that follow bind the scene target
    // themselves.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // planes are one-sided and still cast
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on steep slopes, so that lit surfaces do not
    // shadow themselves in stripes.
    glPolygonOffset(1.5f, 2.f);
    program_.use();
    program_.set("uLightViewProj", lightViewProj_);
    for (size_t i = 0; i < frame.batches.size(); ++i) {
        const Batch& b = frame.batches[i];
        if (!b.castShadows || b.transparent || b.instances.empty()) continue;
        const GLsizei indices = meshes_.bind(b.mesh, frame.firsts[i]);
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr, GLsizei(b.instances.size()));
        ++frame.stats.shadowDrawCalls;
        ++frame.stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    on_ = true;
    drawn_ = true;
    drawnViewProj_ = bitsOf(lightViewProj_);
    drawnCasters_ = std::move(casters);
    // The old references are dropped only now, after the comparison above, so a new mesh could not
    // have matched by reusing a freed address.
    drawnMeshes_.clear();
    for (const Batch& b : frame.batches)
        if (b.castShadows && !b.transparent) drawnMeshes_.push_back(b.mesh);
}

}  // namespace engine::render
