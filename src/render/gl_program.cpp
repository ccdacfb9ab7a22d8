/*
 * Builds GL programs from source chunks and sets up their fixed bindings and vertex attributes.
 * build joins the prefix, defines and chunks for each stage, compiles both and links them, and on
 * failure releases what it made, appends the driver's log and answers 0. The remaining helpers
 * work on the GL state current at the call, so a vertex array and buffer must be bound before
 * float_attribute describes them.
 */
#include "render/gl_program.h"

#include <vector>

namespace GlProgram {

namespace {

GLuint compile(GLenum stage, const std::string& source, std::string* error) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so the log is a valid empty string even when the driver reports no
  // length.
  std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  if (error != nullptr) {
    *error += stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ";
    *error += log.data();
  }
  glDeleteShader(shader);
  return 0;
}

std::string join(const std::string& prefix, const std::string& defines, std::initializer_list<const char*> chunks) {
  // The prefix must come first, because GLSL accepts nothing but comments and blank space before
  // the version line.
  std::string s = prefix + defines;
  for (const char* c : chunks) s += c;
  return s;
}

}  // namespace

std::string version_prefix(bool es) {
  if (es || GlContext::is_es()) {
    // Samplers default to lowp in ES: on phone GPUs that costs the labels' depth test its
    // precision.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
  }
  return "#version 330 core\n";
}

GLuint build(const std::string& prefix, const std::string& defines, std::initializer_list<const char*> vertex,
             std::initializer_list<const char*> fragment, std::string* error) {
  const GLuint vs = compile(GL_VERTEX_SHADER, join(prefix, defines, vertex), error);
  // The fragment stage is not compiled once the vertex stage has failed, so the error holds one
  // stage's log.
  const GLuint fs = vs != 0 ? compile(GL_FRAGMENT_SHADER, join(prefix, defines, fragment), error) : 0;
  if (vs == 0 || fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and goes when the program does, so releasing
  // both here covers the linked and the failed case alike.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  if (error != nullptr) {
    *error += "link: ";
    *error += log.data();
  }
  glDeleteProgram(program);
  return 0;
}

void bind_block(GLuint program, const char* name, GLuint binding) {
  const GLuint index = glGetUniformBlockIndex(program, name);
  // A block that the linker dropped as unused has no index, and is passed over.
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
}

void bind_sampler(GLuint program, const char* name, GLint unit) {
  const GLint location = glGetUniformLocation(program, name);
  if (location < 0) return;
  // glUniform1i writes to the program in use, hence the switch. The program stays in use
  // afterwards.
  glUseProgram(program);
  glUniform1i(location, unit);
}

void make_vertex_array(GLuint& vao, GLuint& buffer) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &buffer);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void float_attribute(GLuint index, GLint size, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  // The pointer call records whichever array buffer is bound at this moment, not the one bound at
  // the draw.
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

}  // namespace GlProgram
