#include "world/ground_mist.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/game_config.h"
#include "core/noise.h"
#include "scene/mesh_builders.h"
#include "scene/environment.h"

namespace {

double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace

GroundMist::GroundMist(std::string node_name) : Node(std::move(node_name)) {
  _noise = std::make_shared<Texture>(std::make_shared<Image>(paint_noise()));
  _noise->filter = Texture::Filter::LINEAR;
  _noise->mipmaps = true;
  _noise->repeat = true;

  _material = std::make_shared<Material>();
  Material& m = *_material;
  m.shader = Material::Shader::GROUND_MIST;
  m.unshaded = true;
  m.blend = Material::Blend::ALPHA;
  m.depth_test = true;
  m.depth_write = false;
  m.cull = Material::Cull::DISABLED;
  m.fog = false;
  m.receive_shadows = false;
  m.set_param(GroundMistParams::NOISE_TEXTURE, _noise);
  m.set_param(GroundMistParams::MAP_SIZE, MAP_SIZE);
  m.set_param(GroundMistParams::MIST_COLOR, DEFAULT_COLOR);
  m.set_param(GroundMistParams::DENSITY, 0.0);
  m.set_param(GroundMistParams::BASE_HEIGHT, BASE_HEIGHT);
  m.set_param(GroundMistParams::SPAN, SPAN);
  m.set_param(GroundMistParams::WIND, WIND);

  // One plane for all five sheets, each centred on the map so it covers it exactly.
  _plane = MeshBuilders::flat_quad(MAP_SIZE, _material);
  for (int i = 0; i < SHEET_COUNT; ++i) {
    auto* sheet = make_child<MeshNode>(_plane);
    sheet->set_position({MAP_SIZE.x * 0.5F, static_cast<float>(LAYER_HEIGHTS[i]), MAP_SIZE.y * 0.5F});
    sheet->cast_shadow = false;
    _sheets[i] = sheet;
  }
  visible = false;
}

MeshNode* GroundMist::sheet(int index) const {
  return index >= 0 && index < SHEET_COUNT ? _sheets[index] : nullptr;
}

void GroundMist::set_ground(const VoxelGrid& grid) {
  auto image = std::make_shared<Image>(paint_floor(grid));
  if (_ground) {
    _ground->set_image(std::move(image));
  } else {
    _ground = std::make_shared<Texture>(std::move(image));
    _ground->filter = Texture::Filter::LINEAR;  // blends between column centres
    _ground->mipmaps = false;
    _ground->repeat = false;
  }
  _material->set_param(GroundMistParams::GROUND_TEXTURE, _ground);
}

void GroundMist::set_density(double amount, const Color& color) {
  visible = amount > SHOW_THRESHOLD;
  _material->set_param(GroundMistParams::DENSITY, amount * DENSITY_SCALE);
  _material->set_param(GroundMistParams::MIST_COLOR, color);
}

Image GroundMist::paint_noise() {
  Noise noise;
  noise.set_frequency(NOISE_FREQUENCY);
  noise.set_octaves(NOISE_OCTAVES);

  // Seamless: every pixel blends the field at its own place with the field one period to the
  // left, above and both, weighted by how close the pixel lies to each copy, so the last
  // column runs on into the first and the last row into the first. The weights are divided
  // by the root of their squares, not their sum, so the blend of nearly independent samples
  // keeps the noise's contrast in the middle of the image instead of flattening it there.
  constexpr int N = NOISE_SIZE;
  constexpr double P = NOISE_SIZE;
  std::vector<double> values(static_cast<std::size_t>(N) * N);
  double lo = 0.0;
  double hi = 0.0;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double u = x / P;  // 0 at the left edge, 1 at the right one (one pixel short)
      const double v = y / P;
      const double w[4] = {(1.0 - u) * (1.0 - v), u * (1.0 - v), (1.0 - u) * v, u * v};
      const double f[4] = {
          noise.get_noise_2d(x, y),
          noise.get_noise_2d(x - P, y),
          noise.get_noise_2d(x, y - P),
          noise.get_noise_2d(x - P, y - P),
      };
      double sum = 0.0;
      double squares = 0.0;
      for (int k = 0; k < 4; ++k) {
        sum += w[k] * f[k];
        squares += w[k] * w[k];
      }
      const double value = sum / std::sqrt(squares);
      values[static_cast<std::size_t>(y) * N + x] = value;
      if (x == 0 && y == 0) {
        lo = hi = value;
      } else {
        lo = std::min(lo, value);
        hi = std::max(hi, value);
      }
    }
  }

  Image image(N, N, Image::Format::RGBA8);
  const double range = hi - lo;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double value = values[static_cast<std::size_t>(y) * N + x];
      const auto c = static_cast<float>(range > 0.0 ? (value - lo) / range : 0.0);
      image.set_pixel(x, y, Color(c, c, c, 1.0F));
    }
  }
  image.generate_mipmaps();
  return image;
}

bool GroundMist::is_tree_or_plant(Blocks::Block block) {
  return (block >= Blocks::OAK_LOG && block <= Blocks::PINE_LEAVES) || block >= Blocks::TALL_GRASS;
}

float GroundMist::ground_height(const VoxelGrid& grid, int x, int z) {
  // Down through the trees and plants, and through the air under a canopy that overhangs the
  // column from a neighbouring trunk: the mist lies on the ground under a tree's crown, not
  // on its leaves. Only trees and plants lie above the first ground block met.
  int y = grid.top(x, z);
  while (y >= 0) {
    const Blocks::Block block = grid.get_block(x, y, z);
    if (block != Blocks::AIR && !is_tree_or_plant(block)) break;
    --y;
  }
  return static_cast<float>(y + 1);
}

Image GroundMist::paint_ground(const VoxelGrid& grid) {
  Image image(std::max(grid.size_x, 0), std::max(grid.size_z, 0), Image::Format::R_FLOAT);
  for (int z = 0; z < grid.size_z; ++z) {
    for (int x = 0; x < grid.size_x; ++x) image.set_value(x, z, ground_height(grid, x, z));
  }
  return image;
}

double GroundMist::near_ground_fade(double y, double ground) { return smoothstep(-0.1, 1.4, y - ground); }

double GroundMist::edge_fade(double x, double z) {
  const double e = std::min({x, MAP_SIZE.x - x, z, MAP_SIZE.y - z});
  return smoothstep(0.0, 8.0, e);
}

double GroundMist::height_fade(double y) {
  return 1.0 - 0.6 * std::clamp((y - BASE_HEIGHT) / SPAN, 0.0, 1.0);
}

bool GroundMist::is_road_column(const VoxelGrid& grid, int x, int z) {
  constexpr int SURFACE = GameConfig::ROAD_Y;
  if (ground_height(grid, x, z) != static_cast<float>(SURFACE + 1)) return false;
  const Blocks::Block b = grid.get_block(x, SURFACE, z);
  return b == Blocks::ASPHALT || b == Blocks::ASPHALT_LINE || b == Blocks::KERB || b == Blocks::GRAVEL;
}

double GroundMist::road_clearing(double distance) {
  return 1.0 - smoothstep(ROAD_CLEAR_MARGIN, ROAD_CLEAR_MARGIN + ROAD_CLEAR_FADE, distance);
}

Image GroundMist::paint_floor(const VoxelGrid& grid) {
  Image image = paint_ground(grid);
  const int nx = std::max(grid.size_x, 0);
  const int nz = std::max(grid.size_z, 0);
  std::vector<char> road(static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz), 0);
  for (int z = 0; z < nz; ++z) {
    for (int x = 0; x < nx; ++x) road[static_cast<std::size_t>(z) * nx + x] = is_road_column(grid, x, z) ? 1 : 0;
  }
  // The nearest road column within reach of the clearing, centre to centre; the window is
  // small (15 × 15 columns), so a plain search over it is quick enough once per level.
  const int reach = static_cast<int>(std::ceil(ROAD_CLEAR_MARGIN + ROAD_CLEAR_FADE));
  for (int z = 0; z < nz; ++z) {
    for (int x = 0; x < nx; ++x) {
      int best = reach * reach + 1;
      for (int dz = -reach; dz <= reach; ++dz) {
        const int zz = z + dz;
        if (zz < 0 || zz >= nz) continue;
        for (int dx = -reach; dx <= reach; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= nx || !road[static_cast<std::size_t>(zz) * nx + xx]) continue;
          best = std::min(best, dx * dx + dz * dz);
        }
      }
      if (best > reach * reach) continue;
      const double lift = ROAD_CLEAR_LIFT * road_clearing(std::sqrt(static_cast<double>(best)));
      image.set_value(x, z, image.get_value(x, z) + static_cast<float>(lift));
    }
  }
  return image;
}
