/*
 * Checks the steps that build cascaded shadow maps. Cascades::splits divides the view depth into
 * slices, slice_corners finds the eight corners of one slice from the camera's matrices, and
 * clip_to_heights can cut that slice down to a range of heights. fit then takes the points, the
 * sun's direction and the map size, and returns the light's matrix with its half size and texel
 * size. The tests give slice_corners fixed depths, so each step is checked apart from splits.
 */
#include "render/cascades.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

// Kept as two matrices because slice_corners takes them separately.
struct View {
  glm::mat4 view;
  glm::mat4 projection;
};

// The pivot lies exactly `distance` along the view line, so at 52 m it falls inside the slices
// from 40 to 90 m used below.
View rig_view(const glm::vec3& pivot, float distance) {
  const float p = glm::radians(55.0F);
  const glm::vec3 eye = pivot + glm::vec3(0.0F, std::sin(p), std::cos(p)) * distance;
  return {glm::lookAt(eye, pivot, {0, 1, 0}), glm::perspective(glm::radians(40.0F), 16.0F / 9.0F, 0.3F, 600.0F)};
}

TEST(RenderCascades, SplitsRunFromNearToFarByTheChosenMix) {
  struct Case {
    float near, far, lambda;
    int count;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {10.0F, 110.0F, 0.0F, 2, {10.0F, 60.0F, 110.0F}},                   // even
      {1.0F, 100.0F, 1.0F, 2, {1.0F, 10.0F, 100.0F}},                     // same ratio each
      {1.0F, 100.0F, 0.5F, 2, {1.0F, 30.25F, 100.0F}},                    // halfway between
      {2.0F, 32.0F, 1.0F, 4, {2.0F, 4.0F, 8.0F, 16.0F, 32.0F}},
      {5.0F, 50.0F, 0.0F, 1, {5.0F, 50.0F}},
  };
  for (const Case& c : cases) {
    const std::vector<float> s = Cascades::splits(c.near, c.far, c.count, c.lambda);
    ASSERT_EQ(s.size(), c.expected.size());
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i], c.expected[i], 1e-3F) << "split " << i;
  }
}

// Every argument is out of range: a near of zero, a far behind it, no slices and a lambda above 1.
// The result is still one slice with positive, rising distances; their exact values are left open.
TEST(RenderCascades, BadSplitInputIsAbsorbed) {
  const std::vector<float> none = Cascades::splits(0.0F, -5.0F, 0, 2.0F);
  ASSERT_EQ(none.size(), 2U);
  EXPECT_GT(none[0], 0.0F);
  EXPECT_GT(none[1], none[0]);
}

TEST(RenderCascades, SliceCornersLieOnTheViewVolumeAtTheirDepths) {
  const View v = rig_view({80, 13, 36}, 52.0F);
  const std::array<glm::vec3, 8> c = Cascades::slice_corners(v.view, v.projection, 40.0F, 90.0F);
  const glm::mat4 vp = v.projection * v.view;
  for (std::size_t i = 0; i < 8; ++i) {
    const glm::vec4 eye_space = v.view * glm::vec4(c[i], 1.0F);
    // The camera looks down its negative z, so depth is -z. The first four corners are the near
    // ones and the last four the far ones.
    EXPECT_NEAR(-eye_space.z, i < 4 ? 40.0F : 90.0F, 1e-2F);
    const glm::vec4 clip = vp * glm::vec4(c[i], 1.0F);
    // A corner sits where two sides of the view meet, so x and y are both 1 in size; the signs are
    // not checked.
    EXPECT_NEAR(std::fabs(clip.x / clip.w), 1.0F, 1e-3F);
    EXPECT_NEAR(std::fabs(clip.y / clip.w), 1.0F, 1e-3F);
  }
}

TEST(RenderCascades, TheLightViewHoldsTheWholeSlice) {
  const View v = rig_view({80, 13, 36}, 52.0F);
  // One sun is low, one straight overhead and one in between. The overhead one is parallel to the
  // y axis, where a light view built with y as its up vector would collapse.
  const glm::vec3 suns[] = {glm::normalize(glm::vec3(-0.9F, -0.1F, -0.4F)), glm::vec3(0.0F, -1.0F, 0.0F),
                            glm::normalize(glm::vec3(0.0F, -0.884F, -0.468F))};
  for (const glm::vec3& sun : suns) {
    const auto corners = Cascades::slice_corners(v.view, v.projection, 35.0F, 60.0F);
    const Cascades::Fit f = Cascades::fit(corners, sun, 2048);
    for (const glm::vec3& p : corners) {
      const glm::vec4 clip = f.view_projection * glm::vec4(p, 1.0F);
      // The values are compared without dividing by w, which holds for an orthographic light
      // projection.
      EXPECT_LE(std::fabs(clip.x), 1.0F);
      EXPECT_LE(std::fabs(clip.y), 1.0F);
      EXPECT_GE(clip.z, -1.0F);
      EXPECT_LE(clip.z, 1.0F);
    }
    EXPECT_NEAR(f.texel.x, 2.0F * f.half_size.x / 2048.0F, 1e-6F);
    EXPECT_NEAR(f.texel.y, 2.0F * f.half_size.y / 2048.0F, 1e-6F);
  }
}

TEST(RenderCascades, ShadowTexelsHoldStillWhileTheCameraPans) {
  // Panning moves the slice; the light view must move by whole texels only, or every shadow
  // edge would crawl as the camera moves.
  const glm::vec3 sun = glm::normalize(glm::vec3(-0.5F, -0.8F, -0.3F));
  const View a = rig_view({80.0F, 13.0F, 36.0F}, 52.0F);
  const Cascades::Fit fa = Cascades::fit(Cascades::slice_corners(a.view, a.projection, 40.0F, 70.0F), sun, 2048);
  // The steps run from about a centimetre to a few metres, so that the snapping is tried on small
  // and large pans.
  for (const float dx : {0.013F, 0.37F, 2.9F}) {
    const View b = rig_view({80.0F + dx, 13.0F, 36.0F}, 52.0F);
    const Cascades::Fit fb = Cascades::fit(Cascades::slice_corners(b.view, b.projection, 40.0F, 70.0F), sun, 2048);
    // The sizes must be exactly equal: with texels of different size in the two maps, a shift in
    // whole texels would mean nothing.
    ASSERT_EQ(fa.half_size, fb.half_size) << dx;
    // A fixed world point lands on the same sub-texel position in both maps.
    const glm::vec3 p(81.234F, 13.0F, 35.5F);
    const glm::vec4 ca = fa.view_projection * glm::vec4(p, 1.0F);
    const glm::vec4 cb = fb.view_projection * glm::vec4(p, 1.0F);
    for (int a = 0; a < 2; ++a) {
      // Turns clip space from -1 to 1 into texels from 0 to 2048: 0 lands on 1024, and 0.25 on
      // 1280.
      const float ta = (ca[a] * 0.5F + 0.5F) * 2048.0F;
      const float tb = (cb[a] * 0.5F + 0.5F) * 2048.0F;
      const float shift = ta - tb;
      // The distance to the nearest whole number is what matters, not the shift itself; two
      // hundredths of a texel are left for rounding.
      EXPECT_NEAR(shift, std::round(shift), 2e-2F) << dx << " axis " << a;
    }
  }
}

TEST(RenderCascades, TheLightBoxHugsTheSliceAndTexelsFollowTheMapSize) {
  const View v = rig_view({80, 13, 36}, 52.0F);
  const glm::vec3 noon = glm::normalize(glm::vec3(0.0F, -0.884F, -0.468F));
  const auto corners = Cascades::slice_corners(v.view, v.projection, 40.0F, 90.0F);
  const Cascades::Fit big = Cascades::fit(corners, noon, 2048);
  const Cascades::Fit small = Cascades::fit(corners, noon, 1024);
  // The snap's padding grows with the texel, so the sizes agree to a step or two.
  EXPECT_NEAR(small.half_size.x, big.half_size.x, 0.25F);
  // The box stays nearly the same while half as many texels cover it, so each is twice as large.
  EXPECT_NEAR(small.texel.x / big.texel.x, 2.0F, 0.01F);
  // Each side of the box reaches a corner within the padding: no texel is wasted beyond it.
  for (int a = 0; a < 2; ++a) {
    // Both start far outside clip space, so the first corner replaces them.
    float lo = 1e9F;
    float hi = -1e9F;
    for (const glm::vec3& p : corners) {
      const glm::vec4 clip = big.view_projection * glm::vec4(p, 1.0F);
      lo = std::min(lo, clip[a]);
      hi = std::max(hi, clip[a]);
    }
    // Clip space is 2 wide, so the corners must fill at least 97% of it on each axis.
    EXPECT_GT(hi - lo, 2.0F * 0.97F) << "axis " << a;
  }
}

TEST(RenderCascades, ClippingToHeightsKeepsOnlyTheSliceBetweenThem) {
  const View v = rig_view({80, 13, 36}, 52.0F);
  const auto corners = Cascades::slice_corners(v.view, v.projection, 40.0F, 90.0F);
  const std::vector<glm::vec3> clipped = Cascades::clip_to_heights(corners, 8.0F, 30.0F);
  // A solid piece of the slice has at least four corners; the exact number depends on how the two
  // heights cut it.
  ASSERT_GE(clipped.size(), 4U);
  for (const glm::vec3& p : clipped) {
    EXPECT_GE(p.y, 8.0F - 1e-3F);
    EXPECT_LE(p.y, 30.0F + 1e-3F);
    // Still inside the camera's view volume, between the slice's depths.
    const glm::vec4 e = v.view * glm::vec4(p, 1.0F);
    EXPECT_GE(-e.z, 40.0F - 1e-2F);
    EXPECT_LE(-e.z, 90.0F + 1e-2F);
  }
  // The ground under the pivot lies in the slab and in the slice: its light box covers it.
  const glm::vec3 sun = glm::normalize(glm::vec3(0.3F, -0.85F, -0.45F));
  const Cascades::Fit tight = Cascades::fit(clipped, sun, 1024);
  const Cascades::Fit loose = Cascades::fit(corners, sun, 1024);
  const glm::vec4 clip = tight.view_projection * glm::vec4(80.0F, 13.0F, 36.0F, 1.0F);
  EXPECT_LE(std::fabs(clip.x), 1.0F);
  EXPECT_LE(std::fabs(clip.y), 1.0F);
  // This is the gain from clipping: a box under 80% of the area gives finer shadow texels from the
  // same map.
  EXPECT_LT(tight.half_size.x * tight.half_size.y, 0.8F * loose.half_size.x * loose.half_size.y);
  // A slab the slice never reaches leaves the corners as they were.
  EXPECT_EQ(Cascades::clip_to_heights(corners, 1000.0F, 2000.0F).size(), 8U);
}

}  // namespace
