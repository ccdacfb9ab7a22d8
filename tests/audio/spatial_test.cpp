// Where a sound sits: the distance law, the pan by screen side and the map's edge.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/spatial.h"

namespace {

namespace spatial = audio::spatial;

TEST(Spatial, LoudnessFallsWithDistance) {
  struct Case {
    double distance, gain;
  };
  const Case cases[] = {{0.0, 1.0}, {25.0, 0.5}, {50.0, 0.2}, {150.0, 1.0 / 37.0}, {-5.0, 1.0}};
  for (const Case& c : cases) EXPECT_NEAR(spatial::distance_gain(c.distance), c.gain, 1e-9) << c.distance;
  EXPECT_EQ(spatial::distance_gain(NAN), 0.0);
  // Barely heard at 150 m: about 30 dB under a sound at the focus.
  EXPECT_LT(20.0 * std::log10(spatial::distance_gain(150.0)), -30.0);
  double last = 2.0;
  for (double d = 0.0; d < 300.0; d += 7.5) {
    EXPECT_LT(spatial::distance_gain(d), last);
    last = spatial::distance_gain(d);
  }
}

TEST(Spatial, PanFollowsTheSideOfTheView) {
  struct Case {
    double across, pan;
  };
  const Case cases[] = {{0.0, 0.0}, {15.0, 0.5}, {-15.0, -0.5}, {30.0, 1.0}, {90.0, 1.0}, {-31.0, -1.0}};
  for (const Case& c : cases) EXPECT_NEAR(spatial::pan_for(c.across, 30.0), c.pan, 1e-9) << c.across;
  EXPECT_EQ(spatial::pan_for(10.0, 0.0), 0.0);
}

TEST(Spatial, BehindTheMapsFarEdgeIsSilent) {
  struct Case {
    double x, z;
    glm::vec3 forward;
    double gain;
  };
  const glm::vec3 up_screen{0.0F, 0.0F, -1.0F};  // the usual view: the far edge is z = 0
  const glm::vec3 along{1.0F, 0.0F, 0.0F};       // turned a quarter: the far edge is x = 160
  const Case cases[] = {
      {80.0, 36.0, up_screen, 1.0},   {0.0, 0.0, up_screen, 1.0},    {80.0, -3.0, up_screen, 0.5},
      {80.0, -6.0, up_screen, 0.0},   {80.0, -40.0, up_screen, 0.0},
      // Past the near edge (the camera's side) and the sides, where cars come in: heard.
      {80.0, 80.0, up_screen, 1.0},   {-30.0, 36.0, up_screen, 1.0}, {190.0, 36.0, up_screen, 1.0},
      {163.0, 36.0, along, 0.5},      {170.0, 36.0, along, 0.0},     {-30.0, 36.0, along, 1.0},
      {80.0, -3.0, along, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(spatial::edge_gain(c.x, c.z, 160.0, 72.0, c.forward), c.gain, 1e-9) << c.x << "," << c.z;
  }
  EXPECT_EQ(spatial::edge_gain(NAN, 0.0, 160.0, 72.0, up_screen), 0.0);
}

TEST(Spatial, PlaceCombinesDistanceZoomAndSide) {
  spatial::Listener listener;
  listener.focus = {80.0F, 13.0F, 36.0F};
  listener.right = {1.0F, 0.0F, 0.0F};
  listener.camera_distance = 0.0;
  listener.half_width = 20.0;
  const spatial::Placement here = spatial::place(listener, {80.0F, 13.0F, 36.0F});
  EXPECT_NEAR(here.gain, 1.0, 1e-6);
  EXPECT_NEAR(here.pan, 0.0, 1e-6);
  const spatial::Placement right = spatial::place(listener, {105.0F, 13.0F, 36.0F});
  EXPECT_NEAR(right.gain, 0.5, 1e-6);
  EXPECT_NEAR(right.pan, 1.0, 1e-6);
  // Straight ahead of the camera (up the screen) is in the middle, not to a side.
  const spatial::Placement far = spatial::place(listener, {80.0F, 13.0F, 11.0F});
  EXPECT_NEAR(far.pan, 0.0, 1e-6);
  // Zooming out moves the player away from everything.
  listener.camera_distance = 100.0;
  EXPECT_LT(spatial::place(listener, {80.0F, 13.0F, 36.0F}).gain, 0.5);
  // A view turned a quarter: the road's +x now runs up the screen, +z to the right.
  listener.camera_distance = 0.0;
  listener.right = {0.0F, 0.0F, 1.0F};
  EXPECT_NEAR(spatial::place(listener, {80.0F, 13.0F, 46.0F}).pan, 0.5, 1e-6);
  EXPECT_NEAR(spatial::place(listener, {100.0F, 13.0F, 36.0F}).pan, 0.0, 1e-6);
}

}  // namespace
