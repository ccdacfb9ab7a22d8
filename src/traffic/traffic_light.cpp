#include "traffic/traffic_light.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/det_math.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "scene/scene_tree.h"
#include "voxel/model_library.h"

namespace {

constexpr glm::vec3 SQUASHED{1.15F, 0.9F, 1.15F};
constexpr double SQUASH_IN_SECONDS = 0.06;
constexpr double SQUASH_OUT_SECONDS = 0.18;
constexpr glm::vec3 LAMP_SIZE{0.1F, 0.45F, 0.45F};  // deep (x) × high × wide
constexpr double INDICATOR_PIXEL_SIZE = 0.0007;
constexpr Color INDICATOR_RIM{0.1F, 0.1F, 0.1F, 1.0F};

// The hint keeps readable however far the camera is: it shrinks with distance no further.
constexpr double HINT_MIN_SCALE = 0.75;
// How far the near edge of the hint's box is drawn from the middle of the disc, in the hint's
// text pixels: half the disc (in the hint's pixels at its smallest, where the disc looms
// largest beside it) and a small gap.
constexpr double HINT_GAP = 4.0;  // text pixels
constexpr double HINT_SIDE =
    TrafficLight::INDICATOR_SIZE * 0.5 * INDICATOR_PIXEL_SIZE / (TrafficLight::HINT_PIXEL_SIZE * HINT_MIN_SCALE) +
    HINT_GAP;

// Symbol cut into the disc, in half widths of the texture: the lit dot reaches 0.55.
constexpr double BAR_HALF_LENGTH = 0.40;
constexpr double BAR_HALF_THICKNESS = 0.13;
constexpr double RING_HOLE = 0.24;
constexpr double TRIANGLE_TOP = 0.38;
constexpr double TRIANGLE_BASE = -0.26;
constexpr double TRIANGLE_HALF_BASE = 0.34;
// Sub-samples along each edge of a texture pixel, so the symbol's edges are smooth.
constexpr int SYMBOL_SAMPLES = 4;

LightPalette g_palette = LightPalette::STANDARD;

// Every light alive, so a palette switch reaches the lights of the level in play.
std::vector<TrafficLight*>& live_lights() {
  static std::vector<TrafficLight*> lights;
  return lights;
}

constexpr TrafficLight::State STATES[3] = {TrafficLight::RED, TrafficLight::AMBER, TrafficLight::GREEN};

int lit_index(TrafficLight::State s) {
  switch (s) {
    case TrafficLight::RED: return 0;
    case TrafficLight::AMBER: return 1;
    case TrafficLight::GREEN: return 2;
  }
  return 0;
}

}  // namespace

TrafficLight::TrafficLight(std::string node_name) : Node(std::move(node_name)) { live_lights().push_back(this); }

TrafficLight::~TrafficLight() { std::erase(live_lights(), this); }

void TrafficLight::set_palette(LightPalette palette) {
  g_palette = palette;
  for (TrafficLight* light : live_lights()) light->_apply_palette();
}

LightPalette TrafficLight::palette() { return g_palette; }

Color TrafficLight::lamp_colour(State s, LightPalette palette) {
  const bool cb = palette == LightPalette::COLOUR_BLIND;
  switch (s) {
    case RED: return cb ? CB_RED : LAMP_RED;
    case AMBER: return cb ? CB_AMBER : LAMP_AMBER;
    case GREEN: return cb ? CB_GREEN : LAMP_GREEN;
  }
  return cb ? CB_RED : LAMP_RED;
}

void TrafficLight::setup(Dir direction, const glm::vec3& pos, double yaw) {
  dir = direction;
  set_position(pos);
  set_yaw(yaw);
  name = direction == EAST ? "TrafficLight_East" : "TrafficLight_West";

  _body = make_child<Node>("Body");
  _body->make_child<MeshNode>(ModelLibrary::traffic_light_mesh(), "Pole");

  for (int i = 0; i < 3; ++i) {
    auto material = std::make_shared<Material>();
    material->emission_enabled = true;
    material->emission_energy = 0.0;
    _lamps[static_cast<std::size_t>(i)] = material;
    // The face toward the traffic, and both sides, which the player's camera mostly looks at:
    // the lit lamp's height reads from the view as well as from the road.
    const float height = static_cast<float>(LAMP_HEIGHTS[i]);
    const std::array<glm::vec3, LAMP_FACES> faces = {
        {{LAMP_FORWARD, height, 0.0F}, {0.0F, height, LAMP_FORWARD}, {0.0F, height, -LAMP_FORWARD}}};
    for (std::size_t f = 0; f < faces.size(); ++f) {
      const glm::vec3 size = f == 0 ? LAMP_SIZE : glm::vec3(LAMP_SIZE.z, LAMP_SIZE.y, LAMP_SIZE.x);
      auto* lamp = _body->make_child<MeshNode>(MeshBuilders::box(size, material), "Lamp");
      lamp->set_position(faces[f]);
      lamp->cast_shadow = false;
    }
  }

  _indicator = make_child<Sprite>("Indicator");
  _indicator->set_position({0.0F, static_cast<float>(INDICATOR_HEIGHT), 0.0F});
  for (const State s : STATES) _indicator_textures[static_cast<std::size_t>(lit_index(s))] = make_indicator_texture(s);
  _indicator->billboard = true;
  _indicator->fixed_size = true;
  _indicator->pixel_size = INDICATOR_PIXEL_SIZE;
  _indicator->always_on_top = true;
  _indicator->unshaded = true;

  _hint = make_child<TextLabel>("Hint");
  _hint->set_position({0.0F, static_cast<float>(HINT_HEIGHT), 0.0F});
  _hint->text = HINT_TEXT;
  _hint->font_size = HINT_FONT_SIZE;
  _hint->outline_size = HINT_OUTLINE_SIZE;
  _hint->billboard = true;
  _hint->fixed_size = true;
  _hint->pixel_size = HINT_PIXEL_SIZE;
  _hint->always_on_top = true;
  _hint->min_distance_scale = HINT_MIN_SCALE;
  // Each light holds its queue on the far side from the works: the hint points into them.
  const bool right = direction == EAST;
  _hint->align = right ? TextLabel::Align::LEFT : TextLabel::Align::RIGHT;
  _hint->text_offset = {static_cast<float>(right ? HINT_SIDE : -HINT_SIDE), 0.0F};
  _hint->invites_tap = true;
  _hint->visible = true;

  _apply_palette();
}

bool TrafficLight::tap() {
  switch (state) {
    case RED:
      _set_state(GREEN);
      break;
    case GREEN:
      _amber_left = AMBER_SECONDS;
      _set_state(AMBER);
      break;
    case AMBER:
      return false;
  }
  _squash_body();
  return true;
}

void TrafficLight::force_state(State s) { _set_state(s); }

void TrafficLight::advance(double dt) {
  if (state != AMBER) return;
  _amber_left -= dt;
  if (_amber_left <= 0.0) _set_state(RED);
}

glm::vec3 TrafficLight::tap_point() const {
  return global_position() + glm::vec3(0.0F, static_cast<float>(TAP_HEIGHT), 0.0F);
}

void TrafficLight::show_hint(bool visible_now) {
  if (_hint != nullptr) _hint->visible = visible_now;
}

void TrafficLight::update(double /*dt*/) {
  if (_hint == nullptr || !_hint->visible) return;
  const double t = static_cast<double>(SceneTree::real_time_ms_of(*this));
  const double y = HINT_HEIGHT + HINT_BOB * detmath::sin(t / 200.0);
  _hint->set_position({0.0F, static_cast<float>(y), 0.0F});
}

const char* TrafficLight::state_name(State s) {
  switch (s) {
    case RED: return "RED";
    case AMBER: return "AMBER";
    case GREEN: return "GREEN";
  }
  return "RED";
}

Color TrafficLight::indicator_colour(double r) {
  static constexpr double DOT = 0.55;
  static constexpr double RIM = 0.7;
  if (r <= DOT) return Colors::WHITE;
  if (r <= RIM) return lerp(Colors::WHITE, INDICATOR_RIM, (r - DOT) / (RIM - DOT));
  if (r <= 1.0) return lerp(INDICATOR_RIM, Colors::TRANSPARENT, (r - RIM) / (1.0 - RIM));
  return Colors::TRANSPARENT;
}

bool TrafficLight::in_symbol(State s, double x, double y) {
  switch (s) {
    case RED: return std::abs(x) <= BAR_HALF_LENGTH && std::abs(y) <= BAR_HALF_THICKNESS;
    case AMBER: return x * x + y * y <= RING_HOLE * RING_HOLE;
    case GREEN: {
      if (y < TRIANGLE_BASE || y > TRIANGLE_TOP) return false;
      const double half_width = TRIANGLE_HALF_BASE * (TRIANGLE_TOP - y) / (TRIANGLE_TOP - TRIANGLE_BASE);
      return std::abs(x) <= half_width;
    }
  }
  return false;
}

std::shared_ptr<Texture> TrafficLight::make_indicator_texture(State s) {
  auto image = std::make_shared<Image>(INDICATOR_SIZE, INDICATOR_SIZE);
  const double half = INDICATOR_SIZE / 2.0;
  for (int y = 0; y < INDICATOR_SIZE; ++y) {
    for (int x = 0; x < INDICATOR_SIZE; ++x) {
      // Sampled at pixel centres, so the gradient is symmetric about the middle.
      const double dx = (x + 0.5) - half;
      const double dy = (y + 0.5) - half;
      Color c = indicator_colour(std::sqrt(dx * dx + dy * dy) / half);
      // The symbol darkens the part of the pixel it covers, sampled on a small grid.
      int covered = 0;
      for (int sy = 0; sy < SYMBOL_SAMPLES; ++sy) {
        for (int sx = 0; sx < SYMBOL_SAMPLES; ++sx) {
          const double px = (x + (sx + 0.5) / SYMBOL_SAMPLES - half) / half;
          const double py = (half - (y + (sy + 0.5) / SYMBOL_SAMPLES)) / half;
          if (in_symbol(s, px, py)) ++covered;
        }
      }
      const double coverage = static_cast<double>(covered) / (SYMBOL_SAMPLES * SYMBOL_SAMPLES);
      if (coverage > 0.0) c = lerp(c, INDICATOR_RIM.with_alpha(c.a), coverage);
      image->set_pixel(x, y, c);
    }
  }
  auto texture = std::make_shared<Texture>(std::move(image));
  texture->filter = Texture::Filter::LINEAR;
  return texture;
}

void TrafficLight::_set_state(State s) {
  state = s;
  _refresh();
  state_changed.emit(s);
}

void TrafficLight::_refresh() {
  const int lit = lit_index(state);
  for (int i = 0; i < 3; ++i) {
    const auto& material = _lamps[static_cast<std::size_t>(i)];
    if (material) material->emission_energy = i == lit ? LIT_ENERGY : 0.0;
  }
  if (_indicator != nullptr) {
    _indicator->tint = lamp_colour(state);
    const auto& texture = _indicator_textures[static_cast<std::size_t>(lit)];
    if (texture) _indicator->texture = texture;
  }
}

void TrafficLight::_apply_palette() {
  for (const State s : STATES) {
    const auto& material = _lamps[static_cast<std::size_t>(lit_index(s))];
    if (!material) continue;
    const Color colour = lamp_colour(s);
    material->albedo_color = colour.scaled_rgb(LAMP_DARKENING);
    material->emission_color = colour;
  }
  _refresh();
}

void TrafficLight::_squash_body() {
  if (_body == nullptr) return;
  // A quick second tap restarts the squash rather than fighting the first one.
  _squash.stop();
  Animation& squash = _body->animate();
  squash.scale_to(*_body, SQUASHED, SQUASH_IN_SECONDS, Ease::LINEAR);
  squash.scale_to(*_body, glm::vec3(1.0F), SQUASH_OUT_SECONDS, Ease::BACK_OUT);
  _squash = squash.ref();
}
