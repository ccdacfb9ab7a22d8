/*
 * Builds one texture, material and quad on first use and hands the same three to every caller. The
 * accessors and set_strength all go through made(), so changing the material's alpha changes every
 * pool drawn with it.
 */
#include "world/lamp_pool.h"

#include <algorithm>
#include <utility>

#include "scene/image.h"
#include "scene/mesh_builders.h"

namespace LampPool {

namespace {

struct Set {
  std::shared_ptr<Texture> texture;
  std::shared_ptr<Material> material;
  std::shared_ptr<Mesh> mesh;
};

Set& made() {
  static Set set = [] {
    Set s;
    auto image = std::make_shared<Image>(TEXTURE_SIZE, TEXTURE_SIZE);
    for (int py = 0; py < TEXTURE_SIZE; ++py) {
      for (int px = 0; px < TEXTURE_SIZE; ++px) {
        // Sampled at pixel centres, hence the half: pixels 31 and 32 lie evenly on both sides of
        // the middle.
        const double a = alpha((px + 0.5) / TEXTURE_SIZE, (py + 0.5) / TEXTURE_SIZE);
        image->set_pixel(px, py, Colors::WHITE.with_alpha(static_cast<float>(a)));
      }
    }
    s.texture = std::make_shared<Texture>(std::move(image));
    s.material = std::make_shared<Material>();
    s.material->unshaded = true;
    s.material->blend = Material::Blend::ADDITIVE;
    s.material->albedo_texture = s.texture;
    s.material->albedo_color = COLOUR.with_alpha(0.0F);  // dark until the lamps come on
    s.material->cull = Material::Cull::DISABLED;
    s.material->receive_shadows = false;
    s.mesh = MeshBuilders::flat_quad({2.0F * RADIUS, 2.0F * RADIUS}, s.material);
    return s;
  }();
  return set;
}

}  // namespace

// At (0.75, 0.5), ds is 0.5 and g2 is 0.25, giving 0.75 squared, 0.5625. No square root is needed.
double alpha(double s, double t) {
  const double ds = (s - 0.5) / 0.5;
  const double dt = (t - 0.5) / 0.5;
  const double g2 = ds * ds + dt * dt;
  if (g2 >= 1.0) return 0.0;
  return (1.0 - g2) * (1.0 - g2);
}

const std::shared_ptr<Texture>& texture() { return made().texture; }
const std::shared_ptr<Material>& material() { return made().material; }
const std::shared_ptr<Mesh>& mesh() { return made().mesh; }

glm::vec3 position_under_lamp() { return {REACH, LIFT, 0.0F}; }

void set_strength(double strength) {
  // Strength is clamped before scaling, so 0.5 gives 0.11 and 3 still gives 0.22.
  material()->albedo_color.a = static_cast<float>(std::clamp(strength, 0.0, 1.0) * PEAK_ALPHA);
}

}  // namespace LampPool
