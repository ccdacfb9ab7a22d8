// WorldBuilder: turns a generated level into scene objects — the terrain as 50 chunk meshes
// under "Terrain", meshed in parallel, and one mesh object per prop under "Props" with a
// light under every street lamp, with the pool it lays on the road — and then stays with the level as the source of what the
// traffic needs of the world (the game hands it a TrafficWorld made from these): the prop
// objects (index-aligned with the level's props), the digger, and remesh after a landslide.
//
// Threads: the initial chunk meshing is the only work of the game that runs off the main
// thread. The calling thread makes the 50 empty meshes first (only it hands out resource
// ids); each worker then reads the finished grid and fills its chunk's own mesh, measuring
// its bounds, and the calling thread waits for all of them before it makes any node.
#pragma once

#include <memory>
#include <vector>

#include "core/game_config.h"
#include "scene/lights.h"
#include "scene/mesh_node.h"
#include "scene/node.h"
#include "voxel/chunk_mesher.h"
#include "voxel/landslide.h"

class LevelData;

class WorldBuilder {
 public:
  static constexpr int CHUNKS_X =
      (GameConfig::MAP_LENGTH + GameConfig::CHUNK_SIZE - 1) / GameConfig::CHUNK_SIZE;  // 10
  static constexpr int CHUNKS_Z =
      (GameConfig::MAP_WIDTH + GameConfig::CHUNK_SIZE - 1) / GameConfig::CHUNK_SIZE;  // 5
  static constexpr int CHUNK_COUNT = CHUNKS_X * CHUNKS_Z;  // index = cz * CHUNKS_X + cx
  static constexpr int MAX_THREADS = 8;

  // Lamp light settings: dark until the day and night cycle turns it up.
  static constexpr Color LAMP_COLOUR{1.0F, 0.82F, 0.55F};
  static constexpr double LAMP_RANGE = 11.0;
  static constexpr float LAMP_DROP = 0.3F;  // below the lamp's glowing face

  // Meshes with `threads` threads in all (the calling one included); 0 picks the default.
  explicit WorldBuilder(int threads = 0);
  WorldBuilder(const WorldBuilder&) = delete;
  WorldBuilder& operator=(const WorldBuilder&) = delete;

  // The machine's hardware threads, clamped to 1 ... MAX_THREADS.
  static int default_thread_count();
  int thread_count() const { return _threads; }
  void set_thread_count(int threads);

  // Builds the terrain and the props of the level under root. Called once per builder.
  void build(std::shared_ptr<LevelData> level, Node& root);

  // Rebuilds, on the calling thread, every chunk holding a column of the area (clamped to
  // the map). The grid's column summaries must already be current.
  void remesh(const BlockRect& area);

  std::vector<PointLight*> lamp_lights;  // one per street lamp, in prop order
  // The pool of light on the ground under each lamp, index-aligned with lamp_lights: a child
  // of its light, so it shows exactly while the lamp is lit.
  std::vector<MeshNode*> lamp_pools;
  std::vector<MeshNode*> prop_nodes;     // entry i shows props[i] of the level
  MeshNode* digger = nullptr;            // the DIGGER prop's object

  Node* terrain_root() const { return _terrain; }
  // The chunk's object, or nullptr while the chunk has never had a surface.
  MeshNode* chunk_node(int index) const;
  const std::shared_ptr<LevelData>& level() const { return _level; }

 private:
  // ---- internals -----------------------------------------------------------------------
  // The task body of the parallel meshing: meshes one chunk into the chunk's own mesh (its
  // bounds are measured there too). The meshes are made beforehand on the calling thread,
  // which alone may hand out resource ids.
  void _mesh_chunk(int index);
  // Moves the chunk's non-empty surfaces into the mesh, in the order opaque, plants, water.
  // Touches nothing but the mesh, so several threads may fill meshes of their own at once.
  static void _fill_chunk_mesh(Mesh& mesh, ChunkMesher::ChunkData data);
  // Gives the mesh to the chunk's object (made now if the chunk has none yet and the mesh
  // has a surface).
  void _set_chunk_mesh(int index, std::shared_ptr<Mesh> mesh);
  // Moves the surface's arrays into the mesh as one surface with the material.
  static void _add_surface(Mesh& mesh, ChunkMesher::Surface&& surface,
                           std::shared_ptr<Material> material);
  void _build_props(Node& root);

  void _mesh_all_chunks();

  std::shared_ptr<LevelData> _level;
  int _threads = 1;
  std::vector<std::shared_ptr<Mesh>> _results;  // one mesh per chunk while building
  Node* _terrain = nullptr;
  std::vector<MeshNode*> _chunks;  // one slot per chunk index
};
