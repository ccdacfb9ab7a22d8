// GlGeometry: the GPU copies of the scene's meshes (render/geometry_store.h): the shared
// vertex buffer and index buffer behind one vertex array, grown (copied on the GPU) when the
// store needs more room.
#pragma once

#include <cstddef>
#include <string>

#include "render/geometry_store.h"
#include "render/gl.h"

class GlGeometry : public GeometryStore {
 public:
  GlGeometry() = default;
  ~GlGeometry() override;

  // Makes the buffers with room for initial_vertices vertices (and three times as many indices).
  bool init(std::size_t initial_vertices, std::string* error);
  // After a lost context: drops every GL name without deleting it and forgets every upload,
  // as before init, so each mesh is uploaded again from the scene's copy when next drawn.
  void forget_gl_objects();

  GLuint vertex_array() const { return _vao; }
  // Points the instance attributes of the vertex array at instance first of buffer.
  void bind_instances(GLuint buffer, std::size_t first) const;

 private:
  bool _make_room(std::size_t vertices, std::size_t indices) override;
  void _send(const Entry& entry) override;
  void _point_vertex_attributes() const;

  GLuint _vao = 0;
  GLuint _vertex_buffer = 0;
  GLuint _index_buffer = 0;
};
