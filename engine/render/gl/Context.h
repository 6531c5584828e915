// What the renderer asks of the current GL context as a whole, outside any one pass.
#pragma once

#include <string>

namespace engine::render::gl {

// False with a message naming `during` when the context has recorded an error since last asked.
bool checkNoError(const char* during, std::string& error);
// Leaves no vertex array bound, as the window's own drawing expects between frames.
void unbindVertexArray();

}  // namespace engine::render::gl
