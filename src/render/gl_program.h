// GL program building: every shader is written once in the common subset of GLSL 3.30 core
// and GLSL ES 3.00, and gets its version line (and the ES precision lines) put in front here.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "render/gl.h"

namespace GlProgram {

// "#version 330 core" on desktop; the ES 3.0 / WebGL 2 prefix when es is true or the context
// is ES (the web build).
std::string version_prefix(bool es);

// Compiles and links vertex and fragment sources (each a list of chunks, joined after the
// prefix and the defines). Answers 0 and appends the driver's log to error on failure.
GLuint build(const std::string& prefix, const std::string& defines, std::initializer_list<const char*> vertex,
             std::initializer_list<const char*> fragment, std::string* error);

// Points a named uniform block at a binding point and a named sampler at a texture unit;
// names the program does not use are skipped.
void bind_block(GLuint program, const char* name, GLuint binding);
void bind_sampler(GLuint program, const char* name, GLint unit);

// Creates a vertex array and its buffer and leaves both bound, for the attributes to be set.
void make_vertex_array(GLuint& vao, GLuint& buffer);
// Float attribute index of size components at offset within vertices of stride bytes.
void float_attribute(GLuint index, GLint size, GLsizei stride, std::size_t offset);

}  // namespace GlProgram
