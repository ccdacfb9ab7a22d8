/*
 * Feeds hand-written draw lists to append_ui_draw_list and checks the vertices and draws that come
 * out. ListBuilder writes a list one command at a time; quads() then turns the resulting vertices
 * back into rectangles, six at a time, while describe() and expect_draws_tile_vertices() look at
 * the draws that cut those vertices into runs. Expected values are in drawable pixels with y
 * counted down from the top, except for scissors, whose y counts up from the bottom edge.
 * Appending to a UiBatch that already holds something continues it, which the tests with several
 * layers rely on.
 */
#include "render/ui_vertices.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include "gui/draw_list.h"
#include "render/frame_stats.h"
#include "text/sdf_font.h"

namespace {

// A draw list written command by command, as a layer would paint it.
struct ListBuilder {
  DrawList list;

  // Gives back the index that commands store, not the rectangle. Adding the same rectangle twice
  // makes two entries with different indices, which one test uses to show that clips are compared
  // by value. An index of -1 in a command means no clip.
  std::int32_t clip(const UiRect& r) {
    list.clips.push_back(r);
    return static_cast<std::int32_t>(list.clips.size() - 1);
  }
  // The reference returned points into list.boxes, so a test must finish its changes through it
  // before adding another box, since the vector may move its elements when it grows. The border
  // starts transparent so that only tests that set one see it.
  DrawList::Box& box(const UiRect& r, std::int32_t clip_index = -1, const Color& fill = Colors::WHITE) {
    DrawList::Box b;
    b.rect = r;
    b.fill = fill;
    b.border = Colors::TRANSPARENT;
    list.boxes.push_back(b);
    list.commands.push_back({DrawList::Kind::BOX, static_cast<std::uint32_t>(list.boxes.size() - 1), clip_index});
    return list.boxes.back();
  }
  DrawList::Text& text(const std::vector<GlyphQuad>& glyphs, std::int32_t clip_index = -1,
                       const Color& color = Colors::WHITE) {
    DrawList::Text t;
    // Read before the glyphs are appended, so it names the first of the new ones: with two glyphs
    // already in the list, a text of three gets first_glyph 2 and glyph_count 3.
    t.first_glyph = static_cast<std::uint32_t>(list.glyphs.size());
    t.glyph_count = static_cast<std::uint32_t>(glyphs.size());
    t.color = color;
    t.outline_color = Colors::BLACK;
    t.px_per_texel = 0.0F;  // no distance padding: the ink fills the quad
    list.glyphs.insert(list.glyphs.end(), glyphs.begin(), glyphs.end());
    list.texts.push_back(t);
    list.commands.push_back({DrawList::Kind::TEXT, static_cast<std::uint32_t>(list.texts.size() - 1), clip_index});
    return list.texts.back();
  }
};

GlyphQuad glyph(glm::vec2 min, glm::vec2 max, glm::vec2 uv_min = {0, 0}, glm::vec2 uv_max = {1, 1}) {
  return {min, max, uv_min, uv_max};
}

// A quad read back from the vertices: its kind, its corners and what its first vertex carries.
struct Quad {
  float kind = -1.0F;
  glm::vec2 min{0.0F}, max{0.0F};
  glm::vec2 local_min{0.0F}, local_max{0.0F};
  UiVertex v;
};

std::vector<Quad> quads(const UiBatch& b) {
  std::vector<Quad> out;
  // Each quad is two triangles, six vertices. The function returns a value, so a fatal ASSERT
  // macro cannot be used here; it records the failure and returns an empty vector, and the
  // caller's size check then stops the test before it indexes into it.
  if (b.vertices.size() % 6 != 0) {
    ADD_FAILURE() << b.vertices.size() << " vertices is not a whole number of quads";
    return out;
  }
  for (std::size_t i = 0; i < b.vertices.size(); i += 6) {
    Quad q;
    q.v = b.vertices[i];
    q.kind = q.v.params.x;
    q.min = q.max = q.v.position;
    q.local_min = q.local_max = q.v.local;
    for (std::size_t k = i; k < i + 6; ++k) {
      const UiVertex& v = b.vertices[k];
      // These values come from the command and must be the same at all six vertices; only position
      // and local may differ from corner to corner.
      if (v.params != q.v.params || v.color != q.v.color || v.radius != q.v.radius) {
        ADD_FAILURE() << "quad " << i / 6 << " mixes vertices of two commands";
      }
      // Taking the extremes over all six vertices makes the result independent of the corner order
      // and of which diagonal splits the quad.
      q.min = glm::min(q.min, v.position);
      q.max = glm::max(q.max, v.position);
      q.local_min = glm::min(q.local_min, v.local);
      q.local_max = glm::max(q.local_max, v.local);
    }
    out.push_back(q);
  }
  return out;
}

std::string describe(const UiBatch& b) {
  std::ostringstream s;
  for (const UiDraw& d : b.draws) {
    s << "[" << d.first << "+" << d.count;
    if (d.clipped) {
      s << " scissor " << d.scissor.x << "," << d.scissor.y << " " << d.scissor.width << "x" << d.scissor.height;
    } else {
      s << " unclipped";
    }
    s << "] ";
  }
  return s.str();
}

// The draws cover every vertex once, in order.
void expect_draws_tile_vertices(const UiBatch& b) {
  // Where the next draw has to start. Draws of 18, 6 and 6 vertices must begin at 0, 18 and 24 and
  // leave this at 30, the size of the vertex array; a gap, an overlap or an empty draw fails.
  std::uint32_t at = 0;
  for (const UiDraw& d : b.draws) {
    EXPECT_EQ(d.first, at) << describe(b);
    EXPECT_GT(d.count, 0U) << describe(b);
    at += d.count;
  }
  EXPECT_EQ(at, b.vertices.size()) << describe(b);
}

constexpr glm::vec2 SCALE_2{2.0F, 2.0F};
constexpr glm::ivec2 DRAWABLE{800, 600};  // a 400 × 300 view at twice the pixels

TEST(RenderUiVertices, RunsOfOneClipBecomeOneDrawWithItsScissorFlipped) {
  // Clips A, A, none, B, C; every clipped command pokes out of its clip, so each clip stays.
  ListBuilder l;
  const std::int32_t a = l.clip({10, 20, 100, 50});
  const std::int32_t b = l.clip({200, 0, 50, 300});
  // Starts at x 0, left of the clip's edge at 10, so clip A really cuts something. In the text
  // below, the second glyph runs to 116, past the clip's right edge at 110.
  l.box({0, 30, 40, 20}, a);
  l.text({glyph({100, 30}, {108, 42}), glyph({108, 30}, {116, 42})}, a);
  l.box({0, 0, 400, 10});
  l.box({200, 100, 60, 50}, b);
  l.box({0, 280, 100, 40}, l.clip({0, 250, 400, 40}));

  UiBatch out;
  append_ui_draw_list(l.list, SCALE_2, DRAWABLE, out);
  ASSERT_EQ(out.draws.size(), 4U) << describe(out);
  expect_draws_tile_vertices(out);
  EXPECT_EQ(out.draws[0].count, 6U * 3U) << "a box and two glyphs under clip A";
  EXPECT_TRUE(out.draws[0].clipped);
  // x 20..220, y 40..140 from the top of 600 rows: 460..560 from the bottom.
  EXPECT_EQ(out.draws[0].scissor, (UiScissor{20, 460, 200, 100}));
  EXPECT_FALSE(out.draws[1].clipped);
  EXPECT_EQ(out.draws[1].count, 6U);
  EXPECT_TRUE(out.draws[2].clipped);
  // Clip B covers the full 300 units of height, so its scissor spans all 600 rows and flipping
  // leaves y at 0.
  EXPECT_EQ(out.draws[2].scissor, (UiScissor{400, 0, 100, 600}));
  // The clip's y range 250..290 becomes 500..580 from the top, so its lower edge is 600 - 580 = 20
  // rows above the bottom.
  EXPECT_EQ(out.draws[3].scissor, (UiScissor{0, 20, 800, 80})) << "a clip straight after another";
}

TEST(RenderUiVertices, AClipThatCutsNothingOffIsDropped) {
  // A text field: its box, then its text clipped to the content area. Glyph quads of 20 px
  // text reach the baked padding (PADDING texels of 20/48 px) beyond the ink on every side,
  // past the clip.
  constexpr float PAD = static_cast<float>(SdfFont::PADDING) * 20.0F / SdfFont::BAKE_SIZE;
  // Builds a quad around ink that is 10 wide and runs from y 30 to 44, then grows it by the
  // padding. Only the ink's x changes between the cases, so the vertical edges of the clip decide
  // each result.
  const auto letter = [&](float x) { return glyph({x - PAD, 30 - PAD}, {x + 10 + PAD, 44 + PAD}); };
  struct Case {
    const char* what;
    float text_x;   // left edge of the ink
    float outline;  // reach of the outline beyond the ink
    bool clipped;
  };
  // The clip below spans x 20..110. Ink from 105 to 115 crosses its right edge, and ink at 21 with
  // an outline of 2 reaches 19, one unit past the left edge.
  const Case cases[] = {
      {"ink well inside", 50.0F, 0.0F, false},
      {"ink touching the clip's left edge", 20.0F, 0.0F, false},
      {"ink a fraction of a pixel over the left edge", 19.75F, 0.0F, true},
      {"ink across the clip's right edge", 105.0F, 0.0F, true},
      {"outline across the left edge", 21.0F, 2.0F, true},
  };
  for (const Case& c : cases) {
    ListBuilder l;
    l.box({10, 20, 110, 34});
    const std::int32_t content = l.clip({20, 25, 90, 24});
    DrawList::Text& t = l.text({letter(c.text_x)}, content);
    // Tells the builder how much of the quad is padding. With the 0 that ListBuilder sets, the
    // whole quad would count as ink, and even ink that just touches the edge would need the clip.
    t.px_per_texel = 20.0F / SdfFont::BAKE_SIZE;
    t.outline = c.outline;
    l.box({20, 25, 90, 24}, content).fill = Color(1.0F, 1.0F, 1.0F, 0.5F);  // fills its clip exactly

    UiBatch out;
    append_ui_draw_list(l.list, {1.0F, 1.0F}, DRAWABLE, out);
    expect_draws_tile_vertices(out);
    if (c.clipped) {
      // The text keeps its clip and so splits the run: the field's box, the text, then the last
      // box. That last box has the same clip index but fills the rectangle exactly, so it goes
      // back to unclipped.
      ASSERT_EQ(out.draws.size(), 3U) << c.what << ": " << describe(out);
      EXPECT_TRUE(out.draws[1].clipped) << c.what;
      EXPECT_EQ(out.draws[1].count, 6U) << c.what;
    } else {
      // With the text's clip dropped, nothing separates the three commands and they share one
      // unclipped draw.
      EXPECT_EQ(out.draws.size(), 1U) << c.what << ": " << describe(out);
      EXPECT_FALSE(out.draws[0].clipped) << c.what;
    }
  }
}

TEST(RenderUiVertices, LayersContinueTheLastDrawWhenTheirClipsAgree) {
  // The HUD ends unclipped and the menu starts unclipped; the menu's scroll area clips with
  // a rectangle of its own, then again with an equal one under a separate entry.
  ListBuilder hud;
  const std::int32_t hud_clip = hud.clip({0, 0, 100, 100});
  hud.box({50, 50, 100, 100}, hud_clip);
  hud.box({0, 200, 400, 100});
  ListBuilder menu;
  menu.box({100, 100, 200, 100});
  const std::int32_t scroll = menu.clip({150, 120, 100, 60});
  // Runs from y 120 to 320, past the clip's lower edge at 180, and the glyph below crosses its
  // right edge at 250. Both need to be cut, otherwise their clips would be dropped and they would
  // join the unclipped draw before them.
  menu.box({150, 120, 100, 200}, scroll);
  const std::int32_t same_as_scroll = menu.clip({150, 120, 100, 60});
  menu.text({glyph({240, 130}, {260, 145})}, same_as_scroll);

  UiBatch out;
  append_ui_draw_list(hud.list, SCALE_2, DRAWABLE, out);
  // Goes into the same batch, so the menu's first box can extend the HUD's last draw although it
  // comes from another list.
  append_ui_draw_list(menu.list, SCALE_2, DRAWABLE, out);
  ASSERT_EQ(out.draws.size(), 3U) << describe(out);
  expect_draws_tile_vertices(out);
  EXPECT_EQ(out.draws[1].count, 12U) << "the HUD's last box and the menu's first share a draw";
  EXPECT_EQ(out.draws[2].count, 12U) << "equal clip rectangles share a draw";
  // The clip covers x 300..500 and y 240..360 from the top; 600 - 360 gives the 240 from the
  // bottom.
  EXPECT_EQ(out.draws[2].scissor, (UiScissor{300, 240, 200, 120}));
}

TEST(RenderUiVertices, BoxesLandOnScaledPixelsWithScaledRadiiAndBorders) {
  ListBuilder l;
  DrawList::Box& b = l.box({10, 20, 30, 40}, -1, Color(0.5F, 0.25F, 1.0F, 0.75F));
  b.border = Color(1.0F, 0.0F, 0.0F, 1.0F);
  // The third radius is far too large on purpose: 100 at the smaller scale of 2 would be 200
  // pixels, and it has to be held at 30, half of the box's 60 pixel width.
  b.radius = {4.0F, 0.0F, 100.0F, 2.0F};
  b.border_width = {1.0F, 2.0F, 1.0F, 4.0F};

  UiBatch out;
  append_ui_draw_list(l.list, {2.0F, 3.0F}, {800, 900}, out);
  const std::vector<Quad> q = quads(out);
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].kind, UiVertex::BOX);
  // x 20..80, y 60..180, with a pixel to spare round it for the smoothed edge.
  EXPECT_EQ(q[0].min, glm::vec2(19.0F, 59.0F));
  EXPECT_EQ(q[0].max, glm::vec2(81.0F, 181.0F));
  // For a box, local is the offset from its centre at (50, 120): 19 - 50 = -31 and 59 - 120 = -61,
  // the spare pixel included.
  EXPECT_EQ(q[0].local_min, glm::vec2(-31.0F, -61.0F));
  EXPECT_EQ(q[0].local_max, glm::vec2(31.0F, 61.0F));
  EXPECT_EQ(glm::vec2(q[0].v.params.y, q[0].v.params.z), glm::vec2(30.0F, 60.0F)) << "half size";
  // Radii by the smaller scale, no larger than half the shorter side.
  EXPECT_EQ(q[0].v.radius, glm::vec4(8.0F, 0.0F, 30.0F, 4.0F));
  // Left and right widths by the x scale, top and bottom by the y scale.
  EXPECT_EQ(q[0].v.border, glm::vec4(2.0F, 6.0F, 2.0F, 12.0F));
  EXPECT_EQ(q[0].v.color, glm::vec4(0.5F, 0.25F, 1.0F, 0.75F));
  EXPECT_EQ(q[0].v.color2, glm::vec4(1.0F, 0.0F, 0.0F, 1.0F));
}

TEST(RenderUiVertices, BoxEdgesAndHairlinesSnapToWholePixels) {
  ListBuilder l;
  // At scale 1.5 the top lies at 15 and the bottom at 15.3. Both round to 15, so without a minimum
  // of one pixel the box would vanish.
  DrawList::Box& b = l.box({10.2F, 10.0F, 20.5F, 0.2F});
  b.border = Colors::BLACK;
  // The widths scale to 0.525, 0, 2.55 and 0 pixels.
  b.border_width = {0.35F, 0.0F, 1.7F, 0.0F};

  UiBatch out;
  append_ui_draw_list(l.list, {1.5F, 1.5F}, {600, 450}, out);
  const std::vector<Quad> q = quads(out);
  ASSERT_EQ(q.size(), 1U);
  // 15.3 .. 46.05 rounds to 15 .. 46; the 0.3 px tall sliver keeps one row.
  EXPECT_EQ(q[0].min + 1.0F, glm::vec2(15.0F, 15.0F));
  EXPECT_EQ(q[0].max - 1.0F, glm::vec2(46.0F, 16.0F));
  // A border thinner than a pixel still shows as one; none stays none.
  EXPECT_EQ(q[0].v.border, glm::vec4(1.0F, 0.0F, 3.0F, 0.0F));
}

TEST(RenderUiVertices, GlyphsLandOnScaledPixelsAndKeepTheirAtlasTexels) {
  ListBuilder l;
  DrawList::Text& t = l.text({glyph({10.5F, 20.25F}, {18.5F, 34.0F}, {100, 40}, {124, 82})});
  // Given in view units, so the drawable's scale of 3 multiplies it, as it does the outline: 0.5
  // becomes 1.5 pixels per texel and 3 becomes 9.
  t.px_per_texel = 0.5F;
  t.outline = 3.0F;
  t.color = Color(1.0F, 0.9F, 0.5F, 1.0F);

  UiBatch out;
  append_ui_draw_list(l.list, {3.0F, 3.0F}, {1170, 2532}, out);
  const std::vector<Quad> q = quads(out);
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].kind, UiVertex::GLYPH);
  EXPECT_EQ(q[0].min, glm::vec2(31.5F, 60.75F)) << "glyph positions are not snapped";
  EXPECT_EQ(q[0].max, glm::vec2(55.5F, 102.0F));
  // For a glyph, local carries atlas texels and not an offset from the centre as for a box, so the
  // scale must leave it alone.
  EXPECT_EQ(q[0].local_min, glm::vec2(100.0F, 40.0F));
  EXPECT_EQ(q[0].local_max, glm::vec2(124.0F, 82.0F));
  EXPECT_FLOAT_EQ(q[0].v.params.y, 1.5F) << "drawable pixels per texel";
  EXPECT_FLOAT_EQ(q[0].v.params.z, 9.0F) << "outline reach in drawable pixels";
  EXPECT_EQ(q[0].v.color, glm::vec4(1.0F, 0.9F, 0.5F, 1.0F));
  EXPECT_EQ(q[0].v.color2, glm::vec4(0.0F, 0.0F, 0.0F, 1.0F));
}

TEST(RenderUiVertices, AnOutlineInATransparentColourReachesNowhere) {
  ListBuilder l;
  // The text's own colour is still white, so its quad has to be there; only the reach of the
  // outline, which would be 4 × 2 = 8 pixels, drops to 0.
  DrawList::Text& t = l.text({glyph({0, 0}, {8, 12})});
  t.outline = 4.0F;
  t.outline_color = Colors::TRANSPARENT;
  UiBatch out;
  append_ui_draw_list(l.list, SCALE_2, DRAWABLE, out);
  const std::vector<Quad> q = quads(out);
  ASSERT_EQ(q.size(), 1U);
  EXPECT_EQ(q[0].v.params.z, 0.0F);
}

TEST(RenderUiVertices, WhatShowsNothingAddsNoVerticesAndNoDraws) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas in the table captures
    // anything.
    void (*make)(ListBuilder&);
  };
  // The view is 400 units wide, so a box at x 500 lies beyond it. The clipped box ends at 60,
  // short of its clip at 100, and the glyph ends at y 12, above its clip at 20. The out-of-range
  // command names box 5 in a list that has no boxes, and has to be skipped rather than read.
  const Case cases[] = {
      {"an empty list", [](ListBuilder&) {}},
      {"a transparent box", [](ListBuilder& l) { l.box({10, 10, 50, 50}, -1, Colors::TRANSPARENT); }},
      {"a transparent box with a border colour but no width",
       [](ListBuilder& l) { l.box({10, 10, 50, 50}, -1, Colors::TRANSPARENT).border = Colors::WHITE; }},
      {"a transparent box with a transparent border",
       [](ListBuilder& l) { l.box({10, 10, 50, 50}, -1, Colors::TRANSPARENT).border_width = glm::vec4(2.0F); }},
      {"a box of no width", [](ListBuilder& l) { l.box({10, 10, 0, 50}); }},
      {"a box off the view", [](ListBuilder& l) { l.box({500, 10, 50, 50}); }},
      {"a box outside its clip", [](ListBuilder& l) { l.box({10, 10, 50, 50}, l.clip({100, 100, 50, 50})); }},
      {"a box under an empty clip", [](ListBuilder& l) { l.box({10, 10, 50, 50}, l.clip({20, 20, 0, 0})); }},
      {"a command naming a box past the boxes",
       [](ListBuilder& l) { l.list.commands.push_back({DrawList::Kind::BOX, 5, -1}); }},
      {"text in a transparent colour without an outline",
       [](ListBuilder& l) { l.text({glyph({0, 0}, {8, 12})}, -1, Colors::TRANSPARENT); }},
      {"text in a transparent colour with a transparent outline",
       [](ListBuilder& l) {
         DrawList::Text& t = l.text({glyph({0, 0}, {8, 12})}, -1, Colors::TRANSPARENT);
         t.outline = 3.0F;
         t.outline_color = Colors::TRANSPARENT;
       }},
      {"text without glyphs", [](ListBuilder& l) { l.text({}); }},
      {"glyphs outside their clip", [](ListBuilder& l) { l.text({glyph({0, 0}, {8, 12})}, l.clip({0, 20, 100, 10})); }},
  };
  for (const Case& c : cases) {
    ListBuilder l;
    c.make(l);
    UiBatch out;
    append_ui_draw_list(l.list, SCALE_2, DRAWABLE, out);
    EXPECT_TRUE(out.vertices.empty()) << c.what;
    EXPECT_TRUE(out.draws.empty()) << c.what;

    // Nor does it split the draws of the layers round it.
    ListBuilder before;
    before.box({0, 0, 10, 10});
    ListBuilder after;
    after.box({20, 0, 10, 10});
    UiBatch around;
    append_ui_draw_list(before.list, SCALE_2, DRAWABLE, around);
    append_ui_draw_list(l.list, SCALE_2, DRAWABLE, around);
    append_ui_draw_list(after.list, SCALE_2, DRAWABLE, around);
    // The lists before and after are both unclipped, so their boxes must merge into one draw of 6
    // + 6 vertices, as if the list between them had not been appended.
    EXPECT_EQ(around.draws.size(), 1U) << c.what << ": " << describe(around);
    EXPECT_EQ(around.vertices.size(), 12U) << c.what;
  }
}

TEST(RenderUiVertices, ScissorsRoundTheirEdgesOutwardsAndStayInsideTheDrawable) {
  struct Case {
    UiRect clip;
    glm::vec2 scale;
    UiScissor expected;
  };
  // In the second case the edges 10.3 and 110.7 go out to 10 and 111, and 20.6 and 70.4 to 20 and
  // 71, so y is 600 - 71 = 529. In the third, 1.1F is not exactly 1.1, yet 11, 121, 22 and 77 must
  // count as whole pixels and gain no extra one. In the last, both x edges are held at 800, which
  // gives a width of 0 and never a negative one.
  const Case cases[] = {
      {{10, 20, 100, 50}, {1, 1}, {10, 530, 100, 50}},
      {{10.3F, 20.6F, 100.4F, 49.8F}, {1, 1}, {10, 529, 101, 51}},
      {{10.0F, 20.0F, 100.0F, 50.0F}, {1.1F, 1.1F}, {11, 523, 110, 55}},
      {{-20, -30, 100, 100}, {2, 2}, {0, 460, 160, 140}},
      {{390, 290, 50, 50}, {2, 2}, {780, 0, 20, 20}},
      {{500, 10, 50, 50}, {2, 2}, {800, 480, 0, 100}},
  };
  for (const Case& c : cases) {
    const UiScissor s = ui_scissor(c.clip, c.scale, {800, 600});
    EXPECT_EQ(s, c.expected) << "clip " << c.clip.pos.x << "," << c.clip.pos.y << " " << c.clip.size.x << "x"
                             << c.clip.size.y << " got " << s.x << "," << s.y << " " << s.width << "x" << s.height;
  }
}

TEST(RenderUiVertices, TheStatsLineShowsTheOverlaysDrawCalls) {
  StatsReporter r;
  FrameStats f;
  f.draw_calls = 57;
  f.shadow_draw_calls = 20;
  f.ui_draw_calls = 4;
  std::string line;
  // The times run from 0 to 61/60 s, just past one second. add() returns a line only on some
  // frames, so the last one seen is kept; if none came, the search below fails on an empty string.
  for (int i = 0; i <= 61; ++i) {
    if (auto l = r.add(f, i / 60.0)) line = *l;
  }
  EXPECT_NE(line.find("57 draw calls (20 shadow, 4 ui,"), std::string::npos) << line;
}

}  // namespace
