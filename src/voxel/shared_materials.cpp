#include "voxel/shared_materials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "scene/image.h"

namespace SharedMaterials {

namespace {

struct Set {
  std::shared_ptr<Material> terrain;
  std::shared_ptr<Material> plants;
  std::shared_ptr<Material> water;
  std::array<std::shared_ptr<Material>, KIND_COUNT> models;
  std::shared_ptr<Texture> light_pool_texture;
  std::shared_ptr<Material> light_pool;
  std::shared_ptr<Material> smoke;
};

Set& materials() {
  static Set set;
  return set;
}

Material& model(Kind kind) { return *materials().models[static_cast<int>(kind)]; }

std::shared_ptr<Material> glow(const Color& emission) {
  auto m = std::make_shared<Material>();
  m->vertex_color_as_albedo = true;
  m->emission_enabled = true;
  m->emission_color = emission;
  m->emission_energy = GLOW_ENERGY;
  m->roughness = 0.3;
  return m;
}

std::shared_ptr<Texture> make_light_pool_texture() {
  auto image = std::make_shared<Image>(LIGHT_POOL_SIZE, LIGHT_POOL_SIZE);
  for (int py = 0; py < LIGHT_POOL_SIZE; ++py) {
    for (int px = 0; px < LIGHT_POOL_SIZE; ++px) {
      // Sampled at pixel centres.
      const double s = (px + 0.5) / LIGHT_POOL_SIZE;
      const double t = (py + 0.5) / LIGHT_POOL_SIZE;
      image->set_pixel(px, py, Colors::WHITE.with_alpha(static_cast<float>(light_pool_alpha(s, t))));
    }
  }
  return std::make_shared<Texture>(std::move(image));
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

double light_pool_alpha(double s, double t) {
  // An ellipse of light brightest 30 % of the way out from the nose (t = 1) and falling off
  // as (1 − g²)², which meets zero with a flat slope: the pool has no rim. It reaches zero
  // at both sides and at the far end of the quad, and fades in over the first quarter next to
  // the nose, so no edge of the quad shows as a line.
  const double across = (s - 0.5) / 0.5;
  const double ahead = 1.0 - t;  // 0 at the nose, 1 at the far edge
  const double along = (ahead - 0.3) / 0.7;
  const double g2 = across * across + along * along;
  if (g2 >= 1.0) return 0.0;
  const double falloff = (1.0 - g2) * (1.0 - g2);
  const double x = std::clamp(ahead / 0.25, 0.0, 1.0);
  return falloff * x * x * (3.0 - 2.0 * x);
}

void init(std::shared_ptr<Texture> atlas) {
  Set& set = materials();

  set.terrain = std::make_shared<Material>();
  set.terrain->albedo_texture = atlas;  // nearest texels with mip-maps: the atlas says so
  set.terrain->vertex_color_as_albedo = true;
  set.terrain->roughness = 1.0;

  set.plants = std::make_shared<Material>(*set.terrain);
  set.plants->alpha_scissor = true;
  set.plants->alpha_scissor_threshold = 0.5;
  set.plants->cull = Material::Cull::DISABLED;  // both sides of the crossed quads

  set.water = std::make_shared<Material>();
  set.water->albedo_texture = std::move(atlas);
  set.water->blend = Material::Blend::ALPHA;  // the water tile's alpha 185 / 255
  set.water->roughness = 0.15;
  set.water->metallic = 0.1;

  set.models = {};
  auto paint = std::make_shared<Material>();
  paint->vertex_color_as_albedo = true;
  paint->roughness = 0.75;
  auto glass = std::make_shared<Material>();
  glass->vertex_color_as_albedo = true;
  glass->roughness = 0.12;
  glass->metallic = 0.4;
  set.models[static_cast<int>(Kind::PAINT)] = std::move(paint);
  set.models[static_cast<int>(Kind::GLASS)] = std::move(glass);
  set.models[static_cast<int>(Kind::HEADLIGHT)] = glow({1.0F, 0.96F, 0.85F});
  set.models[static_cast<int>(Kind::TAILLIGHT)] = glow({1.0F, 0.12F, 0.08F});
  set.models[static_cast<int>(Kind::AMBER)] = glow({1.0F, 0.6F, 0.05F});
  set.models[static_cast<int>(Kind::LAMP)] = glow({1.0F, 0.85F, 0.55F});

  set.light_pool_texture = make_light_pool_texture();
  set.light_pool = std::make_shared<Material>();
  set.light_pool->unshaded = true;
  set.light_pool->blend = Material::Blend::ADDITIVE;
  set.light_pool->albedo_texture = set.light_pool_texture;
  set.light_pool->albedo_color = Color(1.0F, 0.92F, 0.7F, 0.0F);  // invisible until dusk
  set.light_pool->cull = Material::Cull::DISABLED;

  set.smoke = std::make_shared<Material>();
  set.smoke->vertex_color_as_albedo = true;  // particles bring their colour ramps
  set.smoke->roughness = 1.0;
}

bool is_initialised() { return materials().terrain != nullptr; }

const std::shared_ptr<Material>& terrain() { return materials().terrain; }
const std::shared_ptr<Material>& plants() { return materials().plants; }
const std::shared_ptr<Material>& water() { return materials().water; }
const std::shared_ptr<Material>& light_pool() { return materials().light_pool; }
const std::shared_ptr<Material>& smoke() { return materials().smoke; }
const std::shared_ptr<Texture>& light_pool_texture() { return materials().light_pool_texture; }

const std::shared_ptr<Material>& for_kind(Kind kind) {
  const int i = std::clamp(static_cast<int>(kind), 0, KIND_COUNT - 1);
  return materials().models[i];
}

void set_night(double night) {
  if (!is_initialised()) return;
  model(Kind::HEADLIGHT).emission_energy = lerp(0.4, 4.0, night);
  model(Kind::TAILLIGHT).emission_energy = lerp(0.5, 3.0, night);
  model(Kind::LAMP).emission_energy = lerp(0.0, 5.0, night);
  materials().light_pool->albedo_color.a =
      static_cast<float>(std::clamp((night - 0.3) * 1.2, 0.0, 0.5));
}

void tick(double time) {
  if (!is_initialised()) return;
  const bool on = std::fmod(time, 1.0) < 0.5;
  model(Kind::AMBER).emission_energy = on ? 4.0 : 0.1;
}

}  // namespace SharedMaterials
