// The GL error flag as a message, and the state the renderer leaves between frames.
#include "engine/render/gl/Context.h"

#include <epoxy/gl.h>

namespace engine::render::gl {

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

}  // namespace engine::render::gl
