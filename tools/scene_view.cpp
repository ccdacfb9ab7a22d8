// hobrane-scene-view: a developer's window on the renderer. It shows a small test diorama
// built here (terrain, water, plants, models, lamps, light pools, labels, a state disc,
// smoke, mist), or a generated level with its traffic, at a chosen hour, and can save a
// screenshot after a number of frames. It is also what the on-screen integration tests run.
//
//   hobrane-scene-view [--level=SEED] [--hour=H] [--frames=N] [--screenshot=OUT.png]
//                      [--size=WxH] [--cam=X,Z,DIST] [--warmup=SECONDS] [--fixed-dt]
//                      [--run-clock] [--no-director] [--wrecks=N] [--window-test] [--no-vsync]
//                      [--ui-demo]
//
// Keys: W A S D or arrows pan, Q E zoom, 1 … 9 jump to hours 3, 6 … 24, Escape quits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "core/game_config.h"
#include "gui/containers.h"
#include "gui/layer.h"
#include "gui/line_edit.h"
#include "gui/style_box.h"
#include "gui/theme.h"
#include "gui/widgets.h"
#include "level/level_generator.h"
#include "platform/sdl_platform.h"
#include "render/gl_create.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "scene/particle_emitter.h"
#include "scene/scene_tree.h"
#include "scene/sprite.h"
#include "scene/text_label.h"
#include "traffic/auto_director.h"
#include "traffic/simulation.h"
#include "traffic/traffic_manager.h"
#include "voxel/chunk_mesher.h"
#include "voxel/model_library.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "voxel/voxel_grid.h"
#include "scene/environment.h"
#include "world/day_night_cycle.h"
#include "world/world_builder.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Filled by parse() and then read by main. The last two fields take their defaults from
// RenderSettings, so leaving out their options keeps the renderer's own values.
struct Options {
  // Stays empty without --level, which is what selects the diorama. A plain number could not do
  // this, since 0 is also a seed.
  std::optional<long long> level;
  double hour = 11.0;
  int frames = 0;  // 0: until the window is closed
  std::string screenshot;
  glm::ivec2 size{1280, 720};
  std::optional<glm::vec3> cam;  // x, z, distance
  double warmup = 0.0;           // simulated seconds before the first frame
  bool fixed_dt = false;         // every frame advances 1/60 s, whatever the clock says
  bool window_test = false;      // resize to 1 × 1 and back, minimise and restore while drawing
  bool run_clock = false;        // let the day go on (otherwise the hour holds still)
  bool director = true;          // the automatic director switches the lights (and hides TAP)
  int wrecks = 0;                // cars of each lane crashed after the warm-up, front first
  bool vsync = true;
  bool ui_demo = false;          // a hand-built overlay panel over the view
  int shadow_map = RenderSettings{}.shadow_map_size;
  int geometry_capacity = RenderSettings{}.initial_vertex_capacity;
};

// On a match, *value points into arg itself just past the prefix, so nothing is copied and the
// rest may be an empty string. On a mismatch *value is left as it was.
bool starts_with(const char* arg, const char* prefix, const char** value) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(arg, prefix, n) != 0) return false;
  *value = arg + n;
  return true;
}

void print_help() {
  std::puts(
      "hobrane-scene-view: the renderer on a test diorama or a generated level\n"
      "  --level=SEED        a generated level with its traffic (default: the test diorama)\n"
      "  --hour=H            time of day, 0 to 24 (default 11)\n"
      "  --frames=N          quit after N frames (default: run until closed)\n"
      "  --screenshot=PATH   save the last frame as PNG (with --frames)\n"
      "  --size=WxH          window size in logical pixels (default 1280x720)\n"
      "  --cam=X,Z,DIST      look at (X, 13, Z) from DIST metres\n"
      "  --warmup=SECONDS    run the scene this long before the first frame\n"
      "  --fixed-dt          advance every frame by 1/60 s\n"
      "  --run-clock         let the day go on (the hour holds still otherwise)\n"
      "  --no-director       leave the lights red, with their TAP hints\n"
      "  --wrecks=N          after the warm-up, crash the front N cars of each lane (TOW? labels)\n"
      "  --window-test       resize to 1x1 and back, minimise and restore while drawing\n"
      "  --shadow-map=N      texels along each side of each shadow cascade\n"
      "  --geometry-capacity=N  vertices the geometry buffer holds before it first grows\n"
      "  --no-vsync          do not wait for the display\n"
      "  --ui-demo           show a small overlay panel (label, button, text field, colour box)");
}

// Options are applied in the order given, so a repeated one overwrites the earlier value. False
// means an unknown option or a malformed --size or --cam, and main then exits with 2. Numbers go
// through atoi, atof and atoll, where text that holds no number reads as 0.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = nullptr;
    if (std::strcmp(a, "--help") == 0) {
      print_help();
      std::exit(0);
    } else if (starts_with(a, "--level=", &v)) {
      o.level = std::atoll(v);
    } else if (starts_with(a, "--hour=", &v)) {
      o.hour = std::atof(v);
    } else if (starts_with(a, "--frames=", &v)) {
      // A negative count becomes 0, which means no limit.
      o.frames = std::max(0, std::atoi(v));
    } else if (starts_with(a, "--screenshot=", &v)) {
      o.screenshot = v;
    } else if (starts_with(a, "--size=", &v)) {
      int w = 0;
      int h = 0;
      // sscanf returns how many numbers it read, so "800x" yields 1 and is refused, as are sizes
      // below 1.
      if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 1 || h < 1) return false;
      o.size = {w, h};
    } else if (starts_with(a, "--cam=", &v)) {
      float x = 0;
      float z = 0;
      float d = 0;
      if (std::sscanf(v, "%f,%f,%f", &x, &z, &d) != 3) return false;
      // The vector is not a point in the world: its y holds the world z and its z holds the
      // distance. place_camera() and the key handling in main rely on this packing.
      o.cam = glm::vec3(x, z, d);
    } else if (starts_with(a, "--warmup=", &v)) {
      o.warmup = std::max(0.0, std::atof(v));
    } else if (std::strcmp(a, "--fixed-dt") == 0) {
      o.fixed_dt = true;
    } else if (std::strcmp(a, "--no-director") == 0) {
      o.director = false;
    } else if (starts_with(a, "--wrecks=", &v)) {
      o.wrecks = std::max(0, std::atoi(v));
    } else if (std::strcmp(a, "--run-clock") == 0) {
      o.run_clock = true;
    } else if (std::strcmp(a, "--window-test") == 0) {
      o.window_test = true;
    } else if (starts_with(a, "--geometry-capacity=", &v)) {
      o.geometry_capacity = std::max(1, std::atoi(v));
    } else if (starts_with(a, "--shadow-map=", &v)) {
      o.shadow_map = std::max(16, std::atoi(v));
    } else if (std::strcmp(a, "--no-vsync") == 0) {
      o.vsync = false;
    } else if (std::strcmp(a, "--ui-demo") == 0) {
      o.ui_demo = true;
    } else {
      std::fprintf(stderr, "scene-view: unknown option %s (see --help)\n", a);
      return false;
    }
  }
  return true;
}

// Places a camera the way the game's camera rig does: 55° down onto a pivot on the drive
// surface, field of view 40°, near 0.3 m, far 600 m.
void place_camera(Camera& cam, const glm::vec3& pivot_xz_dist) {
  const double p = 55.0 * PI / 180.0;
  const glm::vec3 pivot(pivot_xz_dist.x, static_cast<float>(GameConfig::DRIVE_SURFACE_Y), pivot_xz_dist.y);
  // The clamp works on a local copy, so the caller's distance is unchanged.
  const float d = std::clamp(pivot_xz_dist.z, 10.0F, 120.0F);
  cam.fov = 40.0;
  cam.near_clip = 0.3;
  cam.far_clip = 600.0;
  // The camera stands above the pivot on its +z side. At d = 52 it is about 42.6 m up (sin 55° =
  // 0.819) and 29.8 m back (cos 55° = 0.574), so "up" on the screen is towards smaller z.
  cam.set_position(pivot + glm::vec3(0.0F, static_cast<float>(std::sin(p)), static_cast<float>(std::cos(p))) * d);
  cam.look_at(pivot);
}

// --- the test diorama -----------------------------------------------------------------

std::shared_ptr<Texture> state_disc_texture() {
  auto image = std::make_shared<Image>(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Distance of the pixel's centre from the image's centre, where 1 is half the image's width.
      // The middle of an edge comes to about 0.98, while a corner comes to about 1.39 and so stays
      // transparent.
      const double r = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0) / 32.0;
      Color c = Colors::TRANSPARENT;
      if (r <= 0.55) {
        c = Colors::WHITE;
      } else if (r <= 0.7) {
        // A ramp from white to dark grey forms the rim; r = 0.625 lies halfway. The next branch
        // fades the same grey out to nothing at r = 1, which softens the outer edge.
        c = lerp(Colors::WHITE, Color(0.1F, 0.1F, 0.1F), (r - 0.55) / 0.15);
      } else if (r <= 1.0) {
        c = lerp(Color(0.1F, 0.1F, 0.1F), Colors::TRANSPARENT, (r - 0.7) / 0.3);
      }
      image->set_pixel(x, y, c);
    }
  }
  return std::make_shared<Texture>(image);
}

// The lamps are borrowed: the scene tree owns the nodes, and main passes these pointers on to the
// day and night cycle. The grid is owned here and has to last beyond the building, because main
// gives it to the mist as its ground.
struct TestScene {
  std::vector<PointLight*> lamps;
  std::unique_ptr<VoxelGrid> grid;
};

// Works in a fixed order: ground blocks, trees placed on that ground, chunk meshes made from the
// finished grid, then the nodes that stand on it. A block set after the meshing loop would be in
// the grid but not on the screen.
TestScene build_test_scene(Node& root) {
  TestScene scene;
  // Terrain: a 48 × 32 patch of the map round (80, 36): grass on dirt at the drive surface, a
  // road with its centre line and kerbs, a pond, a hill with stone, trees and tall grass.
  scene.grid = std::make_unique<VoxelGrid>(GameConfig::MAP_LENGTH, GameConfig::MAP_HEIGHT, GameConfig::MAP_WIDTH);
  VoxelGrid& grid = *scene.grid;
  for (int x = 56; x < 104; ++x) {
    for (int z = 20; z < 52; ++z) {
      // The top block of flat ground is y = 12, so its upper face is at 13, the height at which
      // the props below are placed.
      int top = 12;
      // A cone centred on (94, 24) and 6 blocks high, steeper along z. It runs out about 8.6
      // blocks away in x and 6.6 in z, so it ends before the kerb at z = 32.
      const double hill = 6.0 - std::hypot(x - 94.0, (z - 24.0) * 1.3) * 0.7;
      if (hill > 0.0) top += static_cast<int>(hill);
      // The upper three layers are dirt and the rest stone; the next line then replaces the
      // topmost block. With top = 12 that leaves stone at 0 to 9, dirt at 10 and 11, and grass at
      // 12. Hill columns higher than 15 get a bare stone top.
      for (int y = 0; y <= top; ++y) grid.set_block(x, y, z, y < top - 2 ? Blocks::STONE : Blocks::DIRT);
      grid.set_block(x, top, z, top > 15 ? Blocks::STONE : Blocks::GRASS);
      // Integer division makes dashes three blocks long: x = 60 to 62 gives 20, which is even and
      // painted, and 63 to 65 gives 21, a gap.
      if (z >= 33 && z <= 39) grid.set_block(x, 12, z, (z == 36 && (x / 3) % 2 == 0) ? Blocks::ASPHALT_LINE : Blocks::ASPHALT);
      if (z == 32 || z == 40) grid.set_block(x, 12, z, Blocks::KERB);
      // An ellipse, 6 blocks from centre to edge in x and about 4.3 in z, so it stops short of the
      // kerb at z = 40. The water's top block is y = 10, two below the grass, and the two cells
      // above it are cleared to air.
      const double pond = std::hypot(x - 66.0, (z - 45.0) * 1.4);
      if (pond < 6.0) {
        for (int y = 9; y <= 12; ++y) grid.set_block(x, y, z, y <= 10 ? Blocks::WATER : Blocks::AIR);
        grid.set_block(x, 8, z, Blocks::SAND);
      }
      // Scatters plants without a random generator, so the diorama comes out the same on each run.
      // Within a row the remainder is 0 at every eleventh x: for z = 20 that is 65, 76, 87 and 98,
      // of which 98 is refused for being on the hill. The other tests keep plants off the road,
      // its verges and the pond's rim.
      if ((z < 31 || z > 41) && pond > 7.5 && hill <= 0.0 && ((x * 7 + z * 13) % 11 == 0)) {
        // Picks one of four consecutive block values starting at TALL_GRASS, so the order of that
        // enum decides what grows here.
        grid.set_block(x, 13, z, static_cast<Blocks::Block>(Blocks::TALL_GRASS + (x + z) % 4));
      }
    }
  }
  // The ground is complete at this point and the trees below ask for its top. The call is repeated
  // after the trees, whose blocks change the columns again before meshing.
  grid.recalc_columns();
  const int trees[][2] = {{60, 24}, {70, 27}, {84, 46}, {98, 44}, {88, 28}};
  for (const auto& t : trees) {
    const int x = t[0];
    const int z = t[1];
    const int base = grid.top(x, z) + 1;
    for (int y = base; y < base + 5; ++y) grid.set_block(x, y, z, Blocks::OAK_LOG);
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dz = -2; dz <= 2; ++dz) {
        for (int dy = 3; dy <= 6; ++dy) {
          // Shapes the crown. For dy = 3 to 5 the limit of 3 cuts the four corners off a 5 × 5
          // square; at dy = 6 the extra 2 leaves a plus of five blocks.
          if (std::abs(dx) + std::abs(dz) + std::max(0, dy - 5) * 2 > 3) continue;
          // The trunk fills dy = 0 to 4, so it overlaps the two lowest leaf layers. Testing for
          // air keeps its logs.
          if (grid.get_block(x + dx, base + dy, z + dz) == Blocks::AIR) grid.set_block(x + dx, base + dy, z + dz, Blocks::OAK_LEAVES);
        }
      }
    }
  }
  grid.recalc_columns();
  Node* terrain = root.make_child<Node>("Terrain");
  // These chunk numbers are chosen by hand to cover the patch at x = 56 to 103 and z = 20 to 51.
  // Moving the patch or changing CHUNK_SIZE means choosing them again, or part of the ground gets
  // no mesh.
  for (int cz = 1; cz <= 3; ++cz) {
    for (int cx = 3; cx <= 6; ++cx) {
      ChunkMesher::ChunkData data = ChunkMesher::build(grid, cx, cz, GameConfig::CHUNK_SIZE);
      auto mesh = std::make_shared<Mesh>();
      // Each kind of geometry becomes a surface with its own material, and empty ones are left
      // out. The move hands over the arrays, so is_empty() has to be asked first.
      if (!data.opaque.is_empty()) mesh->add_surface(std::move(data.opaque).to_arrays(), SharedMaterials::terrain());
      if (!data.plants.is_empty()) mesh->add_surface(std::move(data.plants).to_arrays(), SharedMaterials::plants());
      if (!data.water.is_empty()) mesh->add_surface(std::move(data.water).to_arrays(), SharedMaterials::water());
      if (mesh->surface_count() > 0) terrain->make_child<MeshNode>(mesh, "Chunk");
    }
  }

  // Models: cones along the works, a barrier, the digger, a worker, two lamps, cars.
  Node* props = root.make_child<Node>("Props");
  for (int i = 0; i < 8; ++i) {
    props->make_child<MeshNode>(ModelLibrary::cone_mesh())->set_position({70.0F + 2.5F * i, 13.0F, 34.5F});
  }
  auto* barrier = props->make_child<MeshNode>(ModelLibrary::barrier_mesh());
  barrier->set_position({68.0F, 13.0F, 35.0F});
  barrier->set_yaw(PI / 2.0);
  props->make_child<MeshNode>(ModelLibrary::digger_mesh())->set_position({80.0F, 13.0F, 29.0F});
  props->make_child<MeshNode>(ModelLibrary::worker_mesh())->set_position({76.0F, 13.0F, 30.0F});
  for (const float x : {62.0F, 96.0F}) {
    auto* lamp = props->make_child<MeshNode>(ModelLibrary::street_lamp_mesh());
    lamp->set_position({x, 13.0F, 41.5F});
    lamp->set_yaw(PI / 2.0);
    // As a child of the lamp, the light turns with it, so the sideways offset to the lamp's head
    // is given in the lamp's own axes.
    auto* light = lamp->make_child<PointLight>();
    light->set_position({0.4375F, 4.8F, 0.0F});
    light->color = Color(1.0F, 0.82F, 0.55F);
    light->range = 11.0;
    scene.lamps.push_back(light);
  }
  // 3.4 m across, 7 m along; turned so its v = 1 edge, the bright one, faces the car.
  auto pool = MeshBuilders::flat_quad({3.4F, 7.0F}, SharedMaterials::light_pool());
  for (int i = 0; i < 3; ++i) {
    auto* car = props->make_child<MeshNode>(ModelLibrary::vehicle_mesh(i % 3, 2 + 3 * i));
    car->set_position({86.0F - 6.5F * static_cast<float>(i), 13.0F, 37.5F});
    car->set_yaw(PI);
    // The headlight pool: its bright edge (v = 1) at the car's nose, reaching 7 m ahead.
    auto* lit = car->make_child<MeshNode>(pool);
    // The quad is placed by its centre: 2.2 m to the nose plus half of its 7 m length, so it
    // covers 2.2 to 9.2 m ahead. The 3 cm lift keeps it from lying in the same plane as the road,
    // where the two would flicker.
    lit->set_position({2.2F + 3.5F, 0.03F, 0.0F});
    lit->set_yaw(-PI / 2.0);
    lit->cast_shadow = false;
  }

  // Overlays: a state disc over a light, its TAP hint, a honking car and a tow prompt.
  auto* light = props->make_child<MeshNode>(ModelLibrary::traffic_light_mesh());
  light->set_position({66.0F, 13.0F, 39.5F});
  auto* disc = light->make_child<Sprite>("Indicator");
  disc->texture = state_disc_texture();
  disc->tint = Color(0.2F, 1.0F, 0.3F);
  disc->pixel_size = 0.0007;
  disc->fixed_size = true;
  disc->always_on_top = true;
  disc->set_position({0.0F, 7.2F, 0.0F});
  auto* hint = light->make_child<TextLabel>("Hint");
  hint->text = "TAP";
  hint->font_size = 48;
  hint->outline_size = 12;
  hint->pixel_size = 0.0012;
  hint->fixed_size = true;
  hint->always_on_top = true;
  hint->set_position({0.0F, 8.3F, 0.0F});
  auto* honk = root.make_child<TextLabel>("Honk");
  honk->text = "HONK!";
  honk->tint = Color(1.0F, 0.85F, 0.2F);
  honk->font_size = 40;
  honk->outline_size = 10;
  honk->pixel_size = 0.0009;
  honk->fixed_size = true;
  honk->always_on_top = true;
  // Above the third car, which the loop put at x = 86 - 2 × 6.5 = 73.
  honk->set_position({73.0F, 16.5F, 37.5F});
  auto* tow = root.make_child<TextLabel>("Tow");
  tow->text = "TOW?";
  tow->tint = Color(0.98F, 0.78F, 0.1F);
  tow->font_size = 40;
  tow->outline_size = 12;
  tow->pixel_size = 0.0011;
  tow->fixed_size = true;
  tow->always_on_top = true;
  // The label is anchored at the same point as the smoke emitter below; the offset shifts the text
  // away from that anchor.
  tow->text_offset = {0.0F, 46.0F};
  tow->set_position({92.0F, 14.0F, 44.0F});

  // Smoke: small lit cubes rising and fading from dark grey to pale.
  auto* smoke = root.make_child<ParticleEmitter>("Smoke");
  smoke->set_position({92.0F, 14.0F, 44.0F});
  smoke->mesh = MeshBuilders::box({0.3F, 0.3F, 0.3F}, SharedMaterials::smoke());
  smoke->amount = 24;
  smoke->lifetime = 2.0;
  smoke->direction = {0.0F, 1.0F, 0.0F};
  smoke->spread = 20.0;
  // The pull is upwards, so the smoke gains speed as it rises. Over its 2 s a cube sent straight
  // up at 0.6 m/s climbs 1.2 + 1.2 = 2.4 m, and one at 1.2 m/s climbs 3.6 m.
  smoke->gravity = {0.0F, 0.6F, 0.0F};
  smoke->initial_velocity_min = 0.6;
  smoke->initial_velocity_max = 1.2;
  smoke->scale_min = 0.6;
  smoke->scale_max = 1.6;
  smoke->color_start = Color(0.25F, 0.25F, 0.25F);
  smoke->color_end = Color(0.75F, 0.75F, 0.75F);

  return scene;
}

// --- a generated level ------------------------------------------------------------------

struct LevelScene {
  // Members are destroyed in reverse order: the simulation goes first, before the director it was
  // given a pointer to, then the world and the level. Keep the simulation last when adding fields.
  std::shared_ptr<LevelData> level;
  std::unique_ptr<WorldBuilder> world;
  // Owned by the scene tree. It stays null for the diorama, which main checks before wrecking
  // cars.
  TrafficManager* traffic = nullptr;
  std::unique_ptr<AutoDirector> director;
  std::unique_ptr<Simulation> simulation;
};

// The traffic's fixed steps for each frame's time, the director deciding in each, as in the game.
class SimulationNode : public Node {
 public:
  explicit SimulationNode(LevelScene* s) : Node("Simulation"), _scene(s) {}
  // This node joins the tree before there is any traffic. build_level() creates the simulation
  // last, so once that pointer is set, traffic is set too and the second test can follow it.
  void update(double dt) override {
    if (_scene->simulation && _scene->traffic->running) _scene->simulation->advance(dt);
  }

 private:
  LevelScene* _scene;
};

// Fills out in place instead of returning a value, because SimulationNode keeps its address. The
// caller's object must therefore stay where it is for as long as the tree runs frames.
void build_level(Node& root, long long seed, bool director, LevelScene& out) {
  out.level = LevelGenerator::generate(seed);
  out.world = std::make_unique<WorldBuilder>();
  Node* level_root = root.make_child<Node>("Level");
  level_root->make_child<SimulationNode>(&out);
  // Has to come before the traffic's setup, which takes the digger and the prop nodes this call
  // makes.
  out.world->build(out.level, *level_root);
  out.traffic = level_root->make_child<TrafficManager>("Traffic");
  // The callback lets the traffic have an area of the world meshed again. It holds a plain pointer
  // to the world, so out.world must outlive any use of it.
  out.traffic->setup(out.level, {out.world->digger, out.world->prop_nodes,
                                  [w = out.world.get()](const BlockRect& area) { w->remesh(area); }});
  if (director) out.director = std::make_unique<AutoDirector>(*out.traffic);
  // Without a director get() yields null, and the simulation runs with nobody switching the
  // lights.
  out.simulation = std::make_unique<Simulation>(*out.traffic, out.director.get());
}


// --- the overlay demo -------------------------------------------------------------------

StyleBoxRef style_box(const Color& bg, const Color& border, const glm::vec4& widths, float radius,
                      const glm::vec4& margins) {
  auto s = std::make_shared<StyleBox>();
  s->bg = bg;
  s->border_color = border;
  // The fourth component is the bottom edge: the button below passes 5 there and 1 for the others
  // to get its heavier base.
  s->border_width = widths;
  s->set_corner_radius_all(radius);
  s->content_margin = margins;
  return s;
}

// A panel of the toolkit's widgets, to look at how the renderer draws overlays before the
// game's own exist: outlined text, a button whose border is heavier at the bottom, a text
// field showing its placeholder, one clipping its text, a colour box, and characters baked
// after start-up.
void build_ui_demo(Node& root) {
  auto* layer = root.make_child<Layer>("UiDemo", 10);
  auto theme = std::make_shared<Theme>();
  theme->default_font_size = 20;
  theme->set_style("PanelContainer", "panel",
                   style_box({0.08F, 0.09F, 0.11F, 0.88F}, {0.98F, 0.78F, 0.1F, 1.0F}, glm::vec4(2.0F), 14.0F,
                             glm::vec4(18.0F)));
  theme->set_style("Button", "normal",
                   style_box({0.95F, 0.55F, 0.08F, 1.0F}, {0.55F, 0.28F, 0.02F, 1.0F}, {1.0F, 1.0F, 1.0F, 5.0F},
                             10.0F, {16.0F, 8.0F, 16.0F, 10.0F}));
  theme->set_color("Button", "font_color", Color(0.1F, 0.06F, 0.02F));
  theme->set_style("LineEdit", "normal",
                   style_box({0.02F, 0.02F, 0.03F, 1.0F}, {0.45F, 0.47F, 0.52F, 1.0F}, glm::vec4(1.0F), 6.0F,
                             {10.0F, 6.0F, 10.0F, 6.0F}));
  // Set on the layer, so the widgets below it share these styles without being given them one by
  // one.
  layer->set_theme(theme);

  auto* panel = layer->make_child<PanelContainer>("Panel");
  panel->set_anchors({0.5F, 0.5F, 0.5F, 0.5F});
  panel->set_offsets({-190.0F, 0.0F, 190.0F, 0.0F});  // as tall as its rows need
  // The anchors meet at the middle of the view and the offsets make the panel 380 wide but 0 high.
  // Growing both ways spreads the height its rows need evenly up and down, which keeps it centred.
  panel->set_grow(Grow::BOTH, Grow::BOTH);
  auto* box = panel->make_child<VBoxContainer>("Rows");
  box->set_separation(12.0F);
  auto* title = box->make_child<Label>("Title", "Paused  \u00b7  seed 12345");
  title->set_font_size(30);
  title->set_color(Color(1.0F, 0.92F, 0.55F));
  title->set_outline(8, Color(0.0F, 0.0F, 0.0F));
  title->set_text_align(TextAlign::CENTER, TextAlign::CENTER);
  auto* names = box->make_child<Label>("Names", "\u00c5ngstr\u00f6m \u0141\u00f3d\u017a \u03a9\u03bc\u03ad\u03b3\u03b1 \u0416\u0443\u043a");
  names->set_text_align(TextAlign::CENTER, TextAlign::CENTER);
  box->make_child<Button>("Resume", "Resume");
  auto* seed = box->make_child<LineEdit>("Seed");
  seed->set_placeholder("Type a seed");
  // Longer than the field, so it scrolls to its end and is clipped at the left.
  auto* long_seed = box->make_child<LineEdit>("LongSeed");
  long_seed->set_text("seed 9876543210 9876543210 9876543210 end");
  auto* swatch = box->make_child<ColorRect>("Swatch", Color(0.2F, 0.75F, 0.35F));
  // A plain colour has no content to give it a height, so one is set here; the width is left to
  // the container.
  swatch->set_min_size({0.0F, 24.0F});
}

}  // namespace

// Sets up window, renderer and materials, builds one of the two scenes, runs the warm-up and then
// loops until closed or out of frames. Returns 2 for bad options, and 1 if the window or renderer
// cannot be made or the screenshot cannot be saved. Frames that fail to draw are reported but do
// not change the result.
int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 2;

  SdlPlatform::Options window;
  window.size = options.size;
  window.vsync = options.vsync;
  std::string error;
  std::unique_ptr<SdlPlatform> platform = SdlPlatform::create(window, &error);
  if (!platform) {
    std::fprintf(stderr, "scene-view: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "scene-view: OpenGL %s on %s\n", platform->gl_version().c_str(), platform->gl_renderer().c_str());
  RenderSettings settings;
  settings.shadow_map_size = options.shadow_map;
  settings.initial_vertex_capacity = options.geometry_capacity;
  // Created after the platform, whose OpenGL context it needs, and as a later local it is
  // destroyed before it.
  std::unique_ptr<Renderer> renderer = create_gl_renderer(settings, &error);
  if (!renderer) {
    std::fprintf(stderr, "scene-view: %s\n", error.c_str());
    return 1;
  }

  // Must run before either scene is built, since the builders fetch their materials from
  // SharedMaterials.
  SharedMaterials::init(TextureAtlas::build());
  SceneTree tree;
  // The game's own day and night cycle: sun, moon, sky, fog, mist, lamps, glowing materials.
  auto* cycle = tree.root().make_child<DayNightCycle>();
  // Wraps any number into 0 up to, but not including, 24. The second fmod handles negatives and
  // the exact end: -1 becomes 23, and 24 becomes 0.
  double hour = std::fmod(std::fmod(options.hour, 24.0) + 24.0, 24.0);

  auto* camera = tree.root().make_child<Camera>("Camera");
  camera->make_current();
  glm::vec3 cam(80.0F, 36.0F, 52.0F);

  TestScene test;
  LevelScene level;
  if (options.level) {
    build_level(tree.root(), *options.level, options.director, level);
    // Looks at the middle of the works along x, then asks the road for its centre there, as the
    // road's z depends on x.
    const double works_x = 0.5 * (level.level->zone_start_x + level.level->zone_end_x);
    cam = glm::vec3(static_cast<float>(works_x), static_cast<float>(level.level->road.center_z(works_x)), 52.0F);
    cycle->set_lamp_lights(level.world->lamp_lights);
    cycle->mist().set_ground(level.level->grid);
  } else {
    test = build_test_scene(tree.root());
    cycle->set_lamp_lights(test.lamps);
    cycle->mist().set_ground(*test.grid);
  }
  if (options.cam) cam = *options.cam;
  place_camera(*camera, cam);
  if (options.ui_demo) build_ui_demo(tree.root());
  // Called after each tree.frame(), which lets the cycle's clock move on; setting the hour again
  // cancels that. It captures by reference, so it follows later changes to hour from the keys and
  // to cam.z from zooming, which sets how far shadows reach.
  const auto hold_hour = [&]() {
    if (!options.run_clock) cycle->set_hour(hour);
    cycle->set_shadow_distance(DayNightCycle::shadow_distance_for(cam.z));
  };
  // Needed with --run-clock, where hold_hour() leaves the hour alone and the day would otherwise
  // not start at the one asked for.
  cycle->set_hour(hour);
  hold_hour();

  // Warm-up: run the scene (traffic, particles) without drawing.
  for (double t = 0.0; t < options.warmup; t += 1.0 / 30.0) {
    tree.frame(1.0 / 30.0);
    hold_hour();
  }
  if (level.traffic != nullptr) {
    for (const Dir dir : {EAST, WEST}) {
      const std::vector<Car*>& lane = level.traffic->cars(dir);
      // Comes after the warm-up because that is what brings cars into the lanes. A lane with fewer
      // cars than asked for is wrecked entirely.
      for (std::size_t i = 0; i < lane.size() && static_cast<int>(i) < options.wrecks; ++i) lane[i]->crash(1.0);
    }
  }

  PlatformEvents events;
  // Read after building and warm-up, so the first frame's time step does not include them.
  std::uint64_t last = platform->ticks_ms();
  int frame = 0;
  int failed_draws = 0;
  bool running = true;
  bool saved_ok = true;
  while (running) {
    renderer->begin_frame();
    events.clear();
    platform->poll_events(events);
    for (const AppNotification n : events.app) {
      // The loop body still runs to its end, so a last frame is drawn after a close request.
      if (n == AppNotification::CLOSE) running = false;
    }
    for (const InputEvent& e : events.input) {
      if (e.type != InputEvent::Type::KEY || !e.pressed) continue;
      if (e.key == Key::ESCAPE) running = false;
      if (e.key >= Key::NUM_1 && e.key <= Key::NUM_9) {
        // Relies on the digit keys having consecutive values: key 5 gives 15, and key 8 gives 24,
        // which wraps to 0. Storing it in hour makes hold_hour() keep the new time.
        hour = std::fmod(3.0 * (static_cast<int>(e.key) - static_cast<int>(Key::NUM_0)), 24.0);
        cycle->set_hour(hour);
        std::fprintf(stderr, "scene-view: hour %.1f\n", hour);
      }
    }
    const std::uint64_t now = platform->ticks_ms();
    // The cap of 0.1 s keeps a stall, such as a dragged window, from making the scene leap. With
    // --fixed-dt, 60 frames are one simulated second on any machine.
    const double dt = options.fixed_dt ? 1.0 / 60.0 : std::min(0.1, static_cast<double>(now - last) / 1000.0);
    last = now;
    // Panning speeds up with distance so that it looks alike at any zoom: at 52 m it is 46.8 m/s,
    // or 0.78 m in a frame of 1/60 s.
    const float pan = static_cast<float>(dt) * cam.z * 0.9F;
    if (platform->is_key_down(Key::A) || platform->is_key_down(Key::LEFT)) cam.x -= pan;
    if (platform->is_key_down(Key::D) || platform->is_key_down(Key::RIGHT)) cam.x += pan;
    if (platform->is_key_down(Key::W) || platform->is_key_down(Key::UP)) cam.y -= pan;
    if (platform->is_key_down(Key::S) || platform->is_key_down(Key::DOWN)) cam.y += pan;
    // Zooming multiplies the distance, so it changes by the same share near and far. The ends, 120
    // here and 10 below, match the clamp in place_camera(); without them cam.z would run on unseen
    // and still affect panning and shadows.
    if (platform->is_key_down(Key::Q)) cam.z = std::min(120.0F, cam.z * (1.0F + static_cast<float>(dt)));
    if (platform->is_key_down(Key::E)) cam.z = std::max(10.0F, cam.z * (1.0F - static_cast<float>(dt)));
    place_camera(*camera, cam);

    tree.set_view_size(platform->view_size());
    tree.frame(dt);
    hold_hour();
    // Follows tree.frame() so that the overlay lists show this frame's widgets, and comes before
    // draw(), which uses them.
    Layer::build_draw_lists(tree.root());

    RenderView view;
    view.drawable_size = platform->drawable_size();
    // While "minimised" the window test also draws into a 0 × 0 drawable, as a minimised window
    // reports on some systems (without a window manager, as under Xvfb, nothing minimises).
    if (options.window_test && frame >= 45 && frame < 60) view.drawable_size = glm::ivec2(0);
    view.view_size = platform->view_size();
    view.time = static_cast<double>(now) / 1000.0;
    const bool nothing_to_draw = platform->is_minimized() || view.drawable_size.x <= 0 || view.drawable_size.y <= 0;
    // draw() is the left operand, so it is called even with nothing to draw, which is how the
    // window test exercises an empty drawable. A refusal counts as a failure only when there was
    // something to draw.
    if (!renderer->draw(tree, cycle->environment(), view) && !nothing_to_draw) ++failed_draws;
    tree.notify_frame_drawn();
    ++frame;

    if (options.window_test) {
      // Fifteen frames a step: shrink to 1 × 1, grow back, minimise, restore.
      switch (frame) {
        case 15: platform->set_window_size({1, 1}); break;
        case 30: platform->set_window_size(options.size); break;
        case 45: platform->minimize(); break;
        case 60: platform->restore(); break;
        default: break;
      }
      // Reports at frames 14, 29, 44 and so on, one frame before the next step, which gives the
      // window system time to carry out the last one. Frame 29 thus shows the 1 × 1 window.
      if (frame % 15 == 14) {
        const glm::ivec2 w = platform->window_size();
        const glm::ivec2 d = platform->drawable_size();
        std::fprintf(stderr, "scene-view: frame %d: window %d x %d, drawable %d x %d%s\n", frame, w.x, w.y, d.x, d.y,
                     platform->is_minimized() ? ", minimised" : "");
      }
    }
    // With --frames=0 this stays false, so no screenshot is saved either.
    const bool last_frame = options.frames > 0 && frame >= options.frames;
    if (last_frame && !options.screenshot.empty()) {
      std::string why;
      // Has to happen before swap_buffers(), after which the contents of the back buffer are no
      // longer defined.
      saved_ok = platform->save_frame_png(options.screenshot, &why);
      if (saved_ok) {
        std::printf("Saved screenshot to %s\n", options.screenshot.c_str());
      } else {
        std::fprintf(stderr, "scene-view: could not save %s: %s\n", options.screenshot.c_str(), why.c_str());
      }
    }
    platform->swap_buffers();
    if (last_frame) running = false;
  }
  const FrameStats& s = renderer->last_stats();
  std::fprintf(stderr, "scene-view: last frame %d draw calls, %lld triangles (%lld in shadows), cpu %.2f ms\n",
               s.draw_calls, static_cast<long long>(s.triangles), static_cast<long long>(s.shadow_triangles), s.cpu_ms);
  std::fprintf(stderr, "scene-view: %s\n", renderer->stats_summary().c_str());
  if (failed_draws > 0) std::fprintf(stderr, "scene-view: %d frames could not be drawn\n", failed_draws);
  return saved_ok ? 0 : 1;
}
