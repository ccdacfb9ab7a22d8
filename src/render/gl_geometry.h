// GlGeometry: the GPU copies of the scene's meshes. All of them live in one shared vertex
// buffer and one index buffer behind one vertex array, so any set of them can go out in a
// single multi-draw; indices are stored absolute, so no base-vertex draws are needed (WebGL 2
// has none). Each Mesh is found by its id (with a weak reference, swept when it dies) and
// uploaded again when its version or its materials change. Big meshes (terrain chunks) are
// stored in clusters of ground columns, each culled on its own, and so are smaller ones drawn
// in world space (the terrain's sparser chunks). Small meshes with the same
// content and materials — the light pool quad every car makes for itself — share one copy,
// so they draw instanced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/bounds.h"
#include "render/gl.h"
#include "render/material_slots.h"
#include "render/range_allocator.h"
#include "render/surface_runs.h"
#include "scene/mesh.h"

// One vertex as the shaders read it: 32 bytes.
struct GpuVertex {
  float position[3];
  std::uint32_t normal;  // signed 10:10:10:2
  float uv[2];
  std::uint8_t color[4];  // sRGB
  std::uint16_t slot;     // material slot
  std::uint16_t unused;
};

// One instance: the rows of the world transform's upper 3 × 4 part and a linear tint.
struct GpuInstance {
  float rows[12];
  float tint[4];
};

class GlGeometry {
 public:
  struct IndexRange {
    std::uint32_t first = 0;  // in the shared index buffer
    std::uint32_t count = 0;
  };
  struct Piece {
    IndexRange range;
    Aabb bounds;  // in the mesh's own space
    // For a big mesh's back-culled surfaces, the way all its triangles face (clusters.h), so
    // a view skips the pieces it can only see from behind; FACING_ANY otherwise.
    int facing = -1;
  };
  struct Entry {
    std::uint64_t content = 0;
    std::size_t vertex_offset = 0;
    std::size_t vertex_count = 0;
    std::size_t index_offset = 0;
    std::size_t index_count = 0;
    // Big meshes are uploaded in ground-column clusters that are culled one by one.
    bool clustered = false;
    // Clustered for being terrain, not for its size: the shadow cascades fit round the whole
    // mesh as they did before, so the shadows fall exactly as they did.
    bool whole_receiver = false;
    std::vector<std::vector<Piece>> surfaces;  // the pieces of each surface
    // What each surface throws into the shadow maps: its own pieces, or for the opaque cube
    // faces of a big mesh the pieces of its cheaper caster (render/shadow_caster.h), stored
    // after the mesh's own vertices and indices.
    std::vector<std::vector<Piece>> caster_surfaces;
    // What one draw can cover, for the main view and for the shadow passes, refreshed once per
    // frame: a run of surfaces with one state, split into its clusters for big meshes.
    std::vector<SurfaceRun> runs;
    std::vector<IndexRange> run_ranges;
    std::vector<Aabb> run_bounds;
    std::vector<int> run_facing;
    std::vector<SurfaceRun> shadow_runs;
    std::vector<IndexRange> shadow_ranges;
    std::vector<Aabb> shadow_bounds;
    // A small model's stand-in boxes (render/proxy_box.h), drawn with proxy_key, when it has them.
    bool has_proxy = false;
    StateKey proxy_key;
    IndexRange proxy_range;
    std::uint64_t runs_frame = 0;
    int users = 0;
  };

  GlGeometry() = default;
  GlGeometry(const GlGeometry&) = delete;
  GlGeometry& operator=(const GlGeometry&) = delete;
  ~GlGeometry();

  // Makes the buffers with room for initial_vertices vertices (and three times as many indices).
  bool init(std::size_t initial_vertices, std::string* error);
  // After a lost context: drops every GL name without deleting it and forgets every upload,
  // as before init, so each mesh is uploaded again from the scene's copy when next drawn.
  void forget_gl_objects();
  // Vertices the shared buffer holds now (it grows as meshes come).
  std::size_t vertex_capacity() const { return _vertices.capacity(); }

  // The geometry of a mesh, uploading what changed; -1 for a mesh with nothing to draw.
  // world_space: the mesh is drawn without a transform (a piece of terrain), so from
  // CLUSTER_MIN_VERTICES on it is stored in clusters like the big ones, never shared by
  // content; it is asked for the upload only.
  int prepare(const std::shared_ptr<Mesh>& mesh, MaterialSlots& slots, std::uint64_t frame, bool world_space = false);
  static constexpr std::size_t CLUSTER_MIN_VERTICES = 256;
  // The run number a draw uses for a geometry's stand-in boxes.
  static constexpr std::uint32_t PROXY_RUN = 0xFFFFFFFFU;
  const Entry& entry(int index) const { return _entries[static_cast<std::size_t>(index)]; }
  // Forgets meshes that no longer exist and frees the copies nobody uses.
  void sweep();

  GLuint vertex_array() const { return _vao; }
  // Points the instance attributes of the vertex array at instance first of buffer.
  void bind_instances(GLuint buffer, std::size_t first) const;

 private:
  struct MeshRecord {
    std::weak_ptr<Mesh> mesh;
    std::uint64_t version = 0;
    std::vector<std::uint64_t> serials;
    int geometry = -1;
    std::uint64_t frame = 0;
  };

  int _upload(const Mesh& mesh, const std::vector<int>& slots, std::uint64_t content, bool clustered);
  void _release(int geometry);
  bool _reserve(std::size_t vertices, std::size_t indices);
  void _point_vertex_attributes() const;

  GLuint _vao = 0;
  GLuint _vertex_buffer = 0;
  GLuint _index_buffer = 0;
  RangeAllocator _vertices;
  RangeAllocator _indices;
  std::vector<Entry> _entries;
  std::vector<int> _free_entries;
  std::unordered_map<std::uint64_t, MeshRecord> _meshes;   // by mesh id
  std::unordered_map<std::uint64_t, int> _by_content;      // shared small meshes
  std::vector<GpuVertex> _scratch_vertices;
  std::vector<std::uint32_t> _scratch_indices;
};
