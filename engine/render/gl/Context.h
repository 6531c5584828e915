// What the renderer asks of the current GL context as a whole, outside any one pass.
#pragma once

#include <cstdint>
#include <string>

namespace engine::render::gl {

// The context a window asks for: OpenGL ES 3.0 (what WebGL 2 is) in a browser, else 3.3 core.
#ifdef __EMSCRIPTEN__
inline constexpr bool kEmbeddedProfile = true;
inline constexpr int kNeededVersion = 30;
#else
inline constexpr bool kEmbeddedProfile = false;
inline constexpr int kNeededVersion = 33;
#endif

// False with a message naming `during` when the context has recorded an error since last asked.
bool checkNoError(const char* during, std::string& error);
// Leaves no vertex array bound, as the window's own drawing expects between frames.
void unbindVertexArray();
// The context's version as major * 10 + minor (33 for 3.3).
int version();
// The driver's names for its version and its device, or null when it gives none.
const char* versionName();
const char* deviceName();
// Fills the window's own frame buffer with 0xRRGGBB.
void clearWindow(uint32_t rgb);
// Waits until the GPU has carried out every command so far.
void finish();

}  // namespace engine::render::gl
