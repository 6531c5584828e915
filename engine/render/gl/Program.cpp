// A linked program's uniform locations, asked of the driver once each.
#include "engine/render/gl/Program.h"

namespace engine::render::gl {

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

GLint Program::loc(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    GLint l = glGetUniformLocation(id_, name);
    locations_.emplace(name, l);
    return l;
}

}  // namespace engine::render::gl
