/*
 * Turns a level into scene nodes and later replaces the terrain meshes that a change touches.
 * build fills one mesh per chunk on the worker pool, waits, then attaches the meshes and makes the
 * props on the calling thread. remesh goes through the same filling and attaching steps without
 * the pool, and needs build to have run first. Both find a chunk's node through its slot in
 * _chunks.
 */
#include "world/world_builder.h"

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "level/level_data.h"
#include "voxel/model_library.h"
#include "voxel/shared_materials.h"
#include "core/worker_pool.h"
#include "world/lamp_pool.h"

namespace {

std::shared_ptr<Mesh> prop_mesh(PropKind kind) {
  switch (kind) {
    case PropKind::CONE: return ModelLibrary::cone_mesh();
    case PropKind::BARRIER: return ModelLibrary::barrier_mesh();
    case PropKind::SIGN: return ModelLibrary::sign_mesh();
    case PropKind::DIGGER: return ModelLibrary::digger_mesh();
    case PropKind::WORKER: return ModelLibrary::worker_mesh();
    case PropKind::STREET_LAMP: return ModelLibrary::street_lamp_mesh();
  }
  // Reached only by a value outside the listed kinds; it shows as a cone.
  return ModelLibrary::cone_mesh();
}

}  // namespace

WorldBuilder::WorldBuilder(int threads) { set_thread_count(threads); }

int WorldBuilder::default_thread_count() {
  const auto hardware = static_cast<int>(std::thread::hardware_concurrency());  // 0 if unknown
  return std::clamp(hardware, 1, MAX_THREADS);
}

void WorldBuilder::set_thread_count(int threads) {
  // Zero or less picks the default. A larger request is capped by the number of chunks, not by
  // MAX_THREADS, since a thread beyond one per chunk would have no task.
  _threads = threads <= 0 ? default_thread_count() : std::min(threads, CHUNK_COUNT);
}

MeshNode* WorldBuilder::chunk_node(int index) const {
  // Before build the list is empty, so every index gives nullptr.
  if (index < 0 || static_cast<std::size_t>(index) >= _chunks.size()) return nullptr;
  return _chunks[static_cast<std::size_t>(index)];
}

void WorldBuilder::build(std::shared_ptr<LevelData> level, Node& root) {
  _level = std::move(level);
  _results.clear();
  _results.reserve(CHUNK_COUNT);
  // A separate mesh for each slot lets the tasks write without a lock; the vector must not change
  // size while they run.
  for (int i = 0; i < CHUNK_COUNT; ++i) _results.push_back(std::make_shared<Mesh>());
  _mesh_all_chunks();

  _terrain = root.make_child<Node>("Terrain");
  // All slots must exist before the loop, because _set_chunk_mesh indexes straight into them.
  _chunks.assign(CHUNK_COUNT, nullptr);
  for (int i = 0; i < CHUNK_COUNT; ++i) {
    _set_chunk_mesh(i, std::move(_results[static_cast<std::size_t>(i)]));
  }
  _results.clear();
  _results.shrink_to_fit();  // the arrays live on in the meshes; the slots go

  _build_props(root);
}

void WorldBuilder::_mesh_all_chunks() {
  // One group of 50 tasks; run returns when every task has stored its slot.
  WorkerPool::shared(_threads).run(CHUNK_COUNT, [this](int i) { _mesh_chunk(i); });
}

void WorldBuilder::_mesh_chunk(int index) {
  // Undoes index = cz * CHUNKS_X + cx: with 10 chunks along x, index 23 is cx 3, cz 2.
  _fill_chunk_mesh(*_results[static_cast<std::size_t>(index)],
                   ChunkMesher::build(_level->grid, index % CHUNKS_X, index / CHUNKS_X,
                                      GameConfig::CHUNK_SIZE));
}

void WorldBuilder::_add_surface(Mesh& mesh, ChunkMesher::Surface&& surface,
                                std::shared_ptr<Material> material) {
  mesh.add_surface(std::move(surface).to_arrays(), std::move(material));
}

// Empty surfaces are left out, so a chunk with nothing to draw ends with a surface count of 0,
// which _set_chunk_mesh tests.
void WorldBuilder::_fill_chunk_mesh(Mesh& mesh, ChunkMesher::ChunkData data) {
  if (!data.opaque.is_empty()) _add_surface(mesh, std::move(data.opaque), SharedMaterials::terrain());
  if (!data.plants.is_empty()) _add_surface(mesh, std::move(data.plants), SharedMaterials::plants());
  if (!data.water.is_empty()) _add_surface(mesh, std::move(data.water), SharedMaterials::water());
}

void WorldBuilder::_set_chunk_mesh(int index, std::shared_ptr<Mesh> mesh) {
  // A reference to the slot, so a node made below is also recorded for later calls.
  MeshNode*& node = _chunks[static_cast<std::size_t>(index)];
  if (node == nullptr) {
    if (mesh->surface_count() == 0) return;  // an empty chunk gets no object
    node = _terrain->make_child<MeshNode>("Chunk_" + std::to_string(index));
  }
  // A chunk that has an object keeps it, even when it now shows nothing.
  node->mesh = std::move(mesh);
}

void WorldBuilder::remesh(const BlockRect& area) {
  if (!_level || _terrain == nullptr || !area.has_area()) return;
  constexpr int cs = GameConfig::CHUNK_SIZE;
  // Division cuts toward zero, so an area reaching past the map's low edge starts at chunk 0.
  const int cx0 = std::clamp(area.x / cs, 0, CHUNKS_X - 1);
  // The last column is inclusive. If cs were 16, x 10 with size 6 would end at column 15, still
  // chunk 0; without the -1 it would also rebuild chunk 1. An area wholly off the map clamps to
  // the nearest edge chunk.
  const int cx1 = std::clamp((area.x + area.size_x - 1) / cs, 0, CHUNKS_X - 1);
  const int cz0 = std::clamp(area.z / cs, 0, CHUNKS_Z - 1);
  const int cz1 = std::clamp((area.z + area.size_z - 1) / cs, 0, CHUNKS_Z - 1);
  for (int cz = cz0; cz <= cz1; ++cz) {
    for (int cx = cx0; cx <= cx1; ++cx) {
      auto mesh = std::make_shared<Mesh>();
      _fill_chunk_mesh(*mesh, ChunkMesher::build(_level->grid, cx, cz, cs));
      _set_chunk_mesh(cz * CHUNKS_X + cx, std::move(mesh));
    }
  }
}

void WorldBuilder::_build_props(Node& root) {
  Node* props_root = root.make_child<Node>("Props");
  lamp_lights.clear();
  lamp_pools.clear();
  prop_nodes.clear();
  digger = nullptr;
  prop_nodes.reserve(_level->props.size());
  for (const Prop& prop : _level->props) {
    auto* node = props_root->make_child<MeshNode>(prop_mesh(prop.kind));
    node->set_position(prop.position);
    node->set_yaw(prop.yaw);
    // Every kind is pushed, lamps and digger included, which keeps entry i matched to props[i].
    prop_nodes.push_back(node);
    // With several diggers in the level, the last one is kept.
    if (prop.kind == PropKind::DIGGER) digger = node;
    if (prop.kind == PropKind::STREET_LAMP) {
      auto* light = node->make_child<PointLight>();
      light->set_position(ModelLibrary::STREET_LAMP_HEAD - glm::vec3(0.0F, LAMP_DROP, 0.0F));
      light->color = LAMP_COLOUR;
      light->range = LAMP_RANGE;
      light->energy = 0.0;
      light->shadow_enabled = false;
      lamp_lights.push_back(light);
      auto* pool = light->make_child<MeshNode>(LampPool::mesh(), "LampPool");
      // The pool hangs from the light, so the light's own offset is taken off to land in the
      // lamp's frame. For a light at height 5, the local height is 0.04 - 5 = -4.96, which adds
      // back to 0.04. The light's position must be set before this line.
      pool->set_position(LampPool::position_under_lamp() - light->position());
      pool->cast_shadow = false;
      lamp_pools.push_back(pool);
    }
  }
}
