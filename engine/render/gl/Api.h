// The OpenGL entry points the renderer calls: desktop GL 3.3 core through libepoxy, or OpenGL ES 3.0
// where the browser offers WebGL 2. What one of them lacks is named here once, for both.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::render::gl {

// OpenGL ES 3.0 is what WebGL 2 is; the desktop renderer needs 3.3 core.
#ifdef __EMSCRIPTEN__
inline constexpr bool kEmbeddedProfile = true;
inline constexpr int kNeededVersion = 30;
#else
inline constexpr bool kEmbeddedProfile = false;
inline constexpr int kNeededVersion = 33;
#endif

}  // namespace engine::render::gl
