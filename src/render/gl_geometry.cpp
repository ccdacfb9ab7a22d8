#include "render/gl_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "render/clusters.h"
#include "render/proxy_box.h"
#include "render/shadow_caster.h"
#include "render/surface_runs.h"

namespace {

// Meshes up to this many vertices are shared by content; bigger ones (terrain chunks) are
// unique anyway and not worth hashing.
constexpr std::size_t SHARE_LIMIT = 4096;
constexpr std::uint64_t UNIQUE = 1ULL << 63;
// Ground columns of big meshes are clustered this many metres square.
constexpr float CLUSTER_CELL = 8.0F;
// Surfaces from this many vertices on may get a cheaper shadow caster.
constexpr std::size_t CASTER_MIN_VERTICES = 64;
// Models from this many triangles on get stand-in boxes for when they are small and far.
constexpr std::size_t PROXY_MIN_TRIANGLES = 48;

// Whether a model can stand in as boxes: every surface plain, opaque, back-culled and untextured
// (a box keeps its colour and light, not a texture's pattern), all with one state.
bool can_have_proxy(const Mesh& mesh) {
  std::size_t triangles = 0;
  for (std::size_t i = 0; i < mesh.surface_count(); ++i) {
    const Mesh::Surface& s = mesh.surface(i);
    if (!s.material || s.material->shader != Material::Shader::STANDARD || s.material->albedo_texture ||
        s.material->cull != Material::Cull::BACK || pass_of(*s.material) != RenderPass::OPAQUE ||
        !(state_key_of(*s.material) == state_key_of(*mesh.surface(0).material))) {
      return false;
    }
    triangles += s.arrays.triangle_count();
  }
  return triangles >= PROXY_MIN_TRIANGLES;
}


std::uint32_t pack_normal(const glm::vec3& n) {
  const auto part = [](float v) {
    const int q = static_cast<int>(std::lround(std::clamp(v, -1.0F, 1.0F) * 511.0F));
    return static_cast<std::uint32_t>(q) & 0x3FFU;
  };
  return part(n.x) | (part(n.y) << 10U) | (part(n.z) << 20U);
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); }

struct Hasher {
  std::uint64_t h = 1469598103934665603ULL;
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ULL;
    }
  }
  template <typename T>
  void vec(const std::vector<T>& v) {
    const std::uint64_t n = v.size();
    bytes(&n, sizeof n);
    if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
  }
};

}  // namespace

GlGeometry::~GlGeometry() {
  if (_vao != 0) glDeleteVertexArrays(1, &_vao);
  if (_vertex_buffer != 0) glDeleteBuffers(1, &_vertex_buffer);
  if (_index_buffer != 0) glDeleteBuffers(1, &_index_buffer);
}

void GlGeometry::forget_gl_objects() {
  _vao = 0;
  _vertex_buffer = 0;
  _index_buffer = 0;
  _vertices = RangeAllocator();
  _indices = RangeAllocator();
  _entries.clear();
  _free_entries.clear();
  _meshes.clear();
  _by_content.clear();
}

bool GlGeometry::init(std::size_t initial_vertices, std::string* error) {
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
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _index_buffer);
}

void GlGeometry::bind_instances(GLuint buffer, std::size_t first) const {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const auto stride = static_cast<GLsizei>(sizeof(GpuInstance));
  const std::size_t base = first * sizeof(GpuInstance);
  for (GLuint k = 0; k < 3; ++k) {
    glVertexAttribPointer(5 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + k * 16U));
  }
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 48U));
}

bool GlGeometry::_reserve(std::size_t vertices, std::size_t indices) {
  const auto grow = [](GLuint& buffer, GLenum target, RangeAllocator& ranges, std::size_t need, std::size_t unit) {
    if (ranges.largest_free() >= need) return true;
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
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                        static_cast<GLsizeiptr>(ranges.capacity() * unit));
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
  _point_vertex_attributes();
  glBindVertexArray(0);
  return ok;
}

int GlGeometry::prepare(const std::shared_ptr<Mesh>& mesh, MaterialSlots& slots, std::uint64_t frame,
                        bool world_space) {
  if (!mesh) return -1;
  MeshRecord& record = _meshes[mesh->id()];
  if (record.frame == frame && record.geometry >= 0 && !record.mesh.expired()) return record.geometry;

  std::vector<int> surface_slots(mesh->surface_count());
  std::vector<std::uint64_t> serials(mesh->surface_count());
  for (std::size_t i = 0; i < mesh->surface_count(); ++i) {
    const std::shared_ptr<Material>& m = mesh->surface(i).material;
    const bool custom = m && m->shader != Material::Shader::STANDARD;
    surface_slots[i] = custom ? MaterialSlots::DEFAULT_SLOT : slots.slot_of(m);
    // A custom program's material has no slot; its address keeps geometry apart all the same.
    serials[i] = custom ? reinterpret_cast<std::uintptr_t>(m.get()) : slots.serial_of(surface_slots[i]);
  }

  const bool current = record.geometry >= 0 && record.version == mesh->version() && record.serials == serials &&
                       record.mesh.lock() == mesh;
  if (!current) {
    if (record.geometry >= 0) _release(record.geometry);
    record.geometry = -1;
    record.mesh = mesh;
    record.version = mesh->version();
    record.serials = serials;

    std::size_t vertex_count = 0;
    for (std::size_t i = 0; i < mesh->surface_count(); ++i) vertex_count += mesh->surface(i).arrays.vertex_count();
    std::uint64_t content = UNIQUE | mesh->id();
    // Big meshes, and terrain that is smaller, are culled cluster by cluster; those are
    // unique anyway and not worth hashing.
    const bool clustered = vertex_count > SHARE_LIMIT || (world_space && vertex_count >= CLUSTER_MIN_VERTICES);
    if (!clustered) {
      Hasher h;
      for (std::size_t i = 0; i < mesh->surface_count(); ++i) {
        const MeshArrays& a = mesh->surface(i).arrays;
        h.vec(a.positions);
        h.vec(a.normals);
        h.vec(a.uvs);
        h.vec(a.colors);
        h.vec(a.indices);
        h.bytes(&serials[i], sizeof serials[i]);
      }
      content = h.h & ~UNIQUE;
    }
    const auto shared = _by_content.find(content);
    if (shared != _by_content.end()) {
      record.geometry = shared->second;
      ++_entries[static_cast<std::size_t>(shared->second)].users;
    } else {
      record.geometry = _upload(*mesh, surface_slots, content, clustered);
      if (record.geometry >= 0) _by_content.emplace(content, record.geometry);
    }
  }
  record.frame = frame;
  if (record.geometry < 0) return -1;

  Entry& e = _entries[static_cast<std::size_t>(record.geometry)];
  if (e.runs_frame != frame) {
    e.runs_frame = frame;
    std::vector<int> no_facing;
    const auto split = [&e](const std::vector<SurfaceRun>& runs, std::vector<SurfaceRun>& out_runs,
                            std::vector<IndexRange>& out_ranges, std::vector<Aabb>& out_bounds,
                            std::vector<int>& out_facing) {
      out_runs.clear();
      out_ranges.clear();
      out_bounds.clear();
      out_facing.clear();
      for (const SurfaceRun& r : runs) {
        if (e.clustered) {
          for (std::uint32_t k = 0; k < r.surface_count; ++k) {
            for (const Piece& p : e.surfaces[r.first_surface + k]) {
              out_runs.push_back(r);
              out_ranges.push_back(p.range);
              out_bounds.push_back(p.bounds);
              out_facing.push_back(p.facing);
            }
          }
          continue;
        }
        // Consecutive surfaces lie one after the other in the index buffer: one range (a
        // surface drawn through its caster starts a range of its own).
        const Piece& first = e.surfaces[r.first_surface].front();
        IndexRange range{first.range.first, 0};
        Aabb bounds = first.bounds;
        for (std::uint32_t k = 0; k < r.surface_count; ++k) {
          for (const Piece& p : e.surfaces[r.first_surface + k]) {
            if (p.range.first != range.first + range.count) {
              out_runs.push_back(r);
              out_ranges.push_back(range);
              out_bounds.push_back(bounds);
              range = p.range;
              bounds = p.bounds;
              continue;
            }
            range.count += p.range.count;
            bounds.expand(p.bounds);
          }
        }
        out_runs.push_back(r);
        out_ranges.push_back(range);
        out_bounds.push_back(bounds);
      }
      out_facing.resize(out_runs.size(), FACING_ANY);
    };
    split(surface_runs(*mesh), e.runs, e.run_ranges, e.run_bounds, e.run_facing);
    // The shadow runs over the casters' pieces (drawn from both sides, whichever way they face).
    std::swap(e.surfaces, e.caster_surfaces);
    split(shadow_runs(*mesh), e.shadow_runs, e.shadow_ranges, e.shadow_bounds, no_facing);
    std::swap(e.surfaces, e.caster_surfaces);
  }
  return record.geometry;
}

int GlGeometry::_upload(const Mesh& mesh, const std::vector<int>& slots, std::uint64_t content, bool clustered) {
  std::size_t vertex_count = 0;
  std::size_t index_count = 0;
  for (std::size_t i = 0; i < mesh.surface_count(); ++i) {
    const MeshArrays& a = mesh.surface(i).arrays;
    if (!a.is_valid()) return -1;
    vertex_count += a.vertex_count();
    index_count += a.indices.size();
  }
  if (vertex_count == 0 || index_count == 0) return -1;
  // Big meshes' opaque cube faces throw their shadows through a cheaper caster.
  std::vector<MeshArrays> casters(mesh.surface_count());
  std::size_t caster_vertices = 0;
  std::size_t caster_indices = 0;
  for (std::size_t i = 0; i < mesh.surface_count(); ++i) {
    const Mesh::Surface& surface = mesh.surface(i);
    if (surface.arrays.vertex_count() < CASTER_MIN_VERTICES || !surface.material ||
        !casts_shadow(*surface.material) || surface.material->alpha_scissor) {
      continue;
    }
    // Only clustered meshes (the terrain's chunks) are known to be drawn in world space, where
    // down is down; another may be turned over by its node.
    MeshArrays caster = build_terrain_caster(surface.arrays, CLUSTER_CELL, clustered);
    if (caster.indices.size() * 10 > surface.arrays.indices.size() * 7) continue;  // not worth a copy
    caster_vertices += caster.positions.size();
    caster_indices += caster.indices.size();
    casters[i] = std::move(caster);
  }
  const std::size_t own_vertices = vertex_count;
  vertex_count += caster_vertices;
  index_count += caster_indices;
  // Small models' stand-in boxes, one per surface.
  std::vector<MeshArrays> proxies;
  if (!clustered && can_have_proxy(mesh)) {
    for (std::size_t i = 0; i < mesh.surface_count(); ++i) {
      proxies.push_back(build_proxy_box(mesh.surface(i).arrays));
      vertex_count += proxies.back().positions.size();
      index_count += proxies.back().indices.size();
    }
  }

  std::optional<std::size_t> vertex_offset = _vertices.allocate(vertex_count);
  std::optional<std::size_t> index_offset = _indices.allocate(index_count);
  if (!vertex_offset || !index_offset) {
    if (vertex_offset) _vertices.release(*vertex_offset, vertex_count);
    if (index_offset) _indices.release(*index_offset, index_count);
    if (!_reserve(vertex_count, index_count)) return -1;
    vertex_offset = _vertices.allocate(vertex_count);
    index_offset = _indices.allocate(index_count);
    if (!vertex_offset || !index_offset) return -1;
  }

  Entry e;
  e.content = content;
  e.vertex_offset = *vertex_offset;
  e.vertex_count = vertex_count;
  e.index_offset = *index_offset;
  e.index_count = index_count;
  e.users = 1;
  e.clustered = clustered;
  e.whole_receiver = clustered && own_vertices <= SHARE_LIMIT;
  _scratch_vertices.resize(vertex_count);
  _scratch_indices.resize(index_count);
  std::size_t v = 0;
  std::size_t k = 0;
  for (std::size_t s = 0; s < mesh.surface_count(); ++s) {
    const MeshArrays& a = mesh.surface(s).arrays;
    const auto slot = static_cast<std::uint16_t>(slots[s]);
    const std::size_t first_vertex = v;
    for (std::size_t i = 0; i < a.vertex_count(); ++i, ++v) {
      GpuVertex& g = _scratch_vertices[v];
      const glm::vec3& p = a.positions[i];
      g.position[0] = p.x;
      g.position[1] = p.y;
      g.position[2] = p.z;
      g.normal = pack_normal(a.normals.empty() ? glm::vec3(0.0F, 1.0F, 0.0F) : a.normals[i]);
      const glm::vec2 uv = a.uvs.empty() ? glm::vec2(0.0F) : a.uvs[i];
      g.uv[0] = uv.x;
      g.uv[1] = uv.y;
      const glm::vec4 c = a.colors.empty() ? glm::vec4(1.0F) : a.colors[i];
      g.color[0] = to_byte(c.r);
      g.color[1] = to_byte(c.g);
      g.color[2] = to_byte(c.b);
      g.color[3] = to_byte(c.a);
      g.slot = slot;
      g.unused = 0;
    }
    const auto base = static_cast<std::uint32_t>(*vertex_offset + first_vertex);
    std::vector<Piece> pieces;
    if (e.clustered) {
      // Back-culled surfaces keep each cluster's triangles in groups by the way they face, one
      // piece each, so a view can leave out the groups it sees from behind.
      const std::shared_ptr<Material>& material = mesh.surface(s).material;
      const bool by_facing = material && material->cull == Material::Cull::BACK;
      const ClusteredTriangles clusters = cluster_triangles(a, CLUSTER_CELL);
      std::vector<std::pair<int, std::uint32_t>> grouped;
      for (const TriangleCluster& c : clusters.clusters) {
        grouped.clear();
        for (std::uint32_t i = c.first_triangle; i < c.first_triangle + c.triangle_count; ++i) {
          const std::uint32_t t = clusters.order[i];
          const auto at = [&](std::uint32_t corner) {
            return a.positions[static_cast<std::size_t>(a.indices[t * 3U + corner])];
          };
          grouped.emplace_back(by_facing ? facing_of(at(0), at(1), at(2)) : FACING_ANY, t);
        }
        std::stable_sort(grouped.begin(), grouped.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (std::size_t g = 0; g < grouped.size();) {
          std::size_t end = g;
          Piece piece{{static_cast<std::uint32_t>(*index_offset + k), 0}, {}, grouped[g].first};
          bool first = true;
          for (; end < grouped.size() && grouped[end].first == grouped[g].first; ++end) {
            const std::uint32_t t = grouped[end].second;
            for (std::uint32_t corner = 0; corner < 3; ++corner) {
              const auto index = static_cast<std::size_t>(a.indices[t * 3U + corner]);
              _scratch_indices[k++] = base + static_cast<std::uint32_t>(index);
              const glm::vec3& p = a.positions[index];
              if (first) piece.bounds = {p, p};
              piece.bounds.expand({p, p});
              first = false;
            }
          }
          piece.range.count = static_cast<std::uint32_t>(end - g) * 3U;
          pieces.push_back(piece);
          g = end;
        }
      }
    } else {
      Piece piece{{static_cast<std::uint32_t>(*index_offset + k), static_cast<std::uint32_t>(a.indices.size())}, {}};
      if (!a.positions.empty()) {
        piece.bounds = {a.positions.front(), a.positions.front()};
        for (const glm::vec3& p : a.positions) piece.bounds.expand({p, p});
      }
      for (const std::int32_t index : a.indices) _scratch_indices[k++] = base + static_cast<std::uint32_t>(index);
      pieces.push_back(piece);
    }
    // A surface without triangles still gets its (empty) piece, so runs always find one.
    if (pieces.empty()) pieces.push_back({{static_cast<std::uint32_t>(*index_offset + k), 0}, {}});
    e.surfaces.push_back(std::move(pieces));
  }
  // The casters after everything else: their vertices carry positions only (an opaque caster
  // reads nothing more).
  for (std::size_t s = 0; s < mesh.surface_count(); ++s) {
    const MeshArrays& c = casters[s];
    if (c.indices.empty() && c.positions.empty()) {
      e.caster_surfaces.push_back(e.surfaces[s]);
      continue;
    }
    const auto base = static_cast<std::uint32_t>(*vertex_offset + v);
    for (const glm::vec3& p : c.positions) {
      GpuVertex& g = _scratch_vertices[v++];
      g = GpuVertex{};
      g.position[0] = p.x;
      g.position[1] = p.y;
      g.position[2] = p.z;
    }
    std::vector<Piece> pieces;
    const ClusteredTriangles clusters = clustered ? cluster_triangles(c, CLUSTER_CELL) : ClusteredTriangles{};
    if (!clustered) {
      Piece piece{{static_cast<std::uint32_t>(*index_offset + k), static_cast<std::uint32_t>(c.indices.size())}, {}};
      piece.bounds = {c.positions.front(), c.positions.front()};
      for (const glm::vec3& p : c.positions) piece.bounds.expand({p, p});
      for (const std::int32_t index : c.indices) _scratch_indices[k++] = base + static_cast<std::uint32_t>(index);
      pieces.push_back(piece);
    }
    for (const TriangleCluster& cl : clusters.clusters) {
      Piece piece{{static_cast<std::uint32_t>(*index_offset + k), cl.triangle_count * 3U}, cl.bounds};
      for (std::uint32_t i = cl.first_triangle; i < cl.first_triangle + cl.triangle_count; ++i) {
        const std::uint32_t t = clusters.order[i];
        for (std::uint32_t corner = 0; corner < 3; ++corner) {
          _scratch_indices[k++] = base + static_cast<std::uint32_t>(c.indices[t * 3U + corner]);
        }
      }
      pieces.push_back(piece);
    }
    if (pieces.empty()) pieces.push_back({{static_cast<std::uint32_t>(*index_offset + k), 0}, {}});
    e.caster_surfaces.push_back(std::move(pieces));
  }

  // The stand-in boxes last, all in one range.
  if (!proxies.empty()) {
    e.has_proxy = true;
    e.proxy_key = state_key_of(*mesh.surface(0).material);
    e.proxy_range.first = static_cast<std::uint32_t>(*index_offset + k);
    for (std::size_t s = 0; s < proxies.size(); ++s) {
      const MeshArrays& b = proxies[s];
      const auto base = static_cast<std::uint32_t>(*vertex_offset + v);
      for (std::size_t i = 0; i < b.positions.size(); ++i) {
        GpuVertex& g = _scratch_vertices[v++];
        g = GpuVertex{};
        g.position[0] = b.positions[i].x;
        g.position[1] = b.positions[i].y;
        g.position[2] = b.positions[i].z;
        g.normal = pack_normal(b.normals[i]);
        for (int c = 0; c < 4; ++c) g.color[c] = to_byte(b.colors[i][c]);
        g.slot = static_cast<std::uint16_t>(slots[s]);
      }
      for (const std::int32_t index : b.indices) _scratch_indices[k++] = base + static_cast<std::uint32_t>(index);
    }
    e.proxy_range.count = static_cast<std::uint32_t>(*index_offset + k) - e.proxy_range.first;
  }

  glBindBuffer(GL_ARRAY_BUFFER, _vertex_buffer);
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(*vertex_offset * sizeof(GpuVertex)),
                  static_cast<GLsizeiptr>(vertex_count * sizeof(GpuVertex)), _scratch_vertices.data());
  // The index buffer is bound through the vertex array; bind it to the copy target instead so
  // no vertex array state is touched here.
  glBindBuffer(GL_COPY_WRITE_BUFFER, _index_buffer);
  glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(*index_offset * sizeof(std::uint32_t)),
                  static_cast<GLsizeiptr>(index_count * sizeof(std::uint32_t)), _scratch_indices.data());

  int index = -1;
  if (!_free_entries.empty()) {
    index = _free_entries.back();
    _free_entries.pop_back();
    _entries[static_cast<std::size_t>(index)] = std::move(e);
  } else {
    index = static_cast<int>(_entries.size());
    _entries.push_back(std::move(e));
  }
  return index;
}

void GlGeometry::_release(int geometry) {
  Entry& e = _entries[static_cast<std::size_t>(geometry)];
  if (--e.users > 0) return;
  _vertices.release(e.vertex_offset, e.vertex_count);
  _indices.release(e.index_offset, e.index_count);
  const auto found = _by_content.find(e.content);
  if (found != _by_content.end() && found->second == geometry) _by_content.erase(found);
  e = Entry{};
  _free_entries.push_back(geometry);
}

void GlGeometry::sweep() {
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    if (it->second.mesh.expired()) {
      if (it->second.geometry >= 0) _release(it->second.geometry);
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
}

