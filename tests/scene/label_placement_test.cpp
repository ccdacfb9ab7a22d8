/*
 * Tests where a text label lands on screen and how large it is. The expected rectangle is rebuilt
 * from the parts the placement should agree with: the billboard's centre and scale, the shrink
 * factor for distance and the measured width of the text. Labels are styled and cameras placed by
 * two helpers, so a test changes only alignment, offset or distance. The last test needs no camera
 * and measures distances from points to a rectangle given by its corners.
 */
#include "scene/label_placement.h"

#include <cmath>

#include <gtest/gtest.h>

#include "scene/billboard.h"
#include "scene/camera.h"
#include "scene/text_label.h"
#include "text/text_layout.h"

namespace {

constexpr float PI_F = 3.14159265F;

// The rig's camera: 40° high, pitched 55° down onto pivot from distance.
void place_rig(Camera& cam, const glm::vec3& pivot, float distance) {
  cam.fov = 40.0;
  cam.near_clip = 0.3;
  cam.far_clip = 600.0;
  const float p = 55.0F * PI_F / 180.0F;
  cam.set_position(pivot + glm::vec3(0.0F, std::sin(p), std::cos(p)) * distance);
  // The aim comes after the position because it is taken from where the camera stands.
  cam.look_at(pivot);
}

void style_tow(TextLabel& l) {
  l.text = "TOW?";
  l.font_size = 40;
  l.outline_size = 12;
  l.pixel_size = 0.0011;
  l.fixed_size = true;
  l.min_distance_scale = 0.75;
}

TEST(LabelPlacement, DistanceScaleIsWholeUpCloseThenTheRootOfTheRatioDownToTheFloor) {
  struct Row {
    double depth;
    double floor;
    double expected;
  };
  // The rows fit √(30 / depth), held between the floor and 1. At 60 m that is √0.5 ≈ 0.707, so a
  // floor of 0.75 wins there while 0.5 does not; at 480 m it is √(1/16) = 0.25.
  const Row rows[] = {
      {5.0, 0.5, 1.0},
      {30.0, 0.5, 1.0},
      {60.0, 0.5, std::sqrt(0.5)},
      {120.0, 0.5, 0.5},
      {120.0, 0.3, 0.5},
      {60.0, 0.75, 0.75},
      {480.0, 0.0, 0.25},
      {120.0, 1.0, 1.0},  // a label that keeps its size
      {120.0, 2.0, 1.0},  // and one asking to grow does not
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(label_distance_scale(r.depth, r.floor), r.expected, 1e-12) << r.depth << " m, floor " << r.floor;
  }
}

// The rectangle is the text's measured box and its outline, around the projected anchor
// moved by text_offset, at the billboard's scale times the distance shrink.
TEST(LabelPlacement, RectangleIsTheMeasuredTextAndOutlineAtTheShrunkScale) {
  const glm::vec2 view(1280.0F, 720.0F);
  const glm::vec3 anchor(80.0F, 16.0F, 36.0F);
  TextLabel label;
  style_tow(label);
  label.text_offset = {0.0F, 66.0F};
  // Measured at the label's own font size, so the width is in text pixels and has to be multiplied
  // by the placement's scale to become screen pixels.
  const float width = text_width(builtin_font(), label.text, 40.0F);
  for (const float distance : {10.0F, 52.0F, 120.0F}) {
    Camera cam;
    place_rig(cam, {80.0F, 13.0F, 36.0F}, distance);
    const LabelPlacement p = place_label(cam, view, label, anchor);
    ASSERT_TRUE(p.visible) << distance;
    const BillboardPlacement b = place_billboard(cam, view, anchor, label.pixel_size, true);
    // 0.75 repeats the min_distance_scale from style_tow; the two must change together.
    const float shrink = static_cast<float>(label_distance_scale(b.depth, 0.75));
    EXPECT_FLOAT_EQ(p.scale, b.scale * shrink) << distance;
    EXPECT_FLOAT_EQ(p.depth, b.depth) << distance;
    EXPECT_NEAR(p.center.x, b.center.x, 1e-3F) << distance;
    // A positive y offset lifts the label, so it is subtracted from a screen y that grows
    // downwards. The offset is in text pixels and shrinks with the label.
    EXPECT_NEAR(p.center.y, b.center.y - 66.0F * p.scale, 1e-3F) << distance;
    // An outline_size of 12 is the total over both sides, so 6 on each. That is why the box below
    // is wider and taller than the text by 12, not 24.
    EXPECT_FLOAT_EQ(p.outline, 6.0F);
    EXPECT_NEAR(p.max.x - p.min.x, (width + 12.0F) * p.scale, 1e-3F) << distance;
    // The height may differ by half a text pixel, unlike the width, which is held to a thousandth
    // of a screen pixel.
    EXPECT_NEAR(p.max.y - p.min.y, (40.0F + 12.0F) * p.scale, 0.5F * p.scale) << distance;
    EXPECT_NEAR(0.5F * (p.min.x + p.max.x), p.center.x, 1e-3F) << distance;
  }
  // Far off, the label is smaller than up close, but no smaller than its floor allows.
  Camera near_cam;
  place_rig(near_cam, {80.0F, 13.0F, 36.0F}, 10.0F);
  Camera far_cam;
  place_rig(far_cam, {80.0F, 13.0F, 36.0F}, 120.0F);
  const LabelPlacement near = place_label(near_cam, view, label, anchor);
  const LabelPlacement far = place_label(far_cam, view, label, anchor);
  // Fixed size cancels the ordinary perspective, so the ratio is the shrink alone. Near the pivot
  // it is 1; about 117 m away the root would be roughly 0.51, and the floor of 0.75 takes over.
  EXPECT_NEAR(far.scale / near.scale, 0.75F, 1e-4F);
}

TEST(LabelPlacement, AlignPutsTheBoxEdgeAtTheOffsetPoint) {
  const glm::vec2 view(1280.0F, 720.0F);
  const glm::vec3 anchor(80.0F, 20.0F, 36.0F);
  Camera cam;
  place_rig(cam, {80.0F, 13.0F, 36.0F}, 40.0F);
  TextLabel label;
  style_tow(label);
  label.text_offset = {25.0F, 0.0F};
  const glm::vec2 at = cam.world_to_screen(anchor, view);
  const LabelPlacement centred = place_label(cam, view, label, anchor);
  label.align = TextLabel::Align::LEFT;
  const LabelPlacement left = place_label(cam, view, label, anchor);
  label.align = TextLabel::Align::RIGHT;
  // The offset is mirrored so that the right-aligned label ends 25 text pixels left of the anchor,
  // as the left-aligned one starts 25 to its right.
  label.text_offset.x = -25.0F;
  const LabelPlacement right = place_label(cam, view, label, anchor);
  // One scale serves all three placements, because alignment and offset do not change the anchor's
  // depth.
  const float offset = 25.0F * centred.scale;
  EXPECT_NEAR(centred.center.x, at.x + offset, 1e-3F);
  EXPECT_NEAR(left.min.x, at.x + offset, 1e-3F);
  EXPECT_NEAR(right.max.x, at.x - offset, 1e-3F);
  // Only moved across: the same box, level with the centred one.
  EXPECT_NEAR(left.max.x - left.min.x, centred.max.x - centred.min.x, 1e-3F);
  EXPECT_FLOAT_EQ(left.min.y, centred.min.y);
  EXPECT_FLOAT_EQ(right.max.y, centred.max.y);
}

TEST(LabelPlacement, NothingToPlaceBehindTheCameraOrWithoutText) {
  const glm::vec2 view(1280.0F, 720.0F);
  Camera cam;
  place_rig(cam, {80.0F, 13.0F, 36.0F}, 30.0F);
  TextLabel label;
  style_tow(label);
  // The third basis column points backwards, so this point is 4 m behind the eye.
  const glm::vec3 behind = cam.global_position() + cam.global_basis()[2] * 4.0F;
  EXPECT_FALSE(place_label(cam, view, label, behind).visible);
  label.text.clear();
  // This point is in front of the camera, 1 m above the pivot, so the empty text is the only
  // reason for the label to be hidden.
  EXPECT_FALSE(place_label(cam, view, label, {80.0F, 14.0F, 36.0F}).visible);
}

TEST(LabelPlacement, RectDistanceIsZeroInsideAndEuclideanOutside) {
  LabelPlacement p;
  // The corners are all that this test sets. Since y grows downwards, min is the top left and max
  // the bottom right.
  p.min = {100.0F, 50.0F};
  p.max = {160.0F, 80.0F};
  struct Row {
    glm::vec2 at;
    double expected;
  };
  const Row rows[] = {
      {{130.0F, 60.0F}, 0.0}, {{100.0F, 80.0F}, 0.0},  // inside, and on a corner
      {{90.0F, 60.0F}, 10.0},                           // beside
      {{130.0F, 88.0F}, 8.0},                           // below
      {{163.0F, 46.0F}, 5.0},                           // off a corner: 3, 4, 5
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(label_rect_distance(p, r.at), r.expected) << r.at.x << ", " << r.at.y;
}

}  // namespace
