// The draw lists the overlays hand the renderer, read as the renderer reads them: every clip
// rectangle, box and text run in the view's logical pixels, at desktop and phone sizes (where
// the UI scale is below 1, so layer pixels and view pixels differ). A small layer with a
// scroll area checks the rule on exact rectangles; the title menu and the HUD are pinned as
// golden text in tests/gui/draw_lists/, where a change to what a player would see shows as a
// diff. HOBRANE_UPDATE_DRAW_LISTS=1 writes the golden files anew from the run instead.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "gui/containers.h"
#include "gui/draw_list.h"
#include "gui/layer.h"
#include "gui/line_edit.h"
#include "gui/widgets.h"
#include "gui_fixtures.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "ui/hud.h"
#include "ui/main_menu.h"

namespace {

const glm::vec2 DESKTOP{1280.0F, 720.0F};
const glm::vec2 PHONE_UPRIGHT{390.0F, 844.0F};
const glm::vec2 PHONE_ON_ITS_SIDE{844.0F, 390.0F};
const glm::vec2 VIEWS[] = {DESKTOP, PHONE_UPRIGHT, PHONE_ON_ITS_SIDE};

std::string view_name(glm::vec2 v) {
  return std::to_string(static_cast<int>(v.x)) + "x" + std::to_string(static_cast<int>(v.y));
}

// ---- the draw list in words ------------------------------------------------------------------

// Two decimals, with no "-0.00".
std::string num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
  return std::string(text) == "-0.00" ? "0.00" : text;
}

std::string rect_text(const UiRect& r) {
  return num(r.left()) + " " + num(r.top()) + " " + num(r.size.x) + "x" + num(r.size.y);
}

std::string colour_text(const Color& c) {
  const auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); };
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return text;
}

std::string vec4_text(const glm::vec4& v) {
  return "(" + num(v.x) + " " + num(v.y) + " " + num(v.z) + " " + num(v.w) + ")";
}

// The rectangle a text run's glyphs cover.
UiRect glyph_bounds(const DrawList& list, const DrawList::Text& t) {
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  for (std::uint32_t i = t.first_glyph; i < t.first_glyph + t.glyph_count; ++i) {
    lo = glm::min(lo, list.glyphs[i].min);
    hi = glm::max(hi, list.glyphs[i].max);
  }
  return {lo, hi - lo};
}

// One line per clip rectangle, then one per command in painting order.
std::string describe(const DrawList& list) {
  std::ostringstream out;
  for (std::size_t i = 0; i < list.clips.size(); ++i) out << "clip " << i << ": " << rect_text(list.clips[i]) << "\n";
  for (const DrawList::Command& c : list.commands) {
    if (c.kind == DrawList::Kind::BOX) {
      const DrawList::Box& b = list.boxes[c.index];
      out << "box " << rect_text(b.rect) << " fill " << colour_text(b.fill);
      if (b.border_width != glm::vec4(0.0F)) {
        out << " border " << colour_text(b.border) << " " << vec4_text(b.border_width);
      }
      if (b.radius != glm::vec4(0.0F)) out << " radius " << vec4_text(b.radius);
    } else {
      const DrawList::Text& t = list.texts[c.index];
      out << "text " << t.glyph_count << " glyphs in " << rect_text(glyph_bounds(list, t)) << " colour "
          << colour_text(t.color) << " " << num(t.px_per_texel) << " px/texel";
      if (t.outline > 0.0F) out << " outline " << colour_text(t.outline_color) << " " << num(t.outline);
    }
    if (c.clip >= 0) out << " clip " << c.clip;
    out << "\n";
  }
  return out.str();
}

// ---- the rule on exact rectangles --------------------------------------------------------------

// Rectangles equal to within float rounding.
::testing::AssertionResult same_rect(const UiRect& got, const UiRect& want) {
  const bool same = std::fabs(got.left() - want.left()) < 1e-3F && std::fabs(got.top() - want.top()) < 1e-3F &&
                    std::fabs(got.size.x - want.size.x) < 1e-3F && std::fabs(got.size.y - want.size.y) < 1e-3F;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << rect_text(got) << " where " << rect_text(want) << " was due";
}

// A 400 x 150 scroll area at (100, 100) in layer pixels, over a 400 x 600 column holding a
// label, and a 100 x 50 one inside a control drawn at 1.5 times its size about its corner: at
// every UI scale the clips, the boxes and the text are where the controls show on screen.
TEST(GuiDrawList, ClipsBoxesAndTextAreInViewPixelsAtEveryUiScale) {
  struct Case {
    glm::vec2 view;
    float ui_scale;
  };
  // The desktop first: the text's place at scale 1 is what the others are scaled from.
  const Case cases[] = {{DESKTOP, 1.0F}, {{480.0F, 540.0F}, 0.75F}, {PHONE_UPRIGHT, 0.7F}, {PHONE_ON_ITS_SIDE, 0.7F}};
  UiRect desktop_ink;
  for (const Case& c : cases) {
    const std::string what = view_name(c.view);
    gui_test::Scene scene(c.view);
    auto* layer = scene.tree.root().make_child<Layer>("L", 1);
    ASSERT_FLOAT_EQ(layer->ui_scale(), c.ui_scale) << what;
    auto* scroll = layer->make_child<ScrollContainer>("Scroll");
    scroll->set_anchors({0, 0, 0, 0});
    scroll->set_offsets({100, 100, 500, 250});
    auto* column = scroll->make_child<ColorRect>("Column", Colors::WHITE);
    column->set_min_size({400, 600});
    auto* label = column->make_child<Label>("Line", "Seed 12345");
    label->set_anchors({0, 0, 0, 0});
    label->set_offsets({10, 10, 300, 40});
    // The same again, drawn 1.5 times larger from (600, 100).
    auto* zoomed = layer->make_child<Control>("Zoomed");
    zoomed->set_anchors({0, 0, 0, 0});
    zoomed->set_offsets({600, 100, 700, 200});
    zoomed->draw_scale = glm::vec2(1.5F);
    auto* inner = zoomed->make_child<ScrollContainer>("InnerScroll");
    inner->set_anchors({0, 0, 0, 0});
    inner->set_offsets({0, 0, 100, 50});
    auto* inner_column = inner->make_child<ColorRect>("InnerColumn", Colors::BLACK);
    inner_column->set_min_size({100, 300});

    const DrawList& list = layer->build_draw_list();
    const float s = c.ui_scale;
    ASSERT_EQ(list.clips.size(), 2U) << what;
    EXPECT_TRUE(same_rect(list.clips[0], UiRect(100 * s, 100 * s, 400 * s, 150 * s))) << what;
    EXPECT_TRUE(same_rect(list.clips[0], scroll->screen_rect())) << what;
    EXPECT_TRUE(same_rect(list.clips[1], UiRect(600 * s, 100 * s, 150 * s, 75 * s))) << what << ", drawn larger";
    EXPECT_TRUE(same_rect(list.clips[1], inner->screen_rect())) << what;

    ASSERT_EQ(list.commands.size(), 3U) << what << ":\n" << describe(list);
    const DrawList::Command& column_box = list.commands[0];
    ASSERT_EQ(column_box.kind, DrawList::Kind::BOX) << what;
    EXPECT_TRUE(same_rect(list.boxes[column_box.index].rect, column->screen_rect())) << what;
    EXPECT_TRUE(same_rect(list.boxes[column_box.index].rect, UiRect(100 * s, 100 * s, 400 * s, 600 * s))) << what;
    EXPECT_EQ(column_box.clip, 0) << what;
    const DrawList::Command& line = list.commands[1];
    ASSERT_EQ(line.kind, DrawList::Kind::TEXT) << what;
    EXPECT_EQ(line.clip, 0) << what;
    // The glyph quads reach past the letters by the font's distance padding; their middle is
    // the label's text, and they shrink with the UI scale from where they are at scale 1.
    const UiRect ink = glyph_bounds(list, list.texts[line.index]);
    EXPECT_TRUE(label->screen_rect().contains(ink.center()))
        << what << ": the text at " << rect_text(ink) << ", its label at " << rect_text(label->screen_rect());
    if (s == 1.0F) desktop_ink = ink;
    EXPECT_TRUE(same_rect(ink, UiRect(desktop_ink.pos * s, desktop_ink.size * s))) << what << ": the text";
    const DrawList::Command& inner_box = list.commands[2];
    EXPECT_TRUE(same_rect(list.boxes[inner_box.index].rect, UiRect(600 * s, 100 * s, 150 * s, 450 * s))) << what;
    EXPECT_EQ(inner_box.clip, 1) << what;
  }
}

// ---- the overlays the player sees --------------------------------------------------------------

// The clip rectangles a layer should hand the renderer, in painting order, each cut to the
// scroll areas it lies in: a text field's box less its style's margins, where its text
// scrolls sideways, and each visible scroll area's rectangle on screen.
void expected_clips(const Control& c, const UiRect* outer, std::vector<UiRect>& out) {
  if (!c.visible || c.is_dying()) return;
  const auto cut = [outer](const UiRect& r) { return outer != nullptr ? r.intersection(*outer) : r; };
  UiRect clip;
  const UiRect* inner = outer;
  if (dynamic_cast<const LineEdit*>(&c) != nullptr) {
    const UiRect r = c.screen_rect();
    const glm::vec2 k = c.screen_transform().scale;
    const StyleBoxRef style = c.theme_style(c.kind(), "normal");
    ASSERT_NE(style, nullptr) << c.name;
    const glm::vec2 lead(style->margin_left(), style->margin_top());
    const glm::vec2 margins(style->margin_width(), style->margin_height());
    out.push_back(cut(UiRect(r.pos + lead * k, r.size - margins * k)));
  }
  if (dynamic_cast<const ScrollContainer*>(&c) != nullptr) {
    clip = cut(c.screen_rect());
    out.push_back(clip);
    inner = &clip;
  }
  for (std::size_t i = 0; i < c.child_count(); ++i) {
    if (const auto* k = dynamic_cast<const Control*>(c.child(i))) expected_clips(*k, inner, out);
  }
}

// The title menu with a full recent-levels list (so it scrolls) and the HUD in play, in one
// tree as the game has them.
struct Overlays {
  test_support::TempDir dir{"hobrane_draw_list"};
  SceneTree tree;
  Hud* hud = nullptr;
  MainMenu* menu = nullptr;

  explicit Overlays(glm::vec2 view) {
    SavedLevels::set_data_dir(dir.path());
    std::int64_t now = 1700000000;
    SavedLevels::set_clock([&now] { return ++now; });
    for (int i = 0; i < 12; ++i) {
      SavedLevels::record_play(4000 + 97 * i);
      SavedLevels::record_score(4000 + 97 * i, 250 * i - 400);
    }
    SavedLevels::set_clock({});
    tree.set_view_size(view);
    hud = tree.root().make_child<Hud>();
    hud->refresh(12345, "09:41", 1250, 37, 2);
    hud->set_speed(2);
    menu = tree.root().make_child<MainMenu>();
    menu->open(MainMenu::Mode::TITLE, 12345);
  }
  ~Overlays() { SavedLevels::set_data_dir({}); }
};

TEST(GuiDrawList, EveryClipOfTheTitleMenuIsItsScrollAreaOnScreen) {
  for (const glm::vec2 view : VIEWS) {
    Overlays o(view);
    for (const float scrolled : {0.0F, 1e6F}) {
      o.menu->panel_scroll()->set_scroll(scrolled);
      o.menu->recent_scroll()->set_scroll(scrolled);
      const std::string what = "title menu " + view_name(view) + (scrolled > 0.0F ? ", scrolled down" : "");
      const DrawList& list = o.menu->build_draw_list();
      std::vector<UiRect> expected;
      expected_clips(*o.menu, nullptr, expected);
      ASSERT_EQ(expected.size(), 3U) << what << ": the panel scrolls, the seed field and the recent levels";
      ASSERT_EQ(list.clips.size(), expected.size()) << what;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(same_rect(list.clips[i], expected[i])) << what << ": clip " << i;
        EXPECT_TRUE(UiRect(glm::vec2(0.0F), view).encloses(list.clips[i])) << what << ": clip " << i;
      }
      // The recent levels are drawn in their clip, and their rows' text shows there.
      const UiRect recent =
          o.menu->recent_scroll()->screen_rect().intersection(o.menu->panel_scroll()->screen_rect());
      std::int32_t recent_clip = -1;
      for (std::size_t i = 0; i < list.clips.size(); ++i) {
        if (same_rect(list.clips[i], recent)) recent_clip = static_cast<std::int32_t>(i);
      }
      ASSERT_GE(recent_clip, 0) << what << ": no clip for the recent levels";
      int rows_shown = 0;
      for (const DrawList::Command& c : list.commands) {
        if (c.kind == DrawList::Kind::TEXT && c.clip == recent_clip &&
            glyph_bounds(list, list.texts[c.index]).overlaps(recent)) {
          ++rows_shown;
        }
      }
      EXPECT_GE(rows_shown, 2) << what;
    }
  }
}

std::filesystem::path golden_path(const std::string& overlay) {
  return std::filesystem::path(HOBRANE_SOURCE_DIR) / "tests" / "gui" / "draw_lists" / (overlay + ".txt");
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line where two texts differ, numbered from 1, with both versions.
std::string first_difference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "no difference";
    if (!more_a || !more_b || la != lb) {
      return "line " + std::to_string(n) + ":\n  golden: " + (more_a ? la : "(none)") + "\n  now:    " +
             (more_b ? lb : "(none)");
    }
  }
}

// Each overlay's draw list at the three views, one section a view, against its golden file.
void check_golden(const std::string& overlay, const std::string& file,
                  const std::function<Layer&(Overlays&)>& layer_of) {
  std::string got = "# The " + overlay + "'s draw list at three views (tests/gui/draw_list_test.cpp): its clips, then\n"
                    "# its boxes and text runs in painting order, in view pixels; a text run as the rectangle its\n"
                    "# glyph quads cover.\n";
  for (const glm::vec2 view : VIEWS) {
    Overlays o(view);
    got += "== " + view_name(view) + "\n" + describe(layer_of(o).build_draw_list());
  }
  const std::filesystem::path path = golden_path(file);
  if (const char* update = std::getenv("HOBRANE_UPDATE_DRAW_LISTS"); update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << got;
  }
  const std::string want = read_text(path);
  ASSERT_FALSE(want.empty()) << path << " is missing";
  EXPECT_TRUE(want == got) << overlay << " differs from " << path << " at " << first_difference(want, got);
}

TEST(GuiDrawList, TheTitleMenuMatchesItsGoldenList) {
  check_golden("title menu", "title_menu", [](Overlays& o) -> Layer& { return *o.menu; });
}

TEST(GuiDrawList, TheHudMatchesItsGoldenList) {
  check_golden("HUD", "hud", [](Overlays& o) -> Layer& { return *o.hud; });
}

}  // namespace
