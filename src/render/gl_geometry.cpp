/*
 * Holds mesh vertices and indices in two large buffers behind one vertex array, with an allocator
 * tracking the free ranges of each. init sizes buffers and allocators alike, _make_room swaps in a
 * larger buffer when no free range is long enough, and _send copies one entry's scratch data into
 * its range. A vertex array remembers buffer names, so it is pointed at the buffers again after a
 * swap, while bind_instances moves the per-instance attributes on their own.
 */
#include "render/gl_geometry.h"

#include <algorithm>
#include <cstddef>

GlGeometry::~GlGeometry() {
  if (_vao != 0) glDeleteVertexArrays(1, &_vao);
  if (_vertex_buffer != 0) glDeleteBuffers(1, &_vertex_buffer);
  if (_index_buffer != 0) glDeleteBuffers(1, &_index_buffer);
}

void GlGeometry::forget_gl_objects() {
  _vao = 0;
  _vertex_buffer = 0;
  _index_buffer = 0;
  _forget_all();
}

bool GlGeometry::init(std::size_t initial_vertices, std::string* error) {
  // At least 64 vertices, so a request for 10 gives 64 vertices and 192 indices, and a request for
  // 0 still makes usable buffers.
  const std::size_t vertices = std::max<std::size_t>(initial_vertices, 64);
  const std::size_t indices = vertices * 3;
  glGenVertexArrays(1, &_vao);
  glGenBuffers(1, &_vertex_buffer);
  glGenBuffers(1, &_index_buffer);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * sizeof(GpuVertex)), nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices * sizeof(std::uint32_t)), nullptr,
               GL_STATIC_DRAW);
  _vertices = RangeAllocator(vertices);
  _indices = RangeAllocator(indices);
  _point_vertex_attributes();
  // Attributes 5 to 8 advance once per instance. Only their switches are set here; bind_instances
  // supplies the pointers, and must do so before a draw.
  for (GLuint a = 5; a <= 8; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  if (glGetError() != GL_NO_ERROR) {
    if (error != nullptr) *error = "cannot create the geometry buffers";
    return false;
  }
  return true;
}

void GlGeometry::_point_vertex_attributes() const {
  // The vertex array must be bound.
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(GpuVertex, color)));
  glEnableVertexAttribArray(4);
  glVertexAttribIPointer(4, 1, GL_UNSIGNED_SHORT, stride, reinterpret_cast<const void*>(offsetof(GpuVertex, slot)));
  // The index buffer binding is part of the vertex array's state, so this has to run while the
  // array is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
}

void GlGeometry::bind_instances(GLuint buffer, std::size_t first) const {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const auto stride = static_cast<GLsizei>(sizeof(GpuInstance));
  // The starting instance is folded into the pointer offsets, so a draw that counts instances from
  // 0 reads instance first. The geometry's vertex array must be bound.
  const std::size_t base = first * sizeof(GpuInstance);
  for (GLuint k = 0; k < 3; ++k) {
    glVertexAttribPointer(5 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + k * 16U));
  }
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 48U));
}

// Total free space is not enough: one contiguous range must fit the request. Vertices grow first,
// and indices are tried only if that succeeded.
bool GlGeometry::_make_room(std::size_t vertices, std::size_t indices) {
  const auto grow = [](GLuint& buffer, GLenum target, RangeAllocator& ranges, std::size_t need, std::size_t unit) {
    if (ranges.largest_free() >= need) return true;
    // The added part alone can hold the request, whatever the fragmentation: capacity 64 with need
    // 200 gives max(128, 264) = 264.
    const std::size_t capacity = std::max(ranges.capacity() * 2, ranges.capacity() + need);
    GLuint bigger = 0;
    // The renderer reads errors only now and then: one left from an earlier command must not
    // count as this copy's failure.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glGenBuffers(1, &bigger);
    // First bound to its real target: WebGL fixes a buffer's kind at its first binding, and an
    // index buffer first bound as a copy target would refuse to take the old indices.
    glBindBuffer(target, bigger);
    glBindBuffer(GL_COPY_WRITE_BUFFER, bigger);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity * unit), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    // The old contents land at offset 0, so offsets already given to entries remain valid.
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                        static_cast<GLsizeiptr>(ranges.capacity() * unit));
    // On failure the old buffer and its allocator are left untouched; they are replaced only after
    // the copy has gone through.
    if (glGetError() != GL_NO_ERROR) {
      glDeleteBuffers(1, &bigger);
      return false;
    }
    glDeleteBuffers(1, &buffer);
    buffer = bigger;
    ranges.grow(capacity);
    return true;
  };
  glBindVertexArray(_vao);
  const bool ok = grow(_vertex_buffer, GL_ARRAY_BUFFER, _vertices, vertices, sizeof(GpuVertex)) &&
                  grow(_index_buffer, GL_ELEMENT_ARRAY_BUFFER, _indices, indices, sizeof(std::uint32_t));
  // Runs on failure too: the vertex buffer may have been replaced before the index buffer failed,
  // and growing the index buffer changes the array's index binding.
  _point_vertex_attributes();
  glBindVertexArray(0);
  return ok;
}

void GlGeometry::_send(const Entry& e) {
  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(e.vertex_offset * sizeof(GpuVertex)),
                  static_cast<GLsizeiptr>(e.vertex_count * sizeof(GpuVertex)), _scratch_vertices.data());
  // The index buffer is bound through the vertex array; bind it to the copy target instead so
  // no vertex array state is touched here.
  glBindBuffer(GL_COPY_WRITE_BUFFER, _index_buffer);
  glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(e.index_offset * sizeof(std::uint32_t)),
                  static_cast<GLsizeiptr>(e.index_count * sizeof(std::uint32_t)), _scratch_indices.data());
}

