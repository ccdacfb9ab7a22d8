#include "world/day_night_cycle.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "../voxel/materials_once.h"
#include "scene/scene_tree.h"
#include "voxel/shared_materials.h"
#include "world/lamp_pool.h"

namespace {

using SharedMaterials::Kind;

class DayNightCycleTest : public ::testing::Test {
 protected:
  void SetUp() override { test_materials::ensure(); }
};

void expect_color_near(const Color& actual, const Color& expected, float tol, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, tol) << what;
  EXPECT_NEAR(actual.g, expected.g, tol) << what;
  EXPECT_NEAR(actual.b, expected.b, tol) << what;
}

// The way a directional light shines: its node's local −z in world space.
glm::dvec3 shine_direction(const Node& light) { return -glm::dvec3(light.global_basis()[2]); }

TEST(DayNightFog, CurveAtTheListedHours) {
  struct Case {
    double hour;
    double fog;
  };
  const Case cases[] = {
      {0.0, 0.6},     {3.0, 0.8592},  {5.0, 1.0},     {6.0, 1.0},     {7.0, 1.0},
      {8.0, 0.84375}, {9.0, 0.5},     {10.0, 0.15625}, {11.0, 0.0},   {12.0, 0.0},
      {15.0, 0.0},    {19.0, 0.0},    {20.0, 0.0624}, {21.0, 0.2112}, {22.0, 0.3888},
      {23.0, 0.5376},
  };
  for (const Case& c : cases) EXPECT_NEAR(DayNightCycle::fog_at(c.hour), c.fog, 1e-4) << "hour " << c.hour;
}

TEST(DayNightFog, ContinuousAtMidnightAndNoonAndShownFromAbout1923To1046) {
  EXPECT_NEAR(DayNightCycle::fog_at(23.999999), DayNightCycle::fog_at(0.0), 1e-6);
  EXPECT_NEAR(DayNightCycle::fog_at(11.999999), 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(DayNightCycle::fog_at(12.0), 0.0);
  // The threshold of 0.01 is crossed between these hours.
  EXPECT_GT(DayNightCycle::fog_at(10.7), 0.01);
  EXPECT_LT(DayNightCycle::fog_at(10.77), 0.01);
  EXPECT_LT(DayNightCycle::fog_at(19.35), 0.01);
  EXPECT_GT(DayNightCycle::fog_at(19.42), 0.01);
  // Hours outside the day are taken round the clock.
  EXPECT_NEAR(DayNightCycle::fog_at(32.0), DayNightCycle::fog_at(8.0), 1e-12);
  EXPECT_NEAR(DayNightCycle::fog_at(-3.0), DayNightCycle::fog_at(21.0), 1e-12);
}

TEST_F(DayNightCycleTest, CreationBuildsSkyLightsAndMist) {
  DayNightCycle cycle;
  EXPECT_EQ(cycle.name, "DayNight");
  ASSERT_EQ(cycle.child_count(), 3U);
  EXPECT_EQ(cycle.child(0), &cycle.sun());
  EXPECT_EQ(cycle.child(1), &cycle.moon());
  EXPECT_EQ(cycle.child(2), &cycle.mist());
  EXPECT_EQ(cycle.sun().name, "Sun");
  EXPECT_EQ(cycle.moon().name, "Moon");
  EXPECT_EQ(cycle.mist().name, "Mist");
  EXPECT_DOUBLE_EQ(cycle.hour, 6.0);
  EXPECT_DOUBLE_EQ(cycle.elapsed(), 0.0);

  const DirectionalLight& sun = cycle.sun();
  EXPECT_EQ(sun.shadow_splits, 2);
  EXPECT_DOUBLE_EQ(sun.shadow_max_distance, 120.0);
  EXPECT_DOUBLE_EQ(sun.shadow_blur, 1.5);
  const DirectionalLight& moon = cycle.moon();
  EXPECT_EQ(moon.color, Color(0.6F, 0.7F, 1.0F));
  EXPECT_EQ(moon.shadow_splits, 2);
  EXPECT_DOUBLE_EQ(moon.shadow_max_distance, 120.0);

  const Environment& env = cycle.environment();
  ASSERT_NE(env.star_texture, nullptr);
  EXPECT_EQ(env.star_texture->width(), 1024);
  EXPECT_EQ(env.star_texture->height(), 512);
  EXPECT_DOUBLE_EQ(env.sun_halo_degrees, 20.0);
  EXPECT_DOUBLE_EQ(env.ambient_sky_contribution, 0.3);
  EXPECT_TRUE(env.sky_reflections);
  EXPECT_EQ(env.tonemapper, Environment::ToneMapper::FILMIC);
  EXPECT_TRUE(env.glow_enabled);
  EXPECT_DOUBLE_EQ(env.glow_intensity, 0.7);
  EXPECT_DOUBLE_EQ(env.glow_threshold, 1.0);
  EXPECT_DOUBLE_EQ(env.fog_height, 15.0);
  EXPECT_DOUBLE_EQ(env.fog_sky_affect, 0.4);
}

// What every hour derives, at hours chosen on both sides of the thresholds.
TEST_F(DayNightCycleTest, StateAtHoursAroundTheThresholds) {
  struct Case {
    double hour;
    double night;
    double fog;
    double lamp;
    double stars;
    bool sun_shown, sun_shadows, moon_shown, moon_shadows;
  };
  const Case cases[] = {
      {0.0, 1.0, 0.6, 2.2, 1.0, false, false, true, true},
      {5.0, 1.0, 1.0, 2.2, 1.0, false, false, true, true},
      // The sun just under −0.05, the moon up but too low for shadows.
      {5.75, 0.89236, 1.0, 2.2, 0.78472, false, false, true, false},
      // Dawn: the sun on the horizon, shown without shadows.
      {6.0, 0.71423, 1.0, 2.00325, 0.42846, true, false, false, false},
      // The sun at 0.05 casts shadows; the lamps are on their way down.
      {6.25, 0.49682, 1.0, 0.80750, 0.0, true, true, false, false},
      {12.0, 0.0, 0.0, 0.0, 0.0, true, true, false, false},
      {17.5, 0.28025, 0.0, 0.0, 0.0, true, true, false, false},
      {18.25, 0.89236, 0.0, 2.2, 0.78472, false, false, true, false},
  };
  Node level;
  std::vector<PointLight*> lamps{level.make_child<PointLight>(), level.make_child<PointLight>()};
  DayNightCycle cycle;
  cycle.set_lamp_lights(lamps);
  for (const Case& c : cases) {
    SCOPED_TRACE("hour " + std::to_string(c.hour));
    cycle.set_hour(c.hour);
    EXPECT_NEAR(cycle.night(), c.night, 1e-4);
    EXPECT_NEAR(cycle.fog(), c.fog, 1e-4);
    EXPECT_NEAR(cycle.lamp_energy(), c.lamp, 1e-4);
    for (const PointLight* lamp : lamps) {
      EXPECT_NEAR(lamp->energy, c.lamp, 1e-4);
      EXPECT_EQ(lamp->visible, c.lamp > 0.01);
    }
    EXPECT_NEAR(cycle.environment().star_tint.a, c.stars, 1e-4);
    EXPECT_EQ(cycle.environment().star_tint, Colors::WHITE.with_alpha(cycle.environment().star_tint.a));
    EXPECT_EQ(cycle.sun().visible, c.sun_shown);
    EXPECT_EQ(cycle.sun().shadow_enabled, c.sun_shadows);
    EXPECT_EQ(cycle.moon().visible, c.moon_shown);
    EXPECT_EQ(cycle.moon().shadow_enabled, c.moon_shadows);
    EXPECT_NEAR(cycle.sun().energy, (1.0 - c.night) * 1.25, 1e-4);
    EXPECT_NEAR(cycle.moon().energy, c.night * 0.22, 1e-4);
    // Fog and mist come and go together above an amount of 0.01.
    EXPECT_EQ(cycle.environment().fog_enabled, c.fog > 0.01);
    EXPECT_EQ(cycle.mist().visible, c.fog > 0.01);
  }
}

TEST_F(DayNightCycleTest, SunAndMoonPaths) {
  struct Case {
    double hour;
    glm::dvec3 sun;
  };
  const Case cases[] = {
      {6.0, {0.9119, 0.0, 0.4104}},   // rises in +x
      {12.0, {0.0, 0.8838, 0.4679}},  // highest, tilted towards +z
      {18.0, {-0.9119, 0.0, 0.4104}}, // sets in −x
      {0.0, {0.0, -0.8838, 0.4679}},
  };
  DayNightCycle cycle;
  for (const Case& c : cases) {
    SCOPED_TRACE("hour " + std::to_string(c.hour));
    cycle.set_hour(c.hour);
    const glm::dvec3 s = DayNightCycle::sun_direction_at(c.hour);
    EXPECT_NEAR(s.x, c.sun.x, 1e-4);
    EXPECT_NEAR(s.y, c.sun.y, 1e-4);
    EXPECT_NEAR(s.z, c.sun.z, 1e-4);
    // The moon stands opposite across the sky with the same tilt.
    const glm::dvec3 m = DayNightCycle::moon_direction_at(c.hour);
    const glm::dvec3 m_expected = glm::normalize(glm::dvec3(-c.sun.x, -c.sun.y, 0.45));
    EXPECT_NEAR(glm::length(m - m_expected), 0.0, 1e-4);
    // Both lights shine from their place in the sky towards the scene.
    EXPECT_NEAR(glm::length(shine_direction(cycle.sun()) + s), 0.0, 1e-5);
    EXPECT_NEAR(glm::length(shine_direction(cycle.moon()) + m), 0.0, 1e-5);
  }
}

TEST_F(DayNightCycleTest, SkySunAndMistColours) {
  struct Case {
    double hour;
    Color top, horizon, sun, mist, ambient;
    double ambient_energy;
  };
  const Color day_top = DayNightCycle::DAY_TOP;
  const Case cases[] = {
      // Noon: plain day colours, the sun white.
      {12.0, day_top, DayNightCycle::DAY_HORIZON, {1.0F, 0.96F, 0.9F}, DayNightCycle::DAY_MIST,
       {0.78F, 0.77F, 0.74F}, 1.0},
      // Midnight: plain night colours.
      {0.0, DayNightCycle::NIGHT_TOP, DayNightCycle::NIGHT_HORIZON, {1.0F, 0.6F, 0.35F},
       DayNightCycle::NIGHT_MIST, {0.13F, 0.15F, 0.26F}, 0.5},
      // Dawn (day 0.28577, dusk 1): an orange horizon, a warm sun, peach mist; the sun on the
      // horizon gives the full twilight of what is not yet day (0.71423), which pulls the
      // ambient light from its night-to-day blend towards the twilight's.
      {6.0, {0.07573F, 0.14788F, 0.27862F}, {0.68687F, 0.43459F, 0.31659F}, {1.0F, 0.6F, 0.35F},
       {0.63033F, 0.57068F, 0.55615F},
       lerp(Color{0.31575F, 0.32718F, 0.39717F}, DayNightCycle::TWILIGHT_AMBIENT, 0.71423),
       0.64289 + (DayNightCycle::TWILIGHT_AMBIENT_ENERGY - 0.64289) * 0.71423},
  };
  DayNightCycle cycle;
  for (const Case& c : cases) {
    SCOPED_TRACE("hour " + std::to_string(c.hour));
    cycle.set_hour(c.hour);
    const Environment& env = cycle.environment();
    expect_color_near(env.sky_top_color, c.top, 2e-5F, "sky top");
    expect_color_near(env.sky_horizon_color, c.horizon, 2e-5F, "sky horizon");
    expect_color_near(env.ground_horizon_color, c.horizon, 2e-5F, "ground horizon");
    expect_color_near(env.ground_bottom_color, c.top.scaled_rgb(0.7F), 2e-5F, "ground bottom");
    expect_color_near(cycle.sun().color, c.sun, 2e-5F, "sun");
    expect_color_near(cycle.mist_color(), c.mist, 2e-5F, "mist");
    expect_color_near(env.ambient_color, c.ambient, 2e-5F, "ambient");
    EXPECT_NEAR(env.ambient_energy, c.ambient_energy, 2e-5);
  }
}

TEST(DayNightTwilight, CurveAtTheListedHours) {
  struct Case {
    double hour, twilight;
  };
  const Case cases[] = {
      {12.0, 0.0},  {0.0, 0.0},  {3.0, 0.0},  // full day, deep night
      {6.0, 0.71423}, {18.0, 0.71423},    // the sun on the horizon: all that is not yet day
      {18.3, 0.91716}, {5.7, 0.91716},    // just under it, the same either side of the night
      {19.0, 0.59721}, {20.5, 0.0},       // fading out through the evening
      {6.5, 0.28025},                     // and handed over to the day after sunrise
  };
  for (const Case& c : cases) EXPECT_NEAR(DayNightCycle::twilight_at(c.hour), c.twilight, 1e-4) << c.hour;
}

// The light that falls on flat open ground, as luminance: the ambient part of the environment
// and the sun and moon by how high they stand.
double ground_light(const DayNightCycle& cycle) {
  const auto lum = [](const Color& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; };
  const Environment& env = cycle.environment();
  double light = lum(env.ambient_color.to_linear()) * env.ambient_energy;
  const DirectionalLight* lights[] = {&cycle.sun(), &cycle.moon()};
  for (const DirectionalLight* l : lights) {
    if (!l->visible) continue;
    const double up = std::max(0.0, -shine_direction(*l).y);
    light += lum(l->color.to_linear()) * l->energy * up;
  }
  return light;
}

TEST_F(DayNightCycleTest, TwilightIsLighterThanMidnight) {
  DayNightCycle cycle;
  double darkest_night = 0.0;
  for (const double h : {23.0, 0.0, 1.0, 2.0, 3.0}) {
    cycle.set_hour(h);
    darkest_night = std::max(darkest_night, ground_light(cycle));
  }
  cycle.set_hour(12.0);
  const double noon = ground_light(cycle);
  for (const double h : {17.75, 18.0, 18.3, 18.5, 19.0, 5.0, 5.5, 6.0, 6.25}) {
    cycle.set_hour(h);
    EXPECT_GT(ground_light(cycle), darkest_night) << "hour " << h;
    EXPECT_LT(ground_light(cycle), noon) << "hour " << h;
  }
}

TEST_F(DayNightCycleTest, FogAndMistFollowTheFogAmount) {
  DayNightCycle cycle;
  struct Case {
    double hour;
    double fog;
  };
  for (const Case c : {Case{6.0, 1.0}, Case{9.0, 0.5}, Case{22.0, 0.3888}}) {
    SCOPED_TRACE("hour " + std::to_string(c.hour));
    cycle.set_hour(c.hour);
    const Environment& env = cycle.environment();
    EXPECT_TRUE(env.fog_enabled);
    EXPECT_EQ(env.fog_light_color, cycle.mist_color());
    EXPECT_NEAR(env.fog_density, c.fog * 0.003, 1e-6);
    EXPECT_NEAR(env.fog_height_density, c.fog * 0.15, 1e-4);
    EXPECT_NEAR(env.fog_sun_scatter, c.fog * 0.15, 1e-4);
    const Material& mist = *cycle.mist().material();
    ASSERT_NE(mist.param<double>(GroundMistParams::DENSITY), nullptr);
    EXPECT_NEAR(*mist.param<double>(GroundMistParams::DENSITY), c.fog * 0.3, 1e-4);
    ASSERT_NE(mist.param<Color>(GroundMistParams::MIST_COLOR), nullptr);
    EXPECT_EQ(*mist.param<Color>(GroundMistParams::MIST_COLOR), cycle.mist_color());
    EXPECT_TRUE(cycle.mist().visible);
  }
  // 10.77 lies just past the threshold: fog off, mist hidden.
  cycle.set_hour(10.77);
  EXPECT_FALSE(cycle.environment().fog_enabled);
  EXPECT_FALSE(cycle.mist().visible);
}

TEST_F(DayNightCycleTest, NightStrengthsOfTheSharedMaterials) {
  DayNightCycle cycle;
  cycle.set_hour(12.0);
  EXPECT_DOUBLE_EQ(SharedMaterials::for_kind(Kind::HEADLIGHT)->emission_energy, 0.4);
  EXPECT_DOUBLE_EQ(SharedMaterials::for_kind(Kind::TAILLIGHT)->emission_energy, 0.5);
  EXPECT_DOUBLE_EQ(SharedMaterials::for_kind(Kind::LAMP)->emission_energy, 0.0);
  EXPECT_FLOAT_EQ(SharedMaterials::light_pool()->albedo_color.a, 0.0F);
  cycle.set_hour(0.0);
  EXPECT_DOUBLE_EQ(SharedMaterials::for_kind(Kind::HEADLIGHT)->emission_energy, 4.0);
  EXPECT_DOUBLE_EQ(SharedMaterials::for_kind(Kind::TAILLIGHT)->emission_energy, 3.0);
  EXPECT_DOUBLE_EQ(SharedMaterials::for_kind(Kind::LAMP)->emission_energy, 5.0);
  EXPECT_FLOAT_EQ(SharedMaterials::light_pool()->albedo_color.a, 0.5F);
  // Dawn, night 0.714: lamp heads at 5 × 0.714.
  cycle.set_hour(6.0);
  EXPECT_NEAR(SharedMaterials::for_kind(Kind::LAMP)->emission_energy, 5.0 * 0.71423, 1e-4);
}

TEST_F(DayNightCycleTest, LampPoolsFollowTheLamps) {
  struct Case {
    double hour, alpha;
  };
  DayNightCycle cycle;
  for (const Case c : {Case{12.0, 0.0}, Case{0.0, 0.22}, Case{6.0, 0.22 * 2.00325 / 2.2}, Case{6.25, 0.22 * 0.8075 / 2.2}}) {
    cycle.set_hour(c.hour);
    EXPECT_NEAR(LampPool::material()->albedo_color.a, c.alpha, 1e-4) << "hour " << c.hour;
  }
}

TEST_F(DayNightCycleTest, ClockAdvancesOneHourPer15SecondsAndWraps) {
  struct Case {
    double start;
    double dt;
    double hour;
  };
  const Case cases[] = {
      {6.0, 15.0, 7.0},     // one game hour per 15 s
      {6.0, 1.0, 6.0 + 4.0 / 60.0},  // four game minutes per second
      {23.5, 15.0, 0.5},    // wraps from 24 to 0
      {12.0, 360.0, 12.0},  // a whole day
      {6.0, 0.0, 6.0},
  };
  for (const Case& c : cases) {
    DayNightCycle cycle;
    cycle.hour = c.start;
    cycle.update(c.dt);
    EXPECT_NEAR(cycle.hour, c.hour, 1e-9) << "from " << c.start << " by " << c.dt;
    EXPECT_DOUBLE_EQ(cycle.elapsed(), c.dt);
  }
}

TEST_F(DayNightCycleTest, ClockFollowsTimeScaleAndStandsStillWhilePaused) {
  SceneTree tree;
  auto* cycle = tree.root().make_child<DayNightCycle>();
  tree.set_time_scale(3.0);
  tree.frame(1.0);  // 12 game minutes at speed 3
  EXPECT_NEAR(cycle->hour, 6.2, 1e-9);
  EXPECT_DOUBLE_EQ(cycle->elapsed(), 3.0);
  tree.set_paused(true);
  for (int i = 0; i < 10; ++i) tree.frame(1.0);
  EXPECT_NEAR(cycle->hour, 6.2, 1e-9);
  EXPECT_DOUBLE_EQ(cycle->elapsed(), 3.0);
  tree.set_paused(false);
  tree.set_time_scale(1.0);
  tree.frame(0.5);
  EXPECT_NEAR(cycle->hour, 6.2 + 2.0 / 60.0, 1e-9);
}

TEST_F(DayNightCycleTest, ElapsedTimeBlinksTheAmberLampsAndSurvivesANewHour) {
  DayNightCycle cycle;
  const auto& amber = SharedMaterials::for_kind(Kind::AMBER);
  cycle.update(0.25);
  EXPECT_DOUBLE_EQ(amber->emission_energy, 4.0);
  cycle.update(0.5);  // 0.75 s
  EXPECT_DOUBLE_EQ(amber->emission_energy, 0.1);
  // A level start sets the clock; the blink timer goes on.
  cycle.set_hour(6.0);
  cycle.update(0.5);  // 1.25 s
  EXPECT_DOUBLE_EQ(cycle.elapsed(), 1.25);
  EXPECT_DOUBLE_EQ(amber->emission_energy, 4.0);
}

TEST_F(DayNightCycleTest, ClockText) {
  struct Case {
    double hour;
    const char* text;
  };
  const Case cases[] = {
      {6.0, "06:00"},  {13.999, "13:59"}, {0.5, "00:30"},  {23.9999, "23:59"},
      {0.0, "00:00"},  {6.1, "06:06"},    {12.75, "12:45"},
      // Set from outside the day: read round the clock.
      {30.0, "06:00"}, {-3.0, "21:00"},   {-0.25, "23:45"},
  };
  DayNightCycle cycle;
  for (const Case& c : cases) {
    cycle.hour = c.hour;
    EXPECT_EQ(cycle.clock_text(), c.text) << "hour " << c.hour;
  }
}

TEST_F(DayNightCycleTest, HoursOutsideTheDayAreWrappedNotCarried) {
  DayNightCycle cycle;
  cycle.hour = -3.0;  // e.g. --hour=-3
  cycle.update(15.0);
  EXPECT_NEAR(cycle.hour, 22.0, 1e-9);
  cycle.hour = 49.0;
  cycle.update(0.0);
  EXPECT_NEAR(cycle.hour, 1.0, 1e-9);
  cycle.set_hour(std::nan(""));
  EXPECT_DOUBLE_EQ(cycle.hour, GameConfig::START_HOUR);
  // A broken frame time does not poison the clock.
  cycle.update(std::nan(""));
  cycle.update(-5.0);
  EXPECT_DOUBLE_EQ(cycle.hour, GameConfig::START_HOUR);
  EXPECT_DOUBLE_EQ(cycle.elapsed(), 15.0);
}

TEST_F(DayNightCycleTest, LampsOfADestroyedLevelAreSkipped) {
  DayNightCycle cycle;
  auto old_level = std::make_unique<Node>("Level");
  std::vector<PointLight*> old_lamps{old_level->make_child<PointLight>()};
  cycle.set_lamp_lights(old_lamps);
  old_level.reset();  // the level went before the shell handed over the next one's lamps
  cycle.set_hour(0.0);
  cycle.update(1.0);

  Node level;
  std::vector<PointLight*> lamps{level.make_child<PointLight>()};
  lamps[0]->energy = 0.0;
  cycle.set_lamp_lights(lamps);
  ASSERT_EQ(cycle.lamp_lights.size(), 1U);
  cycle.update(0.0);
  EXPECT_DOUBLE_EQ(lamps[0]->energy, 2.2);
  EXPECT_TRUE(lamps[0]->visible);
}

TEST_F(DayNightCycleTest, ShadowDistanceFollowsTheCameraDistance) {
  struct Case {
    double camera;
    double shadow;
  };
  const Case cases[] = {{10.0, 40.0}, {52.0, 114.4}, {120.0, 220.0}, {5.0, 40.0}, {100.0, 220.0}};
  DayNightCycle cycle;
  for (const Case& c : cases) {
    cycle.set_shadow_distance(DayNightCycle::shadow_distance_for(c.camera));
    EXPECT_NEAR(cycle.sun().shadow_max_distance, c.shadow, 1e-9) << "camera " << c.camera;
    EXPECT_NEAR(cycle.moon().shadow_max_distance, c.shadow, 1e-9) << "camera " << c.camera;
  }
}

}  // namespace
