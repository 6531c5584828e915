// The OpenGL entry points the renderer calls: desktop GL 3.3 core through libepoxy, or OpenGL ES 3.0
// where the browser offers WebGL 2 (gl/Context.h says which one a build asks for).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
