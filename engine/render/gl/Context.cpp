// The GL error flag as a message, the state left between frames, and what the driver offers.
#include "engine/render/gl/Context.h"

#include "engine/render/gl/Api.h"

namespace engine::render::gl {

// Reading the flag also clears it, so an error is reported once, to whichever check comes first.
// `error` is left untouched on success.
bool checkNoError(const char* during, std::string& error) {
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(e) + " " + during;
        return false;
    }
    return true;
}

void unbindVertexArray() {
    glBindVertexArray(0);
}

int version() {
#ifdef __EMSCRIPTEN__
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major * 10 + minor;
#else
    // Epoxy already returns the version in the same major * 10 + minor form.
    return epoxy_gl_version();
#endif
}

const char* versionName() {
    return reinterpret_cast<const char*>(glGetString(GL_VERSION));
}

const char* deviceName() {
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

// Leaves the window's frame buffer bound and the clear colour changed, so a pass that draws
// elsewhere must bind its own target afterwards.
void clearWindow(uint32_t rgb) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(float((rgb >> 16) & 0xffu) / 255.f, float((rgb >> 8) & 0xffu) / 255.f,
                 float(rgb & 0xffu) / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void finish() {
    glFinish();
}

}  // namespace engine::render::gl
