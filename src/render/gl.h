// OpenGL as the renderer sees it: every renderer file includes this instead of a GL header of
// its own, so the choice between a function loader and a system header is made in one place.
// The desktop loads its 3.3 core functions through libepoxy; WebGL 2 needs no loader, and a web
// build includes <GLES3/gl3.h> here instead.
#pragma once

#include <epoxy/gl.h>

namespace GlContext {

// Whether the current context offers what the renderer draws with: 3.3 core on the desktop.
inline bool is_enough() { return epoxy_gl_version() >= 33; }

}  // namespace GlContext
