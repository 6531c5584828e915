#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextureGen.h"

namespace engine::render {

namespace {

#include "engine/render/gl/Shaders.h"

RenderStats g_lastStats;

GLuint compileShader(GLenum type, const char* src, const char* what, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("the ") + what + " shader does not compile: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

class Program {
  public:
    bool build(const char* vs, const char* fs, const char* what, std::string& error) {
        GLuint v = compileShader(GL_VERTEX_SHADER, vs, what, error);
        if (!v) return false;
        GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, what, error);
        if (!f) {
            glDeleteShader(v);
            return false;
        }
        id_ = glCreateProgram();
        glAttachShader(id_, v);
        glAttachShader(id_, f);
        glLinkProgram(id_);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(id_, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {0};
            glGetProgramInfoLog(id_, sizeof log, nullptr, log);
            error = std::string("the ") + what + " shader does not link: " + log;
            return false;
        }
        return true;
    }
    void release() {
        if (id_) glDeleteProgram(id_);
        id_ = 0;
    }
    void use() const { glUseProgram(id_); }
    GLint loc(const char* name) {
        auto it = locations_.find(name);
        if (it != locations_.end()) return it->second;
        GLint l = glGetUniformLocation(id_, name);
        locations_.emplace(name, l);
        return l;
    }
    void set(const char* n, int v) { glUniform1i(loc(n), v); }
    void set(const char* n, float v) { glUniform1f(loc(n), v); }
    void set(const char* n, Vec2 v) { glUniform2f(loc(n), v.x, v.y); }
    void set(const char* n, Vec3 v) { glUniform3f(loc(n), v.x, v.y, v.z); }
    void set(const char* n, Vec4 v) { glUniform4f(loc(n), v.x, v.y, v.z, v.w); }
    void set(const char* n, const Mat4& m) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, &m[0][0]); }

  private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
};

struct ParticleInstance {
    Vec4 posSize;
    Vec4 colour;
    Vec4 trailSpin;  // world-space trail, spin in radians
};

Vec3 toLinear(Vec3 c) {
    return glm::pow(glm::max(c, Vec3(0.f)), Vec3(2.2f));
}

// The default sun when a scene has no Light: warm, from above and a little in front.
struct SunParams {
    Vec3 direction{-0.35f, -0.85f, -0.4f};
    Vec3 colour{1.f, 0.95f, 0.86f};
    float intensity = 1.f;
    Vec3 sky{0.80f, 0.88f, 0.97f};
    Vec3 ground{0.84f, 0.78f, 0.70f};
    float ambient = 0.45f;
    bool shadows = false;
    float shadowStrength = 0.75f, shadowDistance = 40.f, softness = 1.6f;
};

}  // namespace

struct Renderer::Impl {
    RendererSettings settings;
    Program mesh, shadow, sprite, particle, overlay;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    GLuint instanceVbo = 0;
    GLuint quadVao = 0, quadVbo = 0;
    GLuint particleVao = 0, particleVbo = 0;
    GLuint overlayVao = 0, overlayVbo = 0, overlayEbo = 0;
    GLuint msaaFbo = 0, msaaColour = 0, msaaDepth = 0;
    GLuint resolveFbo = 0, resolveColour = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint samplerRepeat = 0, samplerRepeatNearest = 0, samplerClamp = 0, samplerClampNearest = 0;
    int width = 0, height = 0;
    int samples = 0;
    int maxSamples = 0;
    bool hasFrame = false;
    bool targetsFailed = false;
    std::vector<std::pair<std::weak_ptr<const Texture>, GLuint>> uploaded;
    TextureRef white;
    RenderStats stats;
    uint64_t frames = 0;
    DrawList2D overlayList;
    std::vector<InstanceData> instanceScratch;
    std::vector<ParticleInstance> particleScratch;

    // Shadow state of the frame.
    bool shadowsOn = false;
    Mat4 lightViewProj{1.f};
    float shadowTexel = 0.f, normalOffset = 0.f;

    bool init(std::string& error);
    void release();
    bool ensureTargets(int w, int h, std::string& error);
    void releaseTargets();
    GLuint texture(const TextureRef& t);
    void bindTexture(int unit, const TextureRef& t, bool clamp);
    GpuMesh& gpuMesh(const MeshRef& m);
    void setInstanceAttributes(size_t firstInstance);
    void sweepTextures();

    void frame(const World& world, Vec2 pixels, double time);
    void shadowPass(const std::vector<Batch>& batches, const std::vector<size_t>& firsts, const Camera* cam,
                    const SunParams& sun);
    void drawCamera(const World& world, const Camera& cam, bool first, const std::vector<Batch>& batches,
                    const std::vector<size_t>& firsts, const SunParams& sun, double time);
    void drawBatches(const std::vector<Batch>& batches, const std::vector<size_t>& firsts, bool transparent,
                     const Camera& cam);
    void drawParticles(const World& world, const Camera& cam, const Mat4& viewProj);
    void drawWorldSprites(const World& world, const Camera& cam, const Mat4& viewProj);
    void drawOverlay(Vec2 pixels);
};

bool Renderer::Impl::init(std::string& error) {
    if (!mesh.build(kMeshVS, kMeshFS, "mesh", error)) return false;
    if (!shadow.build(kShadowVS, kShadowFS, "shadow", error)) return false;
    if (!sprite.build(kSpriteVS, kSpriteFS, "sprite", error)) return false;
    if (!particle.build(kParticleVS, kParticleFS, "particle", error)) return false;
    if (!overlay.build(kOverlayVS, kOverlayFS, "overlay", error)) return false;

    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = settings.msaaSamples > 1 ? std::min(settings.msaaSamples, maxSamples) : 0;
    if (samples < 2) samples = 0;

    glGenBuffers(1, &instanceVbo);

    // Unit quad: corner xy and uv, as a triangle strip.
    const float quad[] = {-0.5f, -0.5f, 0.f, 0.f, 0.5f, -0.5f, 1.f, 0.f,
                          -0.5f, 0.5f,  0.f, 1.f, 0.5f, 0.5f,  1.f, 1.f};
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    const auto stride = GLsizei(sizeof(ParticleInstance));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, posSize)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, colour)));
    glVertexAttribDivisor(3, 1);
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(ParticleInstance, trailSpin)));
    glVertexAttribDivisor(4, 1);

    glGenVertexArrays(1, &overlayVao);
    glGenBuffers(1, &overlayVbo);
    glGenBuffers(1, &overlayEbo);
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayEbo);
    const auto vstride = GLsizei(sizeof(Vertex2D));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, vstride,
                          reinterpret_cast<void*>(offsetof(Vertex2D, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, vstride, reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, vstride,
                          reinterpret_cast<void*>(offsetof(Vertex2D, colour)));
    glBindVertexArray(0);

    auto makeSampler = [](GLuint& s, GLint wrap, bool linear) {
        glGenSamplers(1, &s);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    };
    makeSampler(samplerRepeat, GL_REPEAT, true);
    makeSampler(samplerRepeatNearest, GL_REPEAT, false);
    makeSampler(samplerClamp, GL_CLAMP_TO_EDGE, true);
    makeSampler(samplerClampNearest, GL_CLAMP_TO_EDGE, false);

    // Shadow map: depth compared in hardware, filtered bilinearly; outside it nothing is shadowed.
    const int size = std::clamp(settings.shadowMapSize, 256, 8192);
    settings.shadowMapSize = size;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[] = {1.f, 1.f, 1.f, 1.f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map framebuffer is not complete";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    white = findTexture("white");
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

void Renderer::Impl::releaseTargets() {
    GLuint fbos[] = {msaaFbo, resolveFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {msaaColour, msaaDepth, resolveColour};
    glDeleteRenderbuffers(3, rbs);
    msaaFbo = resolveFbo = msaaColour = msaaDepth = resolveColour = 0;
    width = height = 0;
    hasFrame = false;
}

bool Renderer::Impl::ensureTargets(int w, int h, std::string& error) {
    if (w == width && h == height && msaaFbo) return true;
    releaseTargets();
    auto build = [&](int s) {
        glGenFramebuffers(1, &msaaFbo);
        glGenRenderbuffers(1, &msaaColour);
        glGenRenderbuffers(1, &msaaDepth);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColour);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    if (!build(samples)) {
        // Some drivers refuse the sample count for this size: go on without multisampling.
        log::warn("renderer: {}x multisampling is not available at {}x{}; drawing without it", samples, w, h);
        releaseTargets();
        samples = 0;
        if (!build(0)) {
            error = "the frame buffer is not complete";
            releaseTargets();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    glGenFramebuffers(1, &resolveFbo);
    glGenRenderbuffers(1, &resolveColour);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        error = "the resolve frame buffer is not complete";
        releaseTargets();
        return false;
    }
    width = w;
    height = h;
    return true;
}

void Renderer::Impl::release() {
    releaseTargets();
    for (auto& [ptr, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    meshes.clear();
    for (auto& [weak, handle] : uploaded) {
        // Textures that outlive this context upload again in the next one.
        if (auto t = weak.lock()) {
            t->gpuHandle = 0;
            t->gpuVersion = 0;
        }
        glDeleteTextures(1, &handle);
    }
    uploaded.clear();
    GLuint buffers[] = {instanceVbo, quadVbo, particleVbo, overlayVbo, overlayEbo};
    glDeleteBuffers(5, buffers);
    GLuint vaos[] = {quadVao, particleVao, overlayVao};
    glDeleteVertexArrays(3, vaos);
    GLuint samplers[] = {samplerRepeat, samplerRepeatNearest, samplerClamp, samplerClampNearest};
    glDeleteSamplers(4, samplers);
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTex);
    mesh.release();
    shadow.release();
    sprite.release();
    particle.release();
    overlay.release();
}

GLuint Renderer::Impl::texture(const TextureRef& tex) {
    const TextureRef& t = tex && !tex->image().empty() ? tex : white;
    if (t->gpuHandle == 0) {
        glGenTextures(1, &t->gpuHandle);
        t->gpuVersion = 0;
        uploaded.emplace_back(t, t->gpuHandle);
    }
    glBindTexture(GL_TEXTURE_2D, t->gpuHandle);
    if (t->gpuVersion != t->version()) {
        const Image& img = t->image();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        t->gpuVersion = t->version();
    }
    return t->gpuHandle;
}

void Renderer::Impl::bindTexture(int unit, const TextureRef& t, bool clamp) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    texture(t);
    bool smooth = !t || t->smooth();
    glBindSampler(GLuint(unit), clamp ? (smooth ? samplerClamp : samplerClampNearest)
                                      : (smooth ? samplerRepeat : samplerRepeatNearest));
}

void Renderer::Impl::sweepTextures() {
    // GL names of textures that no longer exist anywhere.
    auto dead = std::remove_if(uploaded.begin(), uploaded.end(), [](auto& e) {
        if (!e.first.expired()) return false;
        glDeleteTextures(1, &e.second);
        return true;
    });
    uploaded.erase(dead, uploaded.end());
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

GpuMesh& Renderer::Impl::gpuMesh(const MeshRef& m) {
    auto& g = meshes[m.get()];
    if (g.vao && g.source.lock() == m) return g;
    if (g.vao) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    g.source = m;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m->vertices.size() * sizeof(MeshVertex)), m->vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * sizeof(uint32_t)), m->indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    for (GLuint a = 3; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    g.indexCount = GLsizei(m->indices.size());
    glBindVertexArray(0);
    return g;
}

// Points the per-instance attributes of the bound mesh VAO at one batch's run of instances.
void Renderer::Impl::setInstanceAttributes(size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const auto stride = GLsizei(sizeof(InstanceData));
    const size_t base = firstInstance * sizeof(InstanceData);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(
            3 + c, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * sizeof(Vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, colour)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, glow)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, flags)));
}

namespace {

// Box of a transformed box: the centre moves, the half extents go through |M|.
void expandBounds(const Mat4& m, Vec3 lo, Vec3 hi, Vec3& outMin, Vec3& outMax) {
    Vec3 c = Vec3(m * Vec4((lo + hi) * 0.5f, 1.f));
    Vec3 half = (hi - lo) * 0.5f;
    Vec3 ext = glm::abs(Vec3(m[0])) * half.x + glm::abs(Vec3(m[1])) * half.y + glm::abs(Vec3(m[2])) * half.z;
    outMin = glm::min(outMin, c - ext);
    outMax = glm::max(outMax, c + ext);
}

// How far up the screen (0 bottom .. 1 top) the horizon of a level camera's view lies, clamped.
float horizonRow(const Camera& cam, float aspect) {
    Vec3 f = cam.transform().forward();
    Vec3 flat(f.x, 0.f, f.z);
    if (glm::length(flat) < 1e-4f) return f.y < 0.f ? 1.f : 0.f;
    Vec3 far = cam.transform().position() + glm::normalize(flat) * 1000.f;
    Vec4 clip = cam.projectionMatrix(aspect) * cam.viewMatrix() * Vec4(far, 1.f);
    return std::clamp(clip.y / clip.w * 0.5f + 0.5f, 0.f, 1.f);
}

SunParams sunOf(const World& world) {
    SunParams s;
    if (const Light* l = Light::main(world)) {
        s.direction = l->direction();
        s.colour = Vec3(l->colour);
        s.intensity = std::max(l->intensity, 0.f);
        s.sky = Vec3(l->ambientSky);
        s.ground = Vec3(l->ambientGround);
        s.ambient = std::max(l->ambientIntensity, 0.f);
        s.shadows = l->shadows;
        s.shadowStrength = std::clamp(l->shadowStrength, 0.f, 1.f);
        s.shadowDistance = std::max(l->shadowDistance, 1.f);
        s.softness = std::clamp(l->shadowSoftness, 0.f, 8.f);
    }
    s.direction = glm::normalize(s.direction);
    return s;
}

}  // namespace

void Renderer::Impl::shadowPass(const std::vector<Batch>& batches, const std::vector<size_t>& firsts,
                                const Camera* cam, const SunParams& sun) {
    shadowsOn = false;
    if (!sun.shadows || !cam) return;
    const Vec3 L = sun.direction;
    const Vec3 up = std::abs(L.y) > 0.99f ? Vec3(0.f, 0.f, 1.f) : Vec3(0.f, 1.f, 0.f);
    const Mat4 lightView = glm::lookAt(Vec3(0.f), L, up);

    // The scene in light space: casters set the depth range, casters and receivers the area.
    const Vec3 big(1e30f);
    Vec3 casterMin = big, casterMax = -big, allMin = big, allMax = -big;
    for (auto& b : batches) {
        if (b.transparent) continue;
        for (auto& inst : b.instances) {
            Mat4 m = lightView * inst.model;
            expandBounds(m, b.mesh->boundsMin, b.mesh->boundsMax, allMin, allMax);
            if (b.castShadows) expandBounds(m, b.mesh->boundsMin, b.mesh->boundsMax, casterMin, casterMax);
        }
    }
    if (casterMin.x > casterMax.x) return;

    // What the camera sees up to the shadow distance, in light space.
    float n = std::max(cam->nearClip, 1e-3f);
    float f = std::clamp(sun.shadowDistance, n + 0.1f, std::max(cam->farClip, n + 0.1f));
    Mat4 invViewProj = glm::inverse(cam->projectionMatrix(float(width) / float(height)) * cam->viewMatrix());
    // Depth of the shadow distance in clip space.
    Vec4 fc = cam->projectionMatrix(float(width) / float(height)) * Vec4(0.f, 0.f, -f, 1.f);
    float zFar = fc.z / fc.w;
    Vec3 frMin = big, frMax = -big;
    for (float z : {-1.f, zFar})
        for (float y : {-1.f, 1.f})
            for (float x : {-1.f, 1.f}) {
                Vec4 w = invViewProj * Vec4(x, y, z, 1.f);
                Vec3 p = Vec3(lightView * Vec4(Vec3(w) / w.w, 1.f));
                frMin = glm::min(frMin, p);
                frMax = glm::max(frMax, p);
            }
    Vec2 lo = glm::max(Vec2(allMin), Vec2(frMin)), hi = glm::min(Vec2(allMax), Vec2(frMax));
    if (lo.x >= hi.x || lo.y >= hi.y) return;
    // A little margin, then whole texels so the map does not crawl as things move.
    const float size = float(settings.shadowMapSize);
    Vec2 extent = hi - lo;
    float span = std::max(extent.x, extent.y) * 1.04f + 0.5f;
    Vec2 centre = (lo + hi) * 0.5f;
    float texel = span / size;
    centre = glm::floor(centre / texel) * texel;
    lo = centre - span * 0.5f;
    hi = centre + span * 0.5f;
    float zNear = -casterMax.z - 1.f, zFarL = -std::min(casterMin.z, allMin.z) + 1.f;
    Mat4 proj = glm::ortho(lo.x, hi.x, lo.y, hi.y, zNear, zFarL);
    lightViewProj = proj * lightView;
    shadowTexel = 1.f / size;
    normalOffset = texel * 1.2f;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, settings.shadowMapSize, settings.shadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // planes are one-sided and still cast
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.f);
    shadow.use();
    shadow.set("uLightViewProj", lightViewProj);
    for (size_t i = 0; i < batches.size(); ++i) {
        const Batch& b = batches[i];
        if (!b.castShadows || b.transparent || b.instances.empty()) continue;
        GpuMesh& g = gpuMesh(b.mesh);
        glBindVertexArray(g.vao);
        setInstanceAttributes(firsts[i]);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(b.instances.size()));
        ++stats.shadowDrawCalls;
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn = true;
}

void Renderer::Impl::drawBatches(const std::vector<Batch>& batches, const std::vector<size_t>& firsts,
                                 bool transparent, const Camera& cam) {
    (void)cam;
    for (size_t i = 0; i < batches.size(); ++i) {
        const Batch& b = batches[i];
        if (b.transparent != transparent || b.instances.empty()) continue;
        GpuMesh& g = gpuMesh(b.mesh);
        glBindVertexArray(g.vao);
        setInstanceAttributes(firsts[i]);
        bindTexture(0, b.baseMap, false);
        mesh.set("uHasIcon", b.icon ? 1 : 0);
        if (b.icon) bindTexture(1, b.icon, true);
        mesh.set("uEdges", b.mesh->uvEdges ? 1 : 0);
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(b.instances.size()));
        ++stats.sceneDrawCalls;
        ++stats.drawCalls;
        stats.instances += int(b.instances.size());
        stats.triangles += int64_t(b.mesh->triangleCount()) * int64_t(b.instances.size());
    }
}

void Renderer::Impl::drawWorldSprites(const World& world, const Camera& cam, const Mat4& viewProj) {
    std::vector<const SpriteRenderer*> list;
    for (const SpriteRenderer* s : EnabledList<SpriteRenderer>::all())
        if (&s->world() == &world && s->isActiveAndEnabled() && !s->backgroundOf()) list.push_back(s);
    if (list.empty()) return;
    const Vec3 eye = cam.transform().position();
    std::sort(list.begin(), list.end(), [&](const SpriteRenderer* a, const SpriteRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return glm::length(a->transform().position() - eye) > glm::length(b->transform().position() - eye);
    });
    sprite.use();
    sprite.set("uTexture", 0);
    glBindVertexArray(quadVao);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const SpriteRenderer* s : list) {
        sprite.set("uTransform", viewProj * s->transform().localToWorld());
        sprite.set("uColour", s->colour);
        bindTexture(0, s->sprite, true);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++stats.drawCalls;
        stats.triangles += 2;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::Impl::drawParticles(const World& world, const Camera& cam, const Mat4& viewProj) {
    struct Group {
        const ParticleSystem* system;
        size_t first, count;
    };
    std::vector<const ParticleSystem*> systems;
    for (const ParticleSystem* p : EnabledList<ParticleSystem>::all())
        if (&p->world() == &world && p->isActiveAndEnabled() && p->particleCount() > 0) systems.push_back(p);
    if (systems.empty()) return;
    const Vec3 eye = cam.transform().position();
    const Vec3 fwd = cam.transform().forward();
    // Additive ones do not care about order; blended ones go back to front, system by system.
    std::stable_sort(systems.begin(), systems.end(), [&](const ParticleSystem* a, const ParticleSystem* b) {
        if (a->blend != b->blend) return a->blend == ParticleBlend::Alpha;
        return glm::dot(a->transform().position() - eye, fwd) >
               glm::dot(b->transform().position() - eye, fwd);
    });
    particleScratch.clear();
    std::vector<Group> groups;
    for (const ParticleSystem* ps : systems) {
        size_t first = particleScratch.size();
        for (const Particle& p : ps->particles()) {
            Vec4 c = ps->colourOf(p);
            particleScratch.push_back(
                ParticleInstance{Vec4(p.position, ps->sizeOf(p)), c, Vec4(ps->trailOf(p), p.spin)});
        }
        if (ps->blend == ParticleBlend::Alpha) {
            std::sort(particleScratch.begin() + long(first), particleScratch.end(),
                      [&](const ParticleInstance& a, const ParticleInstance& b) {
                          return glm::dot(Vec3(a.posSize) - eye, fwd) > glm::dot(Vec3(b.posSize) - eye, fwd);
                      });
        }
        // Neighbouring systems with the same look share one draw.
        if (!groups.empty() && groups.back().system->blend == ps->blend &&
            groups.back().system->texture == ps->texture)
            groups.back().count += particleScratch.size() - first;
        else
            groups.push_back(Group{ps, first, particleScratch.size() - first});
    }
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleScratch.size() * sizeof(ParticleInstance)),
                 particleScratch.data(), GL_STREAM_DRAW);
    particle.use();
    particle.set("uViewProj", viewProj);
    particle.set("uRight", cam.transform().right());
    particle.set("uUp", cam.transform().up());
    particle.set("uTexture", 0);
    glBindVertexArray(particleVao);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    const auto stride = GLsizei(sizeof(ParticleInstance));
    for (auto& g : groups) {
        if (g.system->blend == ParticleBlend::Additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        bindTexture(0, g.system->texture, true);
        const size_t base = g.first * sizeof(ParticleInstance);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, posSize)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, colour)));
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, trailSpin)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(g.count));
        ++stats.drawCalls;
        stats.triangles += int64_t(g.count) * 2;
    }
    stats.particles += int(particleScratch.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::Impl::drawCamera(const World& world, const Camera& cam, bool first,
                                const std::vector<Batch>& batches, const std::vector<size_t>& firsts,
                                const SunParams& sun, double time) {
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    const Vec4 bg = cam.backgroundColour;
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glClear(first ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);

    // The background sprite: the camera's first child, if it has one.
    Vec3 fogColour = Vec3(bg);
    const GameObject& camObj = cam.gameObject();
    if (!camObj.children().empty()) {
        const GameObject* child = camObj.children().front();
        const SpriteRenderer* s = child->getComponent<SpriteRenderer>();
        if (s && s->isActiveAndEnabled()) {
            sprite.use();
            sprite.set("uTexture", 0);
            sprite.set("uTransform", glm::scale(Mat4(1.f), Vec3(2.f, 2.f, 1.f)));
            sprite.set("uColour", s->colour);
            bindTexture(0, s->sprite, true);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDisable(GL_BLEND);
            glBindVertexArray(quadVao);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            ++stats.drawCalls;
            stats.triangles += 2;
            // Distant things fade into the picture where the horizon crosses it.
            if (s->sprite && !s->sprite->image().empty()) {
                const Image& img = s->sprite->image();
                float v = horizonRow(cam, float(width) / float(height));
                fogColour = Vec3(img.at(img.width / 2, int(v * float(img.height - 1)))) * Vec3(s->colour);
            }
        }
    }

    const float aspect = float(width) / float(height);
    const Mat4 view = cam.viewMatrix();
    const Mat4 viewProj = cam.projectionMatrix(aspect) * view;
    const Vec3 eye = cam.transform().position();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    mesh.use();
    mesh.set("uViewProj", viewProj);
    mesh.set("uBaseMap", 0);
    mesh.set("uIcon", 1);
    mesh.set("uShadowMap", 2);
    mesh.set("uShadows", shadowsOn ? 1 : 0);
    mesh.set("uLightViewProj", lightViewProj);
    mesh.set("uShadowStrength", sun.shadowStrength);
    mesh.set("uShadowTexel", shadowTexel);
    mesh.set("uShadowSoftness", sun.softness);
    mesh.set("uNormalOffset", normalOffset);
    mesh.set("uLightDir", -sun.direction);
    mesh.set("uLightColour", toLinear(sun.colour) * sun.intensity);
    mesh.set("uSky", toLinear(sun.sky) * sun.ambient);
    mesh.set("uGround", toLinear(sun.ground) * sun.ambient);
    mesh.set("uCameraPos", eye);
    mesh.set("uFogColour", fogColour);
    float fogStart = std::max(cam.fogStart, 0.f);
    mesh.set("uFog", Vec2(fogStart, std::max(cam.fogEnd, fogStart + 0.01f)));
    mesh.set("uTime", float(std::fmod(time, 3600.0)));
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glBindSampler(2, 0);
    drawBatches(batches, firsts, false, cam);

    drawWorldSprites(world, cam, viewProj);

    // See-through surfaces over the opaque scene, without writing depth.
    bool anyTransparent =
        std::any_of(batches.begin(), batches.end(), [](const Batch& b) { return b.transparent; });
    if (anyTransparent) {
        mesh.use();
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glBindSampler(2, 0);
        drawBatches(batches, firsts, true, cam);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    drawParticles(world, cam, viewProj);
}

void Renderer::Impl::drawOverlay(Vec2 pixels) {
    overlayList.clear();
    drawOverlays(overlayList, pixels);
    if (overlayList.commands().empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    overlay.use();
    overlay.set("uScreen", pixels);
    overlay.set("uTexture", 0);
    glBindVertexArray(overlayVao);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(overlayList.vertices().size() * sizeof(Vertex2D)),
                 overlayList.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayEbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(overlayList.indices().size() * sizeof(uint32_t)),
                 overlayList.indices().data(), GL_STREAM_DRAW);
    const auto indexCount = uint32_t(overlayList.indices().size());
    for (const DrawCommand2D& c : overlayList.commands()) {
        if (c.indexCount == 0 || c.firstIndex >= indexCount) continue;
        uint32_t count = std::min(c.indexCount, indexCount - c.firstIndex);
        overlay.set("uMode", !c.texture ? 0 : (c.alphaTexture ? 2 : 1));
        if (c.texture) bindTexture(0, c.texture, true);
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(uint32_t)));
        ++stats.drawCalls;
        ++stats.overlayDrawCalls;
        stats.triangles += count / 3;
    }
    glDisable(GL_BLEND);
}

void Renderer::Impl::frame(const World& world, Vec2 pixels, double time) {
    const auto started = std::chrono::steady_clock::now();
    const int w = int(pixels.x), h = int(pixels.y);
    if (w <= 0 || h <= 0) return;  // minimised
    std::string error;
    if (!ensureTargets(w, h, error)) {
        if (!targetsFailed) log::error("renderer: {} (at {}x{}); nothing is drawn", error, w, h);
        targetsFailed = true;
        return;
    }
    targetsFailed = false;
    stats = RenderStats{};
    stats.frame = ++frames;
    if (frames % 120 == 0) sweepTextures();

    std::vector<Batch> batches = collectBatches(world);
    std::vector<const Camera*> cams;
    for (const Camera* c : EnabledList<Camera>::all())
        if (&c->world() == &world && c->isActiveAndEnabled()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    const Camera* mainCam = Camera::main(world);
    if (!mainCam && !cams.empty()) mainCam = cams.front();
    if (mainCam) {
        // Opaque instances near to far, so hidden surfaces fail the depth test before shading;
        // blended ones far to near, so they layer correctly.
        const Vec3 eye = mainCam->transform().position();
        std::vector<std::pair<float, uint32_t>> order;
        std::vector<InstanceData> sorted;
        for (auto& b : batches) {
            order.clear();
            for (uint32_t i = 0; i < b.instances.size(); ++i) {
                Vec3 d = Vec3(b.instances[i].model[3]) - eye;
                order.emplace_back(b.transparent ? -glm::dot(d, d) : glm::dot(d, d), i);
            }
            std::sort(order.begin(), order.end());
            sorted.clear();
            for (auto& [key, i] : order) sorted.push_back(b.instances[i]);
            b.instances.swap(sorted);
        }
    }

    // Every batch's instances go up in one buffer.
    instanceScratch.clear();
    std::vector<size_t> firsts(batches.size());
    for (size_t i = 0; i < batches.size(); ++i) {
        firsts[i] = instanceScratch.size();
        instanceScratch.insert(instanceScratch.end(), batches[i].instances.begin(),
                               batches[i].instances.end());
    }
    stats.batches = int(batches.size());
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceScratch.size() * sizeof(InstanceData)),
                 instanceScratch.data(), GL_STREAM_DRAW);

    SunParams sun = sunOf(world);
    shadowPass(batches, firsts, mainCam, sun);

    if (cams.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glViewport(0, 0, w, h);
        glClearColor(0.75f, 0.87f, 0.95f, 1.f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (size_t i = 0; i < cams.size(); ++i) drawCamera(world, *cams[i], i == 0, batches, firsts, sun, time);

    drawOverlay(pixels);

    // Resolve the samples, keep the result for screenshots, and show it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    hasFrame = true;

    stats.cpuMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    g_lastStats = stats;
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
    if (impl_) impl_->release();
}

std::unique_ptr<Renderer> Renderer::create(std::string& error, const RendererSettings& settings) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->impl_->settings = settings;
    if (!r->impl_->init(error)) return nullptr;
    return r;
}

void Renderer::render(const World& world, Vec2 pixels, double time) {
    impl_->frame(world, pixels, time);
}

bool Renderer::readPixels(Image& out, std::string& error) const {
    if (!impl_->hasFrame || !impl_->resolveFbo) {
        error = "no frame has been drawn yet";
        return false;
    }
    Image img(impl_->width, impl_->height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "reading the frame failed (OpenGL error " + std::to_string(e) + ")";
        return false;
    }
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    out = std::move(img);
    return true;
}

const RenderStats& Renderer::stats() const {
    return impl_->stats;
}
int Renderer::msaaSamples() const {
    return impl_->samples;
}

const RenderStats& lastFrameStats() {
    return g_lastStats;
}

}  // namespace engine::render
