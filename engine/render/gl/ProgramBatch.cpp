// Compiles, links and status queries in three sweeps, with kept binaries tried first.
#include "engine/render/gl/ProgramBatch.h"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/render/gl/Context.h"
#include "engine/render/gl/ProgramBinaryFile.h"

namespace engine::render::gl {

namespace {

bool driverKeepsBinaries() {
#ifdef __EMSCRIPTEN__
    return false;  // WebGL hands out no program binaries
#else
    if (epoxy_gl_version() < 41 && !epoxy_has_gl_extension("GL_ARB_get_program_binary")) return false;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
#endif
}

std::string_view glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? std::string_view(s) : std::string_view();
}

// The shaders are written for GLSL 3.30 core; OpenGL ES 3.0 takes the same bodies under its own
// version line, with the precision it asks every shader to state.
std::string forThisContext(const char* src) {
    constexpr std::string_view desktop = "#version 330 core\n";
    std::string_view s(src);
    if (!kEmbeddedProfile || !s.starts_with(desktop)) return std::string(s);
    std::string out =
        "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
    out += s.substr(desktop.size());
    return out;
}

GLuint startShader(GLenum type, const char* text) {
    const std::string source = forThisContext(text);
    const char* src = source.c_str();
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

// The compile log of a shader that failed, or empty when it compiled.
std::string compileFailure(GLuint shader) {
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return {};
    char log[2048] = {0};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    return log[0] ? std::string(log) : std::string("(the driver gives no reason)");
}

}  // namespace

void ProgramBatch::add(Program& program, const char* vs, const char* fs, const char* what) {
    entries_.push_back(Entry{&program, vs, fs, what});
}

std::filesystem::path ProgramBatch::fileOf(const Entry& e) const {
    return cacheFolder_ / (std::string(e.what) + ".glprogram");
}

bool ProgramBatch::loadCached(Entry& e) const {
    std::ifstream in(fileOf(e), std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ProgramBinary binary;
    std::string why;
    if (!decodeProgramBinary(file, e.key, binary, why)) {
        log::debug("renderer: the kept {} program is set aside: {}", e.what, why);
        return false;
    }
    GLuint id = glCreateProgram();
    glProgramBinary(id, GLenum(binary.format), binary.bytes.data(), GLsizei(binary.bytes.size()));
    // A format the driver no longer knows raises an error as well as failing the link; the link
    // status says it and the program is compiled, so the error is no fault of the renderer's.
    while (glGetError() != GL_NO_ERROR) {
    }
    e.program->id_ = id;
    e.cached = true;
    return true;
}

void ProgramBatch::compileAndLink(Entry& e) const {
    e.v = startShader(GL_VERTEX_SHADER, e.vs);
    e.f = startShader(GL_FRAGMENT_SHADER, e.fs);
    GLuint id = glCreateProgram();
    if (binaries_) glProgramParameteri(id, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(id, e.v);
    glAttachShader(id, e.f);
    glLinkProgram(id);
    e.program->id_ = id;
}

bool ProgramBatch::linked(Entry& e, std::string& error) const {
    GLint ok = 0;
    glGetProgramiv(e.program->id_, GL_LINK_STATUS, &ok);
    if (ok) return true;
    std::string why = compileFailure(e.v);
    if (why.empty()) why = compileFailure(e.f);
    if (!why.empty()) {
        error = std::string("the ") + e.what + " shader does not compile: " + why;
    } else {
        char log[2048] = {0};
        glGetProgramInfoLog(e.program->id_, sizeof log, nullptr, log);
        error = std::string("the ") + e.what + " shader does not link: " + log;
    }
    return false;
}

// Written beside the file and renamed over it, so a reader never sees half a file. Not synced to
// disk: a binary lost to a power cut is only compiled again.
void ProgramBatch::storeBinary(const Entry& e) const {
    GLint length = 0;
    glGetProgramiv(e.program->id_, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    ProgramBinary binary;
    binary.bytes.resize(size_t(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(e.program->id_, length, &written, &format, binary.bytes.data());
    if (written <= 0) return;
    binary.bytes.resize(size_t(written));
    binary.format = uint32_t(format);
    const std::vector<uint8_t> file = encodeProgramBinary(e.key, binary);
    const auto target = fileOf(e);
    auto partial = target;
    partial += ".partial";
    std::error_code ec;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out) {
            out.close();
            std::filesystem::remove(partial, ec);
            log::debug("renderer: cannot keep the {} program in {}", e.what, cacheFolder_.string());
            return;
        }
    }
    std::filesystem::rename(partial, target, ec);
    if (ec) std::filesystem::remove(partial, ec);
}

bool ProgramBatch::build(std::string& error) {
    fromCache_ = compiled_ = 0;
    binaries_ = false;
    if (!cacheFolder_.empty() && driverKeepsBinaries()) {
        std::error_code ec;
        std::filesystem::create_directories(cacheFolder_, ec);
        binaries_ = !ec;
        if (ec)
            log::debug("renderer: no folder for kept programs ({}): {}", cacheFolder_.string(), ec.message());
    }
    const std::string_view vendor = glString(GL_VENDOR), device = glString(GL_RENDERER),
                           version = glString(GL_VERSION), glsl = glString(GL_SHADING_LANGUAGE_VERSION);
    for (Entry& e : entries_) {
        e.key = programKey({e.vs, e.fs, vendor, device, version, glsl});
        if (binaries_) loadCached(e);
    }
    for (Entry& e : entries_)
        if (!e.cached) compileAndLink(e);
    bool ok = true;
    for (Entry& e : entries_) {
        if (e.cached) {
            GLint done = 0;
            glGetProgramiv(e.program->id_, GL_LINK_STATUS, &done);
            if (done) {
                ++fromCache_;
                continue;
            }
            // The driver no longer takes what it once gave (an update it did not show in its names).
            log::debug("renderer: the driver refuses the kept {} program; compiling it", e.what);
            glDeleteProgram(e.program->id_);
            e.cached = false;
            compileAndLink(e);
        }
        if (ok && !linked(e, error)) ok = false;
        if (ok) {
            ++compiled_;
            if (binaries_) storeBinary(e);
        }
    }
    for (Entry& e : entries_) {
        if (e.v) glDeleteShader(e.v);
        if (e.f) glDeleteShader(e.f);
        e.v = e.f = 0;
    }
    entries_.clear();
    return ok;
}

}  // namespace engine::render::gl
