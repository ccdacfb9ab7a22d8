// Every overlay at desktop and phone sizes: on screen, nothing laid over anything else,
// every text inside its widget and drawn with real glyphs, every pressable control tall
// enough for a thumb — with the longest texts the game shows.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/saved_levels.h"
#include "core/unicode.h"
#include "gui/containers.h"
#include "gui/line_edit.h"
#include "gui/widgets.h"
#include "scene/scene_tree.h"
#include "support/temp_files.h"
#include "text/sdf_font.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/settings_panel.h"
#include "ui/shift_report.h"
#include "ui/site_briefing.h"

namespace {

// Walks a laid-out overlay and tests what it would show: collect() flattens the widget tree into
// leaves clipped by their scroll areas, and check_overlay() tests each leaf alone and then every
// pair. Most tests build their scene with Overlays, which saves wide recent-level rows first. A
// test puts an overlay into its state and then calls check_overlay(), which runs the layout
// itself. The menu, settings and report tests check a second time after scrolling down, because
// leaves out of sight are passed over.
const glm::vec2 VIEWS[] = {{1280, 720}, {1920, 1080}, {360, 640}, {390, 844}, {844, 390}};

// Used in failure messages; the casts drop the decimals that std::to_string would print for a
// float.
std::string view_name(glm::vec2 v) {
  return std::to_string(static_cast<int>(v.x)) + "x" + std::to_string(static_cast<int>(v.y));
}

// The visible widgets a player sees, with the rectangle they show in (clipped by scroll areas;
// empty when scrolled out of sight).
struct Leaf {
  // Borrowed from the tree, so a Leaf must not outlive the overlay or a rebuild of its children.
  const Control* control;
  UiRect shown;
  bool in_scroll_area;  // may lie partly out of view, reachable by scrolling
};

void collect(const Control& c, const UiRect& clip, std::vector<Leaf>& out, bool in_scroll_area = false) {
  // Returning here drops the whole subtree, so a visible button inside a hidden panel is not
  // tested.
  if (!c.visible || c.is_dying()) return;
  const UiRect r = c.screen_rect();
  const bool leaf = dynamic_cast<const Label*>(&c) != nullptr || dynamic_cast<const Button*>(&c) != nullptr ||
                    dynamic_cast<const LineEdit*>(&c) != nullptr;
  if (leaf) {
    const auto* label = dynamic_cast<const Label*>(&c);
    // A label with no text or no opacity draws nothing, and keeping it would report overlaps
    // nobody can see. Buttons and fields are kept even when empty, since they can still be
    // pressed.
    if (label == nullptr || (!label->text().empty() && label->opacity > 0.0F)) {
      out.push_back({&c, r.intersection(clip), in_scroll_area});
    }
    return;
  }
  const bool scrolls = dynamic_cast<const ScrollContainer*>(&c) != nullptr;
  // Clips add up on the way down: a row in the recent list is cut by the list and by the panel
  // around it. Once below a scroll area, in_scroll_area stays true for everything deeper.
  const UiRect inner = scrolls ? clip.intersection(r) : clip;
  for (std::size_t i = 0; i < c.child_count(); ++i) {
    if (const auto* k = dynamic_cast<const Control*>(c.child(i))) collect(*k, inner, out, in_scroll_area || scrolls);
  }
}

std::string describe(const Control& c) {
  std::string what = std::string(c.kind()) + " '" + c.name + "'";
  if (const auto* l = dynamic_cast<const Label*>(&c)) what += " \"" + l->text() + "\"";
  if (const auto* b = dynamic_cast<const Button*>(&c)) what += " \"" + b->text() + "\"";
  return what;
}

// The checks every overlay must pass at a view size.
void check_overlay(Layer& layer, glm::vec2 view, const std::string& context) {
  // The rectangles below are only right for the overlay's present state once this has run, so
  // callers can change texts or scrolling just before the call.
  layer.ensure_layout();
  const UiRect screen(glm::vec2(0.0F), view);
  std::vector<Leaf> leaves;
  collect(layer, screen, leaves);
  // Without leaves the loops below would pass having tested nothing. A failure here leaves this
  // function only, and the calling test goes on.
  ASSERT_FALSE(leaves.empty()) << context;
  SdfFont& font = builtin_font();
  for (const Leaf& l : leaves) {
    const Control& c = *l.control;
    const UiRect r = c.screen_rect();
    const std::string what = context + ": " + describe(c);
    if (l.shown.empty()) continue;  // scrolled out of view, reachable by scrolling
    // Outside a scroll area the whole widget, to within float rounding (the layer's scale does
    // not divide the view evenly).
    const UiRect whole(r.pos + glm::vec2(0.01F), r.size - glm::vec2(0.02F));
    // Moving the corner by 0.01 and taking 0.02 off the size trims each side equally. A leaf in a
    // scroll area is judged by its clipped part instead, as the rest can be scrolled to.
    EXPECT_TRUE(screen.encloses(l.in_scroll_area ? l.shown : whole))
        << what << " at " << r.left() << "," << r.top() << " " << r.size.x << "x" << r.size.y;
    // Text blocks are measured in the widget's own units and rectangles in screen pixels. At a
    // scale of 0.5 a block 300 wide takes 150 pixels, so both sides are compared in pixels.
    const float s = c.screen_transform().scale.x;
    std::string text;
    float text_width = 0.0F;
    float room = r.size.x;
    if (const auto* label = dynamic_cast<const Label*>(&c)) {
      text = label->text();
      text_width = label->block().size().x * s;
    } else if (const auto* button = dynamic_cast<const Button*>(&c)) {
      text = button->text();
      text_width = button->block().size().x * s;
      // A button's text has to fit between its margins. For a button 200 pixels wide with margins
      // of 24 at scale 0.5, the room is 200 - 12 = 188.
      if (const StyleBoxRef st = c.theme_style("Button", "normal")) room -= st->margin_width() * s;
    }
    EXPECT_LE(text_width, room + 0.5F) << what << " does not fit its widget";
    // Goes by code point and not by byte, so a star or a middle dot is looked up as one character.
    // A LineEdit leaves text empty, so its contents are not tested here.
    for (const char32_t cp : unicode::decode_utf8(text)) {
      if (cp == U'\n') continue;  // a line break, not a glyph
      EXPECT_TRUE(font.ensure_glyph(cp)) << what << " has no glyph for U+" << std::hex << static_cast<int>(cp);
    }
    if (dynamic_cast<const Button*>(&c) != nullptr || dynamic_cast<const LineEdit*>(&c) != nullptr) {
      // Uses the full rectangle and not the clipped one, so a button half scrolled away is not
      // called too small. The height is in screen pixels, after the layer's scale.
      EXPECT_GE(r.size.y, Layer::MIN_TOUCH_HEIGHT - 0.01F) << what << " is too small for a thumb";
    }
  }
  // Starting j at i + 1 tests each pair once: 10 leaves make 45 pairs. The clipped rectangles are
  // compared, so rows hidden below a list's edge do not count as covering what is drawn there.
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    for (std::size_t j = i + 1; j < leaves.size(); ++j) {
      EXPECT_FALSE(leaves[i].shown.overlaps(leaves[j].shown))
          << context << ": " << describe(*leaves[i].control) << " overlaps " << describe(*leaves[j].control);
    }
  }
}

struct Overlays {
  test_support::TempDir dir{"hobrane_fit"};
  SceneTree tree;
  Hud* hud = nullptr;
  MainMenu* menu = nullptr;
  SiteBriefing* briefing = nullptr;
  ShiftReport* report = nullptr;
  explicit Overlays(glm::vec2 view) {
    SavedLevels::set_data_dir(dir.path());
    std::int64_t now = 1700000000;
    // Moves on by one at each call, so the levels have different times. It refers to a local
    // variable, so it has to be replaced before the constructor returns, as is done right after
    // the loop.
    SavedLevels::set_clock([&now] { return ++now; });
    // The widest rows the list can show.
    for (int i = 0; i < 12; ++i) {
      SavedLevels::record_play(999999980 + i);
      SavedLevels::record_score(999999980 + i, -1400150);
    }
    SavedLevels::set_clock({});
    // Set before the overlays are added, so they belong to a tree that already has its final size.
    tree.set_view_size(view);
    hud = tree.root().make_child<Hud>();
    briefing = tree.root().make_child<SiteBriefing>();
    menu = tree.root().make_child<MainMenu>();
    report = tree.root().make_child<ShiftReport>();
  }
  // Runs before the members are destroyed, so SavedLevels lets go of the directory while it still
  // exists.
  ~Overlays() { SavedLevels::set_data_dir({}); }
};

TEST(OverlayFit, TheHudInPlayWithItsWidestTexts) {
  for (const glm::vec2 view : VIEWS) {
    Overlays o(view);
    o.hud->refresh(999999999, "23:59", -1400150, 99999, 99999);
    o.hud->set_speed(3);
    o.hud->show_start_hint();
    check_overlay(*o.hud, view, "HUD " + view_name(view));
    // In a shift, with the longest time left a shift shows and a large honk cost.
    o.hud->set_shift_left(3599.5);
    o.hud->set_honk_cost(99999);
    check_overlay(*o.hud, view, "HUD in a shift " + view_name(view));
  }
}

// Small windows: the compact HUD with its widest texts, its aids and marks all shown.
TEST(OverlayFit, TheHudInSmallWindowsWithItsAids) {
  for (const glm::vec2 view : {glm::vec2(320, 480), glm::vec2(480, 320), glm::vec2(250, 400), glm::vec2(400, 250)}) {
    Overlays o(view);
    Hud& hud = *o.hud;
    hud.refresh(999999999, "23:59", -1400150, 99999, 99999);
    hud.set_speed(3);
    hud.set_shift_left(3599.5);
    hud.set_honk_cost(99999);
    hud.set_muted(true);
    hud.show_start_hint();
    hud.set_lane_clear(true);
    // The second aid and the mark below lie far outside the view: at 320 x 480 they are at (960,
    // 192) and (160, -960). Any label shown for them must still be on screen.
    hud.set_light_aids({{view * glm::vec2(0.3F, 0.45F), 12}, {view * glm::vec2(3.0F, 0.4F), 8}});
    hud.set_edge_markers({{Hud::MarkKind::CRASH, view * glm::vec2(0.5F, -2.0F)}});
    check_overlay(hud, view, "HUD with aids " + view_name(view));
  }
}

TEST(OverlayFit, TheLongestToastFitsTheViewWithoutCoveringTheCorners) {
  for (const glm::vec2 view : VIEWS) {
    Overlays o(view);
    o.hud->refresh(999999999, "23:59", -1400150, 99999, 99999);
    o.hud->set_shift_left(3599.5);  // the panels as tall and wide as a shift makes them
    o.hud->set_honk_cost(99999);
    for (const char* text : {"BOGGED!  Tap it to tow", "BEACHED!  Tap it to tow", "CRASH!  -100"}) {
      o.hud->toast(text);
      // Thirty frames are half a second. The width below uses the toast's current scale, so
      // measuring during the pop would give a size that does not last.
      for (int i = 0; i < 30; ++i) o.tree.frame(1.0 / 60.0);  // popped in
      const Label& toast = *o.hud->toast_label();
      const float width = toast.block().size().x * toast.screen_transform().scale.x;
      EXPECT_LE(width, Hud::TOAST_MAX_WIDTH * view.x + 0.5F) << text << " at " << view_name(view);
      // The text itself, centred in the full-width line.
      const UiRect line = toast.screen_rect();
      const float height = toast.block().size().y * toast.screen_transform().scale.y;
      // The label spans the whole line, so its own rectangle says little about what is covered. In
      // a view 1280 wide, text 400 wide is taken to run from 440 to 840.
      const UiRect ink(line.center().x - width * 0.5F, line.top(), width, height);
      for (const Control* area : o.hud->blocking()) {
        EXPECT_FALSE(ink.overlaps(area->screen_rect()))
            << text << " covers " << area->name << " at " << view_name(view);
      }
      check_overlay(*o.hud, view, std::string("HUD with toast \"") + text + "\" " + view_name(view));
    }
  }
}

TEST(OverlayFit, TheMenuInBothModesAndTheLoadingView) {
  for (const glm::vec2 view : VIEWS) {
    for (const MainMenu::Mode mode : {MainMenu::Mode::TITLE, MainMenu::Mode::PAUSE}) {
      // Built anew for each mode, so the scrolling done at the end of one pass does not carry over
      // into the next.
      Overlays o(view);
      o.menu->open(mode, 999999999);
      const std::string context =
          std::string(mode == MainMenu::Mode::PAUSE ? "pause" : "title") + " menu " + view_name(view);
      check_overlay(*o.menu, view, context);
      EXPECT_TRUE(UiRect(glm::vec2(0), view).encloses(o.menu->panel()->screen_rect())) << context;
      // Scrolled to the bottom, the last rows and the help line are there to press and read.
      o.menu->panel_scroll()->set_scroll(1e6F);
      // The list scrolls on its own inside the panel, so both have to be moved to bring the oldest
      // rows into view. The huge value counts on set_scroll() stopping at the end.
      o.menu->recent_scroll()->set_scroll(1e6F);
      check_overlay(*o.menu, view, context + ", scrolled down");
    }
    Overlays o(view);
    o.menu->show_loading();
    check_overlay(*o.menu, view, "loading " + view_name(view));
  }
}

TEST(OverlayFit, TheSettingsPanelWithItsWidestTexts) {
  SettingsPanel::View widest;
  widest.volumes = {1.0F, 1.0F, 1.0F};
  widest.quality = "medium";
  widest.switches = {false, false, false};
  for (const glm::vec2 view : VIEWS) {
    // The panel gets what it shows from the View and needs no saved levels, so a bare tree is
    // enough.
    SceneTree tree;
    tree.set_view_size(view);
    auto* panel = tree.root().make_child<SettingsPanel>();
    panel->show(widest);
    panel->open();
    const std::string context = "settings " + view_name(view);
    check_overlay(*panel, view, context);
    EXPECT_TRUE(UiRect(glm::vec2(0), view).encloses(panel->panel()->screen_rect())) << context;
    panel->scroll()->set_scroll(1e6F);
    check_overlay(*panel, view, context + ", scrolled down");
  }
}

TEST(OverlayFit, TheBriefingOnEveryLine) {
  for (const glm::vec2 view : VIEWS) {
    Overlays o(view);
    o.briefing->open(0);
    for (int line = 0; line < o.briefing->line_count(); ++line) {
      const std::string context = "briefing line " + std::to_string(line + 1) + " " + view_name(view);
      check_overlay(*o.briefing, view, context);
      EXPECT_TRUE(UiRect(glm::vec2(0), view).encloses(o.briefing->panel()->screen_rect())) << context;
      // A press near the corner moves the briefing on by one line, so the loop counter and the
      // line on screen keep step from open(0). The press comes after the checks, or the first line
      // would be missed.
      o.briefing->handle_input(InputEvent::touch(0, true, {10, 10}));
    }
  }
}

TEST(OverlayFit, TheShiftReportWithItsLongestTexts) {
  ShiftReport::Content c;
  c.title = "TODAY'S SHIFT 2027-01-04";
  c.tally = {99999, 9999, 99999.0, -1099999, 99999.0, 99999};
  c.par = {99999, 9999, -999999};
  c.stars = 3;
  c.best_stars = 3;
  c.best_shift_score = -1099999;
  c.new_best = true;
  c.note = "This replay played differently in this build.";
  for (const glm::vec2 view : VIEWS) {
    for (const bool watching : {false, true}) {
      Overlays o(view);
      c.watching = watching;
      o.report->open(c);
      // Comes after open(), so the report's confirmation label has text when the checks run;
      // collect() would leave an empty one out.
      o.report->show_shared("Could not share");
      const std::string context = std::string("shift report") + (watching ? " watching " : " ") + view_name(view);
      check_overlay(*o.report, view, context);
      EXPECT_TRUE(UiRect(glm::vec2(0), view).encloses(o.report->panel()->screen_rect())) << context;
      // Scrolled to the bottom, the buttons and the confirmation are there to press and read.
      o.report->panel_scroll()->set_scroll(1e6F);
      check_overlay(*o.report, view, context + ", scrolled down");
      // Stricter than check_overlay(), which accepts a widget cut off by its scroll area: at the
      // end of the scroll these four must be whole.
      const UiRect clip = o.report->panel_scroll()->screen_rect();
      const std::vector<const Control*> bottom{o.report->next_button(), o.report->retry_button(),
                                               o.report->share_button(), o.report->shared_label()};
      for (const Control* b : bottom) {
        const UiRect r = b->screen_rect();
        const UiRect whole(r.pos + glm::vec2(0.01F), r.size - glm::vec2(0.02F));  // float rounding
        EXPECT_TRUE(clip.encloses(whole)) << context << ": " << b->name;
      }
    }
  }
}

}  // namespace
