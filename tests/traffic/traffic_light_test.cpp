#include "traffic/traffic_light.h"

#include <cmath>
#include <vector>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "fixed_clock.h"
#include "scene/mesh_node.h"
#include "scene/scene_tree.h"
#include "voxel/materials_once.h"
#include "voxel/model_library.h"

namespace {

using State = TrafficLight::State;

class TrafficLightTest : public ::testing::Test {
 protected:
  void SetUp() override { test_materials::ensure(); }
  // The palette is program-wide: every test leaves the one the game starts with.
  void TearDown() override { TrafficLight::set_palette(LightPalette::STANDARD); }

  TrafficLight& make_light(Dir dir = EAST, glm::vec3 pos = {40.0F, 13.0F, 30.0F}, double yaw = 0.0) {
    auto* light = tree.root().make_child<TrafficLight>();
    light->setup(dir, pos, yaw);
    light->state_changed.connect([this](State s) { events.push_back(s); });
    return *light;
  }

  // Which lamp glows, read back from the materials (-1 when none or several).
  static int lit_lamp(const TrafficLight& light) {
    int lit = -1;
    for (int i = 0; i < 3; ++i) {
      const double e = light.lamps()[static_cast<std::size_t>(i)]->emission_energy;
      if (e == TrafficLight::LIT_ENERGY) {
        if (lit != -1) return -1;
        lit = i;
      } else if (e != 0.0) {
        return -1;
      }
    }
    return lit;
  }

  SceneTree tree;
  std::vector<State> events;
};

// What a player sees glow on a light's model: each lamp that is lit, as its height on the pole
// and its colour.
struct Glow {
  float height;
  Color colour;
  glm::vec3 offset;  // from the light's foot, in world axes
};
std::vector<Glow> glowing(const TrafficLight& light) {
  std::vector<Glow> out;
  std::vector<const Node*> nodes{light.body()};
  while (!nodes.empty()) {
    const Node* n = nodes.back();
    nodes.pop_back();
    for (std::size_t i = 0; i < n->child_count(); ++i) nodes.push_back(n->child(i));
    const auto* mesh_node = dynamic_cast<const MeshNode*>(n);
    if (mesh_node == nullptr || !mesh_node->mesh) continue;
    for (std::size_t i = 0; i < mesh_node->mesh->surface_count(); ++i) {
      const Material* m = mesh_node->mesh->surface(i).material.get();
      if (m != nullptr && m->emission_enabled && m->emission_energy > 0.0) {
        const glm::vec3 offset = n->global_position() - light.global_position();
        out.push_back({offset.y, m->emission_color, offset});
      }
    }
  }
  return out;
}

// A new light stands at red with its TAP hint shown; each state lights its own lamp (red on
// top, amber in the middle, green at the bottom) and disc colour on that light alone, while
// the other light keeps showing red.
TEST_F(TrafficLightTest, EachStateGlowsItsOwnLampAndDiscOnThatLightAlone) {
  struct Step {
    State state;
    float height;
    Color colour;
  };
  const Step steps[] = {
      {TrafficLight::RED, static_cast<float>(TrafficLight::LAMP_HEIGHTS[0]), TrafficLight::LAMP_RED},
      {TrafficLight::GREEN, static_cast<float>(TrafficLight::LAMP_HEIGHTS[2]), TrafficLight::LAMP_GREEN},
      {TrafficLight::AMBER, static_cast<float>(TrafficLight::LAMP_HEIGHTS[1]), TrafficLight::LAMP_AMBER},
  };
  TrafficLight& east = make_light(EAST, {40.0F, 13.0F, 30.0F}, 0.7);
  TrafficLight& west = make_light(WEST, {90.0F, 13.0F, 35.0F}, 0.7 + 3.14159);
  EXPECT_TRUE(events.empty()) << "a new light sets no state";
  EXPECT_TRUE(east.hint()->visible);
  EXPECT_EQ(east.hint()->text, "TAP");
  for (const Step& step : steps) {
    if (step.state != TrafficLight::RED) {
      ASSERT_TRUE(east.tap());
    }
    const char* what = TrafficLight::state_name(step.state);
    ASSERT_EQ(east.state, step.state);
    // One lamp on each lit face of the head, all at the state's height.
    const std::vector<Glow> lit = glowing(east);
    ASSERT_EQ(lit.size(), static_cast<std::size_t>(TrafficLight::LAMP_FACES)) << what;
    for (const Glow& g : lit) {
      EXPECT_NEAR(g.height, step.height, 1e-4F) << what;
      EXPECT_EQ(g.colour, step.colour) << what;
      EXPECT_NEAR(std::hypot(g.offset.x, g.offset.z), TrafficLight::LAMP_FORWARD, 1e-4F) << what;
    }
    // Toward the traffic (local +x, turned by the yaw) and out to both sides: the side lamps
    // face apart, so the three offsets add up to the front one.
    glm::vec3 sum(0.0F);
    int opposite_pairs = 0;
    for (std::size_t a = 0; a < lit.size(); ++a) {
      sum += glm::vec3(lit[a].offset.x, 0.0F, lit[a].offset.z);
      for (std::size_t b = a + 1; b < lit.size(); ++b) {
        const float d = lit[a].offset.x * lit[b].offset.x + lit[a].offset.z * lit[b].offset.z;
        if (std::abs(d + TrafficLight::LAMP_FORWARD * TrafficLight::LAMP_FORWARD) < 1e-4F) ++opposite_pairs;
      }
    }
    EXPECT_EQ(opposite_pairs, 1) << what;
    EXPECT_NEAR(sum.x, TrafficLight::LAMP_FORWARD * std::cos(0.7F), 1e-4F) << what;
    EXPECT_NEAR(sum.z, -TrafficLight::LAMP_FORWARD * std::sin(0.7F), 1e-4F) << what;
    EXPECT_EQ(east.indicator()->tint, step.colour) << what;
    const std::vector<Glow> other = glowing(west);
    ASSERT_EQ(other.size(), static_cast<std::size_t>(TrafficLight::LAMP_FACES)) << what << ": the other light";
    for (const Glow& g : other) EXPECT_EQ(g.colour, TrafficLight::LAMP_RED) << what << ": the other light";
    EXPECT_EQ(west.indicator()->tint, TrafficLight::LAMP_RED) << what << ": the other light";
  }
}

// The disc shows the symbol of the state the light is in: read back at points where only one
// symbol is dark (a bar's end for RED, the middle for RED and AMBER, near the apex for GREEN).
TEST_F(TrafficLightTest, TheDiscShowsTheSymbolOfTheCurrentState) {
  struct Probe {
    double x;
    double y;
  };
  const Probe probes[] = {{0.34, 0.0}, {0.0, 0.0}, {0.0, 0.3}, {0.36, -0.2}};
  TrafficLight& light = make_light();
  for (const State s : {TrafficLight::RED, TrafficLight::GREEN, TrafficLight::AMBER, TrafficLight::RED}) {
    light.force_state(s);
    const Image& image = *light.indicator()->texture->image();
    for (const Probe& p : probes) {
      const int px = static_cast<int>(32.0 + p.x * 32.0);
      const int py = static_cast<int>(32.0 - p.y * 32.0);
      const bool dark = image.get_pixel(px, py).r < 0.5F;
      EXPECT_EQ(dark, TrafficLight::in_symbol(s, (px + 0.5 - 32.0) / 32.0, (32.0 - (py + 0.5)) / 32.0))
          << TrafficLight::state_name(s) << " at " << p.x << ", " << p.y;
    }
  }
  // The probes tell the symbols apart at all.
  EXPECT_NE(TrafficLight::in_symbol(TrafficLight::RED, 0.34, 0.0), TrafficLight::in_symbol(TrafficLight::AMBER, 0.34, 0.0));
  EXPECT_NE(TrafficLight::in_symbol(TrafficLight::GREEN, 0.0, 0.3), TrafficLight::in_symbol(TrafficLight::RED, 0.0, 0.3));
}

// A palette switch recolours the lights that exist, in whatever state, and the lights made
// later; lamps lit and unlit and the disc all follow, and switching back restores them.
TEST_F(TrafficLightTest, PaletteReachesLightsThatExistAndLightsMadeLater) {
  TrafficLight& green = make_light(EAST);
  ASSERT_TRUE(green.tap());
  TrafficLight& gone = make_light(WEST);
  gone.queue_free();
  tree.frame(0.0);  // a freed light must drop out of the palette's reach

  struct Row {
    LightPalette palette;
    Color red, amber, green;
  };
  const Row rows[] = {
      {LightPalette::COLOUR_BLIND, TrafficLight::CB_RED, TrafficLight::CB_AMBER, TrafficLight::CB_GREEN},
      {LightPalette::STANDARD, TrafficLight::LAMP_RED, TrafficLight::LAMP_AMBER, TrafficLight::LAMP_GREEN},
  };
  for (const Row& row : rows) {
    TrafficLight::set_palette(row.palette);
    ASSERT_EQ(TrafficLight::palette(), row.palette);
    TrafficLight& later = make_light(WEST);
    const Color colours[3] = {row.red, row.amber, row.green};
    for (const TrafficLight* light : {&green, &later}) {
      for (int i = 0; i < 3; ++i) {
        const Material& m = *light->lamps()[static_cast<std::size_t>(i)];
        EXPECT_EQ(m.emission_color, colours[i]) << i;
        EXPECT_EQ(m.albedo_color, colours[i].scaled_rgb(TrafficLight::LAMP_DARKENING)) << i;
        EXPECT_EQ(TrafficLight::lamp_colour(static_cast<State>(i)), colours[i]) << i;
      }
    }
    const std::vector<Glow> lit = glowing(green);
    ASSERT_EQ(lit.size(), static_cast<std::size_t>(TrafficLight::LAMP_FACES));
    for (const Glow& g : lit) EXPECT_EQ(g.colour, row.green);
    EXPECT_EQ(green.indicator()->tint, row.green);
    EXPECT_EQ(later.indicator()->tint, row.red);
    EXPECT_EQ(green.state, TrafficLight::GREEN) << "a palette switch leaves the state alone";
    later.queue_free();
    tree.frame(0.0);
  }
  // The two palettes differ in every state's colour.
  for (const State s : {TrafficLight::RED, TrafficLight::AMBER, TrafficLight::GREEN}) {
    EXPECT_NE(TrafficLight::lamp_colour(s, LightPalette::STANDARD), TrafficLight::lamp_colour(s, LightPalette::COLOUR_BLIND));
  }
}

// A tap squashes the pole, not the disc and the hint above it: they stay where the player
// looks for them.
TEST_F(TrafficLightTest, TheSquashLeavesTheDiscAndHintInPlace) {
  TrafficLight& light = make_light(EAST, {40.0F, 13.0F, 30.0F}, 0.7);
  light.show_hint(false);  // no bob, so any move would be the squash's
  const glm::vec3 disc = light.indicator()->global_position();
  const glm::vec3 hint = light.hint()->global_position();
  ASSERT_TRUE(light.tap());
  tree.frame(0.06);
  ASSERT_NE(light.body()->scale(), glm::vec3(1.0F)) << "squashed by now";
  EXPECT_EQ(light.indicator()->global_position(), disc);
  EXPECT_EQ(light.hint()->global_position(), hint);
  EXPECT_GT(disc.y, light.tap_point().y) << "the disc is above the lamps";
}

// Every tap from every state: the result, the new state, the countdown, the event, the squash.
TEST_F(TrafficLightTest, TapTable) {
  struct Row {
    State from;
    bool accepted;
    State to;
    double amber_left_after;
  };
  // An AMBER light part-way through its phase (1.25 s left) must keep that countdown.
  const Row rows[] = {
      {TrafficLight::RED, true, TrafficLight::GREEN, 0.0},
      {TrafficLight::GREEN, true, TrafficLight::AMBER, 2.0},
      {TrafficLight::AMBER, false, TrafficLight::AMBER, 1.25},
  };
  for (const Row& row : rows) {
    TrafficLight& light = make_light();
    if (row.from == TrafficLight::AMBER) {
      light.tap();
      light.tap();
      light.advance(0.75);
      for (int i = 0; i < 60; ++i) tree.frame(0.05);  // let the squashes finish
      ASSERT_FALSE(light.is_squashing());
    } else {
      light.force_state(row.from);
    }
    events.clear();

    EXPECT_EQ(light.tap(), row.accepted) << TrafficLight::state_name(row.from);
    EXPECT_EQ(light.state, row.to);
    EXPECT_DOUBLE_EQ(light.amber_left(), row.amber_left_after);
    EXPECT_EQ(lit_lamp(light), static_cast<int>(row.to));
    EXPECT_EQ(light.is_squashing(), row.accepted);
    EXPECT_EQ(light.body()->running_animation_count(), row.accepted ? 1U : 0U);
    if (row.accepted) {
      EXPECT_EQ(events, std::vector<State>{row.to});
    } else {
      EXPECT_TRUE(events.empty()) << "a refused tap sets no state";
    }
    light.queue_free();
    tree.frame(0.0);
  }
}

TEST_F(TrafficLightTest, AmberCountdownReachingExactlyZeroTurnsRed) {
  TrafficLight& light = make_light();
  light.tap();  // green
  ASSERT_TRUE(light.tap());
  events.clear();
  for (int step = 1; step <= 3; ++step) {
    light.advance(0.5);
    EXPECT_EQ(light.state, TrafficLight::AMBER) << "after step " << step;
  }
  EXPECT_TRUE(events.empty());
  light.advance(0.5);  // 2.0 − 4 × 0.5 is exactly 0, and 0 counts as run out
  EXPECT_EQ(light.state, TrafficLight::RED);
  EXPECT_EQ(events, std::vector<State>{TrafficLight::RED});
  EXPECT_EQ(lit_lamp(light), 0);
  EXPECT_EQ(light.indicator()->tint, TrafficLight::LAMP_RED);

  // Outside AMBER nothing counts down and nothing is emitted.
  light.advance(5.0);
  EXPECT_EQ(light.state, TrafficLight::RED);
  EXPECT_EQ(events.size(), 1U);
}

TEST_F(TrafficLightTest, AmberEndsWithinTheStepThatCrossesZero) {
  TrafficLight& light = make_light();
  light.tap();
  light.tap();
  light.advance(1.999);
  EXPECT_EQ(light.state, TrafficLight::AMBER);
  light.advance(0.7);  // overshoots: still one RED, no carry-over anywhere
  EXPECT_EQ(light.state, TrafficLight::RED);
  EXPECT_EQ(events.back(), TrafficLight::RED);
}

TEST_F(TrafficLightTest, ForceStateEmitsEveryTimeAndLeavesTheCountdownAlone) {
  TrafficLight& light = make_light();
  light.force_state(TrafficLight::RED);  // same state: still reported
  EXPECT_EQ(events, std::vector<State>{TrafficLight::RED});
  EXPECT_FALSE(light.is_squashing()) << "forcing never squashes";

  light.tap();
  light.tap();  // amber, 2 s left
  light.advance(0.5);
  events.clear();
  light.force_state(TrafficLight::GREEN);
  EXPECT_EQ(events, std::vector<State>{TrafficLight::GREEN});
  EXPECT_EQ(light.state, TrafficLight::GREEN);
  EXPECT_EQ(lit_lamp(light), 2);
  EXPECT_EQ(light.indicator()->tint, TrafficLight::LAMP_GREEN);
  EXPECT_DOUBLE_EQ(light.amber_left(), 1.5) << "the leftover countdown is kept, just unused";
  light.advance(10.0);
  EXPECT_EQ(light.state, TrafficLight::GREEN) << "advance counts only in AMBER";
  EXPECT_EQ(events.size(), 1U);
}

TEST_F(TrafficLightTest, TapPointIsTheAmberLampInWorldCoordinates) {
  TrafficLight& light = make_light(EAST, {40.0F, 13.0F, 30.0F}, 1.2);
  EXPECT_EQ(light.tap_point(), glm::vec3(40.0F, 17.9F, 30.0F));

  // Under a moved parent the point is still a world point.
  Node* holder = tree.root().make_child<Node>("Holder");
  holder->set_position({5.0F, 1.0F, -2.0F});
  auto* inner = holder->make_child<TrafficLight>();
  inner->setup(WEST, {40.0F, 13.0F, 30.0F}, 0.0);
  const glm::vec3 p = inner->tap_point();
  EXPECT_FLOAT_EQ(p.x, 45.0F);
  EXPECT_FLOAT_EQ(p.y, 18.9F);
  EXPECT_FLOAT_EQ(p.z, 28.0F);
}

TEST_F(TrafficLightTest, SquashRunsOnTheAnimationClockOnly) {
  TrafficLight& light = make_light();
  ASSERT_TRUE(light.tap());
  EXPECT_EQ(light.body()->scale(), glm::vec3(1.0F)) << "no frame, no squash (the headless run)";

  tree.frame(0.06);
  const glm::vec3 squashed = light.body()->scale();
  EXPECT_NEAR(squashed.x, 1.15F, 1e-5);
  EXPECT_NEAR(squashed.y, 0.9F, 1e-5);
  EXPECT_NEAR(squashed.z, 1.15F, 1e-5);
  EXPECT_EQ(light.scale(), glm::vec3(1.0F)) << "only the body squashes";

  // The way back overshoots: wider stays above 1 only until it dips below, and vice versa.
  float min_x = 2.0F;
  float max_y = 0.0F;
  for (int i = 0; i < 18; ++i) {
    tree.frame(0.01);
    min_x = std::min(min_x, light.body()->scale().x);
    max_y = std::max(max_y, light.body()->scale().y);
  }
  tree.frame(0.05);
  EXPECT_LT(min_x, 1.0F);
  EXPECT_GT(max_y, 1.0F);
  EXPECT_EQ(light.body()->scale(), glm::vec3(1.0F));
  EXPECT_FALSE(light.is_squashing());
}

TEST_F(TrafficLightTest, SecondTapRestartsTheSquashInsteadOfStackingIt) {
  TrafficLight& light = make_light();
  light.tap();
  tree.frame(0.03);
  light.tap();
  EXPECT_EQ(light.body()->running_animation_count(), 1U);
  for (int i = 0; i < 30; ++i) tree.frame(0.02);
  EXPECT_EQ(light.body()->scale(), glm::vec3(1.0F));
}

TEST_F(TrafficLightTest, HintBobsOnTheRealTimeClockWhileShownAndFrameUpdatesRun) {
  test_clock::FixedClock clock(tree, 314);  // sin(314 / 200) is within 1e-6 of 1
  TrafficLight& light = make_light();
  tree.frame(0.016);
  EXPECT_NEAR(light.hint()->position().y, 7.2 + 0.25 * std::sin(1.57), 1e-5);
  EXPECT_EQ(light.hint()->position().x, 0.0F);

  clock.set(0);
  tree.frame(0.016);
  EXPECT_NEAR(light.hint()->position().y, 7.2, 1e-6);

  // Paused: the light's update does not run, the hint stays where it was.
  clock.set(942);  // sin(4.71) ≈ −1
  tree.set_paused(true);
  tree.frame(0.016);
  EXPECT_NEAR(light.hint()->position().y, 7.2, 1e-6);
  tree.set_paused(false);
  tree.frame(0.016);
  EXPECT_NEAR(light.hint()->position().y, 7.2 + 0.25 * std::sin(4.71), 1e-5);

  // Hidden: not shown and not moved.
  light.show_hint(false);
  EXPECT_FALSE(light.hint()->visible);
  const float hidden_y = light.hint()->position().y;
  clock.set(314);
  tree.frame(0.016);
  EXPECT_EQ(light.hint()->position().y, hidden_y);
  light.show_hint(true);
  EXPECT_TRUE(light.hint()->visible);
}

TEST(TrafficLightIndicator, RadialGradientDotRimAndClearOutside) {
  struct Row {
    double r;
    Color expected;
  };
  const Row rows[] = {
      {0.0, {1.0F, 1.0F, 1.0F, 1.0F}},
      {0.55, {1.0F, 1.0F, 1.0F, 1.0F}},
      {0.625, {0.55F, 0.55F, 0.55F, 1.0F}},  // half-way from white to the rim grey
      {0.7, {0.1F, 0.1F, 0.1F, 1.0F}},
      {0.85, {0.05F, 0.05F, 0.05F, 0.5F}},  // half-way to transparent black
      {1.0, {0.0F, 0.0F, 0.0F, 0.0F}},
      {1.3, {0.0F, 0.0F, 0.0F, 0.0F}},
  };
  for (const Row& row : rows) {
    const Color c = TrafficLight::indicator_colour(row.r);
    EXPECT_NEAR(c.r, row.expected.r, 1e-6) << row.r;
    EXPECT_NEAR(c.g, row.expected.g, 1e-6) << row.r;
    EXPECT_NEAR(c.b, row.expected.b, 1e-6) << row.r;
    EXPECT_NEAR(c.a, row.expected.a, 1e-6) << row.r;
  }
}

// The symbol of each state at points of the disc (half widths, y up): inside it and beside it.
TEST(TrafficLightIndicator, SymbolTable) {
  struct Row {
    State state;
    double x;
    double y;
    bool covered;
  };
  const Row rows[] = {
      {TrafficLight::RED, 0.0, 0.0, true},      // the bar runs through the middle
      {TrafficLight::RED, 0.38, 0.1, true},     // near its end
      {TrafficLight::RED, 0.0, 0.2, false},     // above it
      {TrafficLight::RED, 0.0, -0.2, false},    // below it
      {TrafficLight::RED, 0.46, 0.0, false},    // beyond its end
      {TrafficLight::AMBER, 0.0, 0.0, true},    // the ring's hole
      {TrafficLight::AMBER, 0.16, 0.16, true},
      {TrafficLight::AMBER, 0.35, 0.0, false},  // the ring itself stays lit
      {TrafficLight::AMBER, 0.0, -0.4, false},
      {TrafficLight::GREEN, 0.0, 0.3, true},    // near the apex
      {TrafficLight::GREEN, 0.3, -0.22, true},  // the base's corner
      {TrafficLight::GREEN, 0.3, 0.2, false},   // the slope cuts the upper corner off
      {TrafficLight::GREEN, 0.0, 0.45, false},  // above the apex
      {TrafficLight::GREEN, 0.0, -0.32, false}, // below the base
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TrafficLight::in_symbol(row.state, row.x, row.y), row.covered)
        << TrafficLight::state_name(row.state) << " at " << row.x << ", " << row.y;
  }
}

// Each state's disc texture: clear outside, a dark rim, mirror-symmetric, its symbol dark inside
// the lit dot and the rest of the dot white; the three differ so the state reads by shape.
TEST(TrafficLightIndicator, EachStateTextureCarriesItsSymbolInsideTheDot) {
  const State states[] = {TrafficLight::RED, TrafficLight::AMBER, TrafficLight::GREEN};
  std::vector<std::shared_ptr<Texture>> textures;
  for (const State s : states) {
    const char* what = TrafficLight::state_name(s);
    const auto texture = TrafficLight::make_indicator_texture(s);
    ASSERT_EQ(texture->width(), 64) << what;
    ASSERT_EQ(texture->height(), 64) << what;
    const Image& image = *texture->image();
    EXPECT_EQ(image.get_pixel(0, 0).a, 0.0F) << what;
    EXPECT_LT(image.get_pixel(0, 32).a, 0.1F) << what << ": the middle of an edge lies at r ≈ 0.98";
    const Color rim = image.get_pixel(32 + 22, 32);  // r ≈ 0.70
    EXPECT_LT(rim.r, 0.2F) << what;
    EXPECT_GT(rim.a, 0.9F) << what;
    int dark = 0;
    int lit = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 32; ++x) {
        ASSERT_EQ(image.get_pixel(x, y), image.get_pixel(63 - x, y)) << what << " at " << x << ", " << y;
      }
      for (int x = 0; x < 64; ++x) {
        // Whole pixels well inside the dot: either all symbol or all lit.
        const double px = (x + 0.5 - 32.0) / 32.0;
        const double py = (32.0 - (y + 0.5)) / 32.0;
        if (std::sqrt(px * px + py * py) > 0.5) continue;
        const bool all_in = TrafficLight::in_symbol(s, px - 0.016, py - 0.016) &&
                            TrafficLight::in_symbol(s, px + 0.016, py + 0.016) &&
                            TrafficLight::in_symbol(s, px - 0.016, py + 0.016) &&
                            TrafficLight::in_symbol(s, px + 0.016, py - 0.016);
        const bool all_out = !TrafficLight::in_symbol(s, px - 0.016, py - 0.016) &&
                             !TrafficLight::in_symbol(s, px + 0.016, py + 0.016) &&
                             !TrafficLight::in_symbol(s, px - 0.016, py + 0.016) &&
                             !TrafficLight::in_symbol(s, px + 0.016, py - 0.016);
        const Color c = image.get_pixel(x, y);
        if (all_in) {
          EXPECT_LT(c.r, 0.15F) << what << " symbol at " << x << ", " << y;
          ++dark;
        } else if (all_out) {
          EXPECT_EQ(c, Colors::WHITE) << what << " dot at " << x << ", " << y;
          ++lit;
        }
        EXPECT_EQ(c.a, 1.0F) << what << " at " << x << ", " << y;
      }
    }
    // Enough of each to read at a glance: the symbol and the lit dot around it.
    EXPECT_GT(dark, 60) << what;
    EXPECT_GT(lit, 300) << what;
    textures.push_back(texture);
  }
  for (std::size_t a = 0; a < textures.size(); ++a) {
    for (std::size_t b = a + 1; b < textures.size(); ++b) {
      int differing = 0;
      for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
          if (textures[a]->image()->get_pixel(x, y) != textures[b]->image()->get_pixel(x, y)) ++differing;
        }
      }
      EXPECT_GT(differing, 100) << TrafficLight::state_name(states[a]) << " against "
                                << TrafficLight::state_name(states[b]);
    }
  }
}

TEST(TrafficLightNames, StatesPrintTheirNames) {
  EXPECT_STREQ(TrafficLight::state_name(TrafficLight::RED), "RED");
  EXPECT_STREQ(TrafficLight::state_name(TrafficLight::AMBER), "AMBER");
  EXPECT_STREQ(TrafficLight::state_name(TrafficLight::GREEN), "GREEN");
}

}  // namespace
