// Drawing sprites and particles as textured quads, sorted so that blending layers correctly.
#include "engine/render/passes/SpritePass.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/EnabledList.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/gl/Shaders.h"

namespace engine::render {

// Draws flat quads in three roles: a camera's background, sprites in the world and particles.
// Sprites and the background share one quad and program, drawn one at a time; particles reuse the
// quad's corners and add a buffer of instances refilled on each draw. The background belongs after
// the opaque meshes, whose depths hide it. World sprites and particles blend without writing
// depth, and neither sets the depth test, so they depend on the state earlier drawing left. init
// must run before any of them.
SpritePass::~SpritePass() {
    GLuint buffers[] = {quadVbo_, particleVbo_};
    glDeleteBuffers(2, buffers);
    GLuint vaos[] = {quadVao_, particleVao_};
    glDeleteVertexArrays(2, vaos);
}

void SpritePass::init(gl::ProgramBatch& programs) {
    programs.add(sprite_, gl::kSpriteVS, gl::kSpriteFS, "sprite");
    programs.add(particle_, gl::kParticleVS, gl::kParticleFS, "particle");

    // Unit quad: corner xy and uv, as a triangle strip.
    const float quad[] = {-0.5f, -0.5f, 0.f, 0.f, 0.5f, -0.5f, 1.f, 0.f,
                          -0.5f, 0.5f,  0.f, 1.f, 0.5f, 0.5f,  1.f, 1.f};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each corner is four floats, 16 bytes, with the uv starting at byte 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));

    // Particles: the same quad per corner, and one instance per particle.
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindVertexArray(particleVao_);
    // glVertexAttribPointer records the buffer bound at that moment, so one vertex array can take
    // corners from the quad and the rest from the particle buffer.
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    const auto stride = GLsizei(sizeof(ParticleInstance));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, posSize)));
    // A divisor of 1 advances the attribute once per instance instead of once per corner, so all
    // four corners see the same particle.
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, colour)));
    glVertexAttribDivisor(3, 1);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, trailSpin)));
    glVertexAttribDivisor(4, 1);
    glBindVertexArray(0);
}

// Looks at the camera's first child alone: a sprite on a later child is not found. Gives null when
// there are no children, no sprite there, or an inactive one.
const SpriteRenderer* SpritePass::backgroundOf(const Camera& cam) {
    const GameObject& camObj = cam.gameObject();
    if (camObj.children().empty()) return nullptr;
    const SpriteRenderer* s = camObj.children().front()->getComponent<SpriteRenderer>();
    return s && s->isActiveAndEnabled() ? s : nullptr;
}

void SpritePass::drawBackground(const Frame& frame, const SpriteRenderer& s) {
    sprite_.use();
    sprite_.set("uTexture", 0);
    // The whole frame at depth 1: it passes where the clear's depth is still there.
    Mat4 farPlane = glm::scale(Mat4(1.f), Vec3(2.f, 2.f, 1.f));
    // Scaling by 2 takes the corners from 0.5 to the clip space edges at 1, and this moves the
    // quad to the far plane.
    farPlane[3].z = 1.f;
    sprite_.set("uTransform", farPlane);
    sprite_.set("uColour", s.colour);
    textures_.bind(0, s.sprite, true);
    glEnable(GL_DEPTH_TEST);
    // Depth 1 equals the cleared value, so the test must accept equality; GL_LESS would reject the
    // whole background.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDepthMask(GL_TRUE);
    ++frame.stats.drawCalls;
    frame.stats.triangles += 2;
}

void SpritePass::drawWorldSprites(const Frame& frame, const Camera& cam, const Mat4& viewProj) {
    // The enabled list spans worlds, so sprites are filtered by this frame's world. Those serving
    // as a camera's background are left out, or they would be drawn twice.
    std::vector<const SpriteRenderer*> list;
    for (const SpriteRenderer* s : EnabledList<SpriteRenderer>::all())
        if (&s->world() == &frame.world && s->isActiveAndEnabled() && !s->backgroundOf()) list.push_back(s);
    if (list.empty()) return;
    const Vec3 eye = cam.transform().position();
    // sortingOrder comes first and distance breaks ties, farthest first. A sprite of order 1 at 50
    // units is therefore drawn over one of order 0 at 2 units, unless the depth test hides it.
    std::sort(list.begin(), list.end(), [&](const SpriteRenderer* a, const SpriteRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return glm::length(a->transform().position() - eye) > glm::length(b->transform().position() - eye);
    });
    sprite_.use();
    sprite_.set("uTexture", 0);
    glBindVertexArray(quadVao_);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Sprites overlap by draw order alone; written depth would let a transparent corner cut holes
    // in later ones.
    glDepthMask(GL_FALSE);
    for (const SpriteRenderer* s : list) {
        // Each sprite has its own transform, colour and texture, hence a separate draw.
        sprite_.set("uTransform", viewProj * s->transform().localToWorld());
        sprite_.set("uColour", s->colour);
        textures_.bind(0, s->sprite, true);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++frame.stats.drawCalls;
        frame.stats.triangles += 2;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SpritePass::drawParticles(const Frame& frame, const Camera& cam, const Mat4& viewProj) {
    // A run of neighbouring instances in scratch_ drawn by one call. system is the first of those
    // merged and supplies the blend mode and texture for all of them.
    struct Group {
        const ParticleSystem* system;
        size_t first, count;
    };
    std::vector<const ParticleSystem*> systems;
    for (const ParticleSystem* p : EnabledList<ParticleSystem>::all())
        if (&p->world() == &frame.world && p->isActiveAndEnabled() && p->particleCount() > 0)
            systems.push_back(p);
    if (systems.empty()) return;
    const Vec3 eye = cam.transform().position();
    // Particles are ordered by depth along the view direction, not by distance from the eye, which
    // suits quads lying parallel to the screen.
    const Vec3 fwd = cam.transform().forward();
    // Additive ones do not care about order; blended ones go back to front, system by system.
    std::stable_sort(systems.begin(), systems.end(), [&](const ParticleSystem* a, const ParticleSystem* b) {
        // Blended systems are all drawn before the additive ones, which then brighten the finished
        // result. The stable sort keeps list order for equal depths.
        if (a->blend != b->blend) return a->blend == ParticleBlend::Alpha;
        return glm::dot(a->transform().position() - eye, fwd) >
               glm::dot(b->transform().position() - eye, fwd);
    });
    // A member, so its storage can be reused from one draw to the next.
    scratch_.clear();
    std::vector<Group> groups;
    // Flattens the systems into one array and notes the runs. Systems of 30 and 20 particles with
    // the same look become one group, first 0 and count 50; a third with another texture starts
    // its own at 50.
    for (const ParticleSystem* ps : systems) {
        size_t first = scratch_.size();
        for (const Particle& p : ps->particles()) {
            Vec4 c = ps->colourOf(p);
            scratch_.push_back(
                ParticleInstance{Vec4(p.position, ps->sizeOf(p)), c, Vec4(ps->trailOf(p), p.spin)});
        }
        if (ps->blend == ParticleBlend::Alpha) {
            // Sorts just this system's share, from first to the end, leaving those already packed
            // in place.
            std::sort(scratch_.begin() + long(first), scratch_.end(),
                      [&](const ParticleInstance& a, const ParticleInstance& b) {
                          return glm::dot(Vec3(a.posSize) - eye, fwd) > glm::dot(Vec3(b.posSize) - eye, fwd);
                      });
        }
        // Neighbouring systems with the same look share one draw.
        if (!groups.empty() && groups.back().system->blend == ps->blend &&
            groups.back().system->texture == ps->texture)
            groups.back().count += scratch_.size() - first;
        else
            groups.push_back(Group{ps, first, scratch_.size() - first});
    }
    // All groups are uploaded at once. The buffer must stay bound, because the attribute pointers
    // in the loop below refer to it.
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size() * sizeof(ParticleInstance)), scratch_.data(),
                 GL_STREAM_DRAW);
    particle_.use();
    particle_.set("uViewProj", viewProj);
    // The camera's right and up axes let the shader turn each quad to face the view.
    particle_.set("uRight", cam.transform().right());
    particle_.set("uUp", cam.transform().up());
    particle_.set("uTexture", 0);
    glBindVertexArray(particleVao_);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    const auto stride = GLsizei(sizeof(ParticleInstance));
    for (auto& g : groups) {
        // Additive blending keeps the whole destination and adds to it, so the order of particles
        // makes no difference.
        if (g.system->blend == ParticleBlend::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        textures_.bind(0, g.system->texture, true);
        // This draw call cannot start at a later instance, so the attribute pointers are moved
        // instead. A group with first 50 begins 50 instance sizes into the buffer, and the next
        // group moves them again.
        const size_t base = g.first * sizeof(ParticleInstance);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, posSize)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, colour)));
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, trailSpin)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(g.count));
        ++frame.stats.drawCalls;
        frame.stats.triangles += int64_t(g.count) * 2;
    }
    frame.stats.particles += int(scratch_.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace engine::render
