/*
 * Builds the whole end-of-shift card once, in the constructor, and afterwards refills it: open()
 * writes a shift's results into the existing labels and shows the layer, close() hides it again.
 * The rows of the score account are the exception, since their number depends on the tally, so
 * they are replaced on every open. A button press is passed on as one of the card's own signals
 * and leaves the card open until close() is called. The share message runs on a stored animation,
 * which open() stops so that a new report starts without the old message.
 */
#include "ui/shift_report.h"

#include <algorithm>
#include <cmath>

#include "core/unicode.h"
#include "gui/containers.h"
#include "gui/widgets.h"

namespace {

// Returns the control with its own type, so a container can be created, marked and stored in one
// expression.
template <typename T>
T* ignoring(T* control) {
  control->pointer_filter = PointerFilter::IGNORE;
  return control;
}

// "1 car", "41 cars".
std::string counted(int n, const char* one, const char* many) {
  // Only exactly 1 takes the singular: 0 gives "0 crashes".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The controls a row of the card holds, side by side.
HBoxContainer* row(Control& parent, const char* name, float separation) {
  auto* r = ignoring(parent.make_child<HBoxContainer>(name));
  r->set_separation(separation);
  return r;
}

// The parent owns the button and the returned pointer is borrowed. Both buttons of a row expand
// sideways and so share its width.
Button* wide_button(HBoxContainer& parent, std::string_view text, int size) {
  Button* b = parent.add_child(UiKit::button(text, size));
  b->set_expand(true, false);
  b->set_min_size({0.0F, ShiftReport::BUTTON_MIN_HEIGHT});
  b->set_shrink_text(true);
  return b;
}

}  // namespace

ShiftReport::ShiftReport() : Layer("ShiftReport", DEPTH) {
  process_mode = ProcessMode::ALWAYS;
  needed_size = UiKit::NEEDED_SIZE;
  set_theme(UiKit::make_theme());
  visible = false;

  _dim = make_child<ColorRect>("Dim", DIM);  // takes the pointer: nothing below is pressed

  auto* centre = ignoring(make_child<CenterContainer>("Centre"));
  centre->set_clamp_margin(SCREEN_MARGIN);
  _panel = centre->make_child<PanelContainer>("Panel");
  _panel->set_min_size({PANEL_MIN_WIDTH, 0.0F});
  _panel_scroll = _panel->make_child<ScrollContainer>("PanelScroll");
  _panel_scroll->set_follow_content(true);
  auto* list = ignoring(_panel_scroll->make_child<VBoxContainer>("List"));
  list->set_separation(10.0F);

  _title = list->add_child(UiKit::label("SHIFT OVER", TITLE_SIZE, UiKit::ACCENT));
  _title->name = "Title";
  _title->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _title->set_wrap(true);

  HBoxContainer* stars = row(*list, "Stars", 6.0F);
  stars->set_align(SizeAlign::CENTER, SizeAlign::FILL);
  for (std::size_t i = 0; i < _stars.size(); ++i) {
    _stars[i] = stars->add_child(UiKit::label("", STAR_SIZE, UiKit::MUTED));
    _stars[i]->name = "Star" + std::to_string(i);
  }

  // The account: what each part of the score is, how many, and the points it brought, in
  // three columns whose rows line up (a row's three labels share a font size).
  HBoxContainer* account = row(*list, "Account", 24.0F);
  // This order is the column index used elsewhere: the texts in _fill_score_rows and the triples
  // from score_rows follow it.
  const char* column_names[] = {"What", "Amount", "Points"};
  for (std::size_t i = 0; i < _columns.size(); ++i) {
    _columns[i] = ignoring(account->make_child<VBoxContainer>(column_names[i]));
    _columns[i]->set_separation(2.0F);
  }
  // The first column takes the spare width, which pushes the amounts and points to the right.
  _columns[0]->set_expand(true, false);

  HBoxContainer* counts = row(*list, "Counts", 16.0F);
  _wait = counts->add_child(UiKit::label("", LINE_SIZE, UiKit::TEXT));
  _wait->name = "Wait";
  _wait->set_expand(true, false);
  _honks = counts->add_child(UiKit::label("", LINE_SIZE, UiKit::TEXT));
  _honks->name = "Honks";
  _honks->set_text_align(TextAlign::END, TextAlign::BEGIN);

  _par = list->add_child(UiKit::label("", LINE_SIZE, UiKit::MUTED));
  _par->name = "Par";
  _par->set_wrap(true);

  HBoxContainer* best = row(*list, "BestRow", 16.0F);
  _best = best->add_child(UiKit::label("", LINE_SIZE, UiKit::TEXT));
  _best->name = "Best";
  _best->set_expand(true, false);
  _new_best = best->add_child(UiKit::label(NEW_BEST, LINE_SIZE, UiKit::ACCENT));
  _new_best->name = "NewBest";

  _note = list->add_child(UiKit::label("", 20, UiKit::MUTED));
  _note->name = "Note";
  _note->set_wrap(true);

  HBoxContainer* first = row(*list, "Buttons", 10.0F);
  _next = wide_button(*first, "NEXT SHIFT", 26);
  _next->pressed.connect(*this, [this] { next_pressed.emit(); });
  _retry = wide_button(*first, "RETRY", 26);
  _retry->pressed.connect(*this, [this] { retry_pressed.emit(); });
  HBoxContainer* second = row(*list, "MoreButtons", 10.0F);
  _keep_going = wide_button(*second, "KEEP GOING", 22);
  _keep_going->pressed.connect(*this, [this] { keep_going_pressed.emit(); });
  _share = wide_button(*second, "SHARE", 22);
  _share->pressed.connect(*this, [this] { share_pressed.emit(); });

  // Its line is always there, so the confirmation never moves the card's content.
  _shared = list->add_child(UiKit::label("", 20, UiKit::ACCENT));
  _shared->name = "Shared";
  _shared->set_text_align(TextAlign::CENTER, TextAlign::BEGIN);
  _shared->set_min_size({0.0F, 28.0F});
  // Made transparent and not invisible, because an invisible control drops out of the layout and
  // would give up its line.
  _shared->opacity = 0.0F;
}

// Negative, infinite and NaN waits all read as 0 s. The cap of 1e9 keeps the rounded value within
// a 32-bit long. For example, 47.6 gives "Longest wait 48 s".
std::string ShiftReport::wait_text(double seconds) {
  const double s = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  return "Longest wait " + std::to_string(std::lround(std::min(s, 1e9))) + " s";
}

std::string ShiftReport::par_text(const ShiftRules::Par& par) {
  return "Par " + std::to_string(par.score) + " (the director: " + counted(par.passed, "car", "cars") + ", " +
         counted(par.crashes, "crash", "crashes") + ")";
}

// The optional is tested for presence, not for its value, so a best score of 0 is still written
// out.
std::string ShiftReport::best_text(int stars, std::optional<int> score) {
  std::string text = "Best ";
  text += ShiftRules::stars_text(stars);
  if (score) {
    text += ' ';
    text += std::to_string(*score);
  }
  return text;
}

// Labels keep their state from the last report, so each call sets every text again and also the
// visibility of the optional parts, in both directions. The layer is shown last, once its content
// is complete.
void ShiftReport::open(const Content& content) {
  _title->set_text(content.title);
  // One character of stars_text each (the share line's stars), the earned ones in the accent.
  const std::u32string stars = unicode::decode_utf8(ShiftRules::stars_text(content.stars));
  const int earned = std::clamp(content.stars, 0, ShiftRules::MAX_STARS);
  // The text was decoded first because a star takes several bytes in UTF-8, so indexing the bytes
  // would cut it apart. With 2 stars earned, labels 0 and 1 get the accent and the rest are muted.
  // A label beyond the end of the text is emptied.
  for (std::size_t i = 0; i < _stars.size(); ++i) {
    std::string star;
    if (i < stars.size()) unicode::append_utf8(star, stars[i]);
    _stars[i]->set_text(star);
    _stars[i]->set_color(static_cast<int>(i) < earned ? UiKit::ACCENT : UiKit::MUTED);
  }
  _fill_score_rows(content.tally);
  _wait->set_text(wait_text(content.tally.longest_wait));
  _honks->set_text("Honks " + std::to_string(content.tally.honks));
  _par->set_text(par_text(content.par));
  _best->set_text(best_text(content.best_stars, content.best_shift_score));
  _new_best->set_visible(content.new_best);
  _note->set_text(content.note);
  _note->set_visible(!content.note.empty());
  _keep_going->set_visible(!content.watching);

  // Stopped before the opacity is reset: a fade still running from the last report would otherwise
  // write its own value over the zero.
  _shared_animation.stop();
  _shared->opacity = 0.0F;
  _panel_scroll->set_scroll(0.0F);
  set_visible(true);
}

void ShiftReport::close() { set_visible(false); }

// Holds the message at full opacity for 2 seconds, then fades it over half a second. A call during
// an earlier message stops that one first, so two fades never drive the label together.
void ShiftReport::show_shared(std::string_view how) {
  _shared->set_text(how);
  _shared_animation.stop();
  _shared->opacity = 1.0F;
  Animation& a = _shared->animate();
  a.interval(SHARED_HOLD_SECONDS);
  Label* shared = _shared;
  a.track([shared](float v) { shared->opacity = v; }, 1.0F, 0.0F, SHARED_FADE_SECONDS);
  // Kept so that the next open() or show_shared() can stop this animation.
  _shared_animation = a.ref();
}

// Labels replaced by _fill_score_rows stay in the columns until the end of the frame, so rows with
// a dying label are skipped. Each column gets one label per line, which keeps equal indices on the
// same row: after 4 old rows and 5 new ones, indices 0 to 3 are dropped and 4 to 8 returned.
std::vector<std::array<const Label*, 3>> ShiftReport::score_rows() const {
  std::vector<std::array<const Label*, 3>> rows;
  for (std::size_t i = 0; i < _columns[0]->child_count(); ++i) {
    std::array<const Label*, 3> r{};
    bool live = true;
    for (std::size_t c = 0; c < _columns.size(); ++c) {
      r[c] = i < _columns[c]->child_count() ? dynamic_cast<const Label*>(_columns[c]->child(i)) : nullptr;
      live = live && r[c] != nullptr && !r[c]->is_dying();
    }
    if (live) rows.push_back(r);
  }
  return rows;
}

void ShiftReport::_fill_score_rows(const ShiftRules::Tally& tally) {
  for (VBoxContainer* column : _columns) {
    // The test comes before the decrement, so the unsigned index ends cleanly at 0 and an empty
    // column is skipped.
    for (std::size_t i = column->child_count(); i-- > 0;) {
      Node* old = column->child(i);
      // Rows go at the end of the frame; until then they are no longer laid out.
      if (auto* c = dynamic_cast<Control*>(old)) c->set_visible(false);
      old->queue_free();
    }
  }
  const std::vector<ShiftRules::ScoreLine> lines = ShiftRules::score_lines(tally);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool total = i + 1 == lines.size();  // the score itself, under its parts
    const int size = total ? TOTAL_SIZE : LINE_SIZE;
    const Color colour = total ? UiKit::ACCENT : UiKit::TEXT;
    // Pointers into lines, which outlives the loop; their order must match _columns.
    const std::string* texts[] = {&lines[i].what, &lines[i].amount, &lines[i].points};
    for (std::size_t c = 0; c < _columns.size(); ++c) {
      Label* l = _columns[c]->add_child(UiKit::label(*texts[c], size, c == 1 ? UiKit::MUTED : colour));
      // (A label with no text still takes its line's height, so the rows stay level.)
      if (c > 0) l->set_text_align(TextAlign::END, TextAlign::BEGIN);
    }
  }
}
