// OpenGL as the renderer sees it: every renderer file includes this instead of a GL header of
// its own, so the choice between a function loader and a system header is made in one place.
// The desktop loads its 3.3 core functions through libepoxy; WebGL 2 needs no loader, and the
// web build (Emscripten) takes OpenGL ES 3.0 from <GLES3/gl3.h>.
//
// WebGL 2 is ES 3.0 with less: some of what 3.3 core always has comes only with an extension
// there, and the renderer asks GlContext for each such feature instead of naming extensions.
#pragma once

#ifdef __EMSCRIPTEN__

#include <GLES3/gl3.h>
#include <emscripten/html5_webgl.h>

namespace GlContext {

namespace detail {
// Enables a WebGL extension on the current context (a no-op when it is on already); false
// where the browser does not offer it.
inline bool enable(const char* name) {
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
  return context != 0 && emscripten_webgl_enable_extension(context, name) != 0;
}
}  // namespace detail

// Whether the current context offers what the renderer draws with: a WebGL 2 context.
inline bool is_enough() { return emscripten_webgl_get_current_context() != 0; }
// Whether shaders are GLSL ES 3.00.
constexpr bool is_es() { return true; }
// glMultiDrawElements, which WebGL 2 has only through WEBGL_multi_draw.
// Asked at every use, not remembered: a context restored after a loss has lost its extensions
// and takes them on again here (a browser answers from its own table, cheaply).
inline bool has_multi_draw() { return detail::enable("WEBGL_multi_draw"); }
// Rendering into RGBA16F: EXT_color_buffer_half_float is enough, EXT_color_buffer_float
// includes it.
inline bool has_half_float_targets() {
  return detail::enable("EXT_color_buffer_half_float") || detail::enable("EXT_color_buffer_float");
}
// GPU timer queries (GL_TIME_ELAPSED with 64-bit results): the web gets no such clock.
constexpr bool has_timer_queries() { return false; }

}  // namespace GlContext

extern "C" void glMultiDrawElementsWEBGL(GLenum mode, const GLsizei* counts, GLenum type,
                                         const GLvoid* const* offsets, GLsizei drawcount);

// The two names of timer queries ES 3.0 lacks, for code that asks has_timer_queries() first.
#ifndef GL_TIME_ELAPSED
#define GL_TIME_ELAPSED 0x88BF
#endif
inline void glGetQueryObjectiv(GLuint, GLenum, GLint* value) { *value = 0; }
inline void glGetQueryObjectui64v(GLuint, GLenum, GLuint64* value) { *value = 0; }

// The extension's draw call under the desktop's name, so one draw path serves both.
inline void glMultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* offsets,
                                GLsizei drawcount) {
  glMultiDrawElementsWEBGL(mode, counts, type, offsets, drawcount);
}

#else

#include <epoxy/gl.h>

namespace GlContext {

// Whether the current context offers what the renderer draws with: 3.3 core on the desktop.
inline bool is_enough() { return epoxy_gl_version() >= 33; }
constexpr bool is_es() { return false; }
// 3.3 core has all of these.
constexpr bool has_multi_draw() { return true; }
constexpr bool has_half_float_targets() { return true; }
constexpr bool has_timer_queries() { return true; }

}  // namespace GlContext

#endif
