// The shell's side of a shift: starting it with the level, its end (the tally against par, the
// bests and the streak saved, the replay kept, the report), the report's buttons, sharing,
// today's shift, and watching a recorded shift.
#include <cinttypes>
#include <utility>

#include "camera/camera_rig.h"
#include "core/saved_levels.h"
#include "core/seed_util.h"
#include "core/safe_file.h"
#include "game/game_shell.h"
#include "game/headless_run.h"
#include "game/replay.h"
#include "game/replay_run.h"
#include "game/replay_store.h"
#include "game/text_format.h"
#include "gui/line_edit.h"
#include "scene/scene_tree.h"
#include "traffic/simulation.h"
#include "traffic/traffic_manager.h"
#include "ui/hud.h"
#include "ui/main_menu.h"
#include "ui/shift_report.h"
#include "ui/site_briefing.h"

namespace {

// A shared address carries the shift's replay up to this long; a longer one (a shift of very
// many taps) is left out, and the address still leads to the level.
constexpr std::size_t SHARED_REPLAY_CHARS = 4000;

DailyShift::Date today() { return DailyShift::local_date(std::time(nullptr)); }

// What the saved levels keep of a level (an empty entry for one never played).
SavedLevels::Entry saved_entry(std::int64_t seed) {
  for (const SavedLevels::Entry& entry : SavedLevels::load_all()) {
    if (entry.seed_value == seed) return entry;
  }
  return {};
}

}  // namespace

Options::TrafficFlags Main::_traffic_flags() const {
  // A watched shift runs under its recorded flags, whatever the command line says; other flags
  // would change the traffic, and the taps would no longer fit it.
  if (_choice.replay) return {.rogues_enabled = _choice.replay->rogues, .impatient = _choice.replay->impatient};
  return Options::traffic_flags(_args);
}

std::optional<Main::LevelChoice> Main::_first_choice() {
  // The options are tried in order: replay, replay-url, daily, seed. A replay that cannot be shown
  // ends the search, so a daily or seed option given beside it is not used instead.
  if (Options::has(_args, "replay") || Options::has(_args, "replay-url")) {
    std::string why;
    std::optional<Replay> replay;
    if (Options::has(_args, "replay")) {
      replay = ReplayStore::load(Options::value_or(_args, "replay", ""), &why);
    } else {
      replay = Replay::from_url(Options::value_or(_args, "replay-url", ""), &why);
    }
    if (!replay) {
      // The whole shift is first run unseen by _replay_problem, so a record that plays differently
      // is turned away before its level is chosen.
      report("hobrane: cannot watch that replay: " + why);
    } else if (const std::optional<std::string> problem = _replay_problem(*replay)) {
      report(*problem + ", so it is not shown");
    } else {
      LevelChoice choice;
      choice.seed = replay->seed;
      choice.seed_text = replay->seed_text;
      choice.daily = DailyShift::parse_date(replay->daily_date);
      // The move empties *replay, so the seed, its text and the date have to be read before this
      // step.
      choice.replay = std::make_shared<const Replay>(std::move(*replay));
      return choice;
    }
    return std::nullopt;  // the title menu, as without a level asked for
  }
  if (Options::has(_args, "daily")) {
    const std::string asked = Options::value_or(_args, "daily", "");
    // Starting from today's shift means that an option without a date, or with one that cannot be
    // read, still leads to a level.
    LevelChoice choice = _today();
    if (!asked.empty()) {
      if (const std::optional<DailyShift::Date> date = DailyShift::parse_date(asked)) {
        choice.daily = date;
        choice.seed = DailyShift::seed_for(*date);
      } else {
        report("hobrane: --daily=" + Options::printable(asked) + " is not a date (YYYY-MM-DD); playing today's shift");
      }
    }
    return choice;
  }
  if (Options::has(_args, "seed")) {
    LevelChoice choice;
    choice.seed_text = Options::value_or(_args, "seed", "");
    choice.seed = SeedUtil::parse(choice.seed_text);
    return choice;
  }
  return std::nullopt;
}

Main::LevelChoice Main::_choice_for_menu_seed(std::int64_t seed) const {
  LevelChoice choice = LevelChoice::of_seed(seed);
  // The seed field's text, when it is what the seed came from; else the text a recent level
  // was first typed as.
  const std::string typed = _menu->seed_field() != nullptr ? _menu->seed_field()->text() : std::string();
  // The field may hold text that has nothing to do with the level asked for. If its text parses to
  // 12 and the seed is 34, the text is passed over and the saved entry's is used.
  if (!typed.empty() && SeedUtil::parse(typed) == seed) {
    choice.seed_text = typed;
    return choice;
  }
  choice.seed_text = saved_entry(seed).seed_text;
  return choice;
}

// The clock is read once, and both the seed and the text come from that one date, so they cannot
// fall on different days around midnight.
Main::LevelChoice Main::_today() const {
  LevelChoice choice;
  choice.daily = today();
  choice.seed = DailyShift::seed_for(*choice.daily);
  choice.seed_text = DailyShift::date_text(*choice.daily);
  return choice;
}

void Main::_begin_shift(Simulation& simulation) {
  const double seconds = watching() ? _choice.replay->shift_seconds : Options::shift_seconds(_args);
  // Written as a negation so that NaN is caught along with zero and negative lengths. No session
  // is made and no step limit is set here.
  if (!(seconds > 0.0)) return;  // the endless game
  ShiftSession::Setup setup;
  setup.seed = seed();
  setup.seed_text = _choice.seed_text;
  setup.daily = _choice.daily;
  setup.flags = _traffic_flags();
  setup.seconds = seconds;
  setup.director = director() != nullptr;
  if (watching()) {
    setup.watching = true;
    setup.watched = ReplayRun::timed_taps(*_choice.replay);
  }
  _shift = std::make_unique<ShiftSession>(std::move(setup));
  _shift->attach(*traffic(), simulation);
  // The level stops at the shift's end (or earlier at quit-after), however long a frame is.
  const std::int64_t limit = _quit_after_steps ? std::min(*_quit_after_steps, _shift->steps()) : _shift->steps();
  simulation.set_step_limit(limit);
}

void Main::_shift_frame() {
  if (_hud == nullptr) return;
  Simulation* sim = simulation();
  // Once the shift has ended this return clears the countdown and keeps _end_shift from being
  // reached a second time for the same session.
  if (_shift == nullptr || sim == nullptr || _shift->ended()) {
    _hud->set_shift_left(std::nullopt);
    return;
  }
  _shift->advance_par();
  _hud->set_shift_left(_shift->seconds_left(sim->seconds()));
  // A shift that falls due while the level is still starting or the briefing is open is not lost:
  // the test is made again on the next call.
  if (_shift->due(*sim) && !_starting && !_briefing->is_open()) _end_shift();
}

// Closes the shift in a fixed order: finish the session, pause the tree, read the old bests, save
// the new ones, then open the report. The tree stays paused until something resumes it, as
// _keep_going does.
void Main::_end_shift() {
  const ShiftSession::Result& result = _shift->finish(*traffic());
  tree()->set_paused(true);

  ShiftReport::Content content;
  content.tally = result.tally;
  content.par = result.par;
  content.stars = result.stars;
  content.watching = watching();
  if (watching()) {
    content.title = "REPLAY";
  } else if (_choice.daily) {
    content.title = "TODAY'S SHIFT " + DailyShift::date_text(*_choice.daily);
  } else {
    content.title = "SHIFT OVER";
  }
  // The level's bests before this shift, to tell a new one.
  const SavedLevels::Entry saved = saved_entry(seed());
  // Both bests are taken before record_shift below; read after it, the score would be compared
  // with itself and could never be a new best.
  const std::optional<std::int64_t> previous_best = saved.best_shift_score;
  const std::int64_t previous_stars = saved.best_stars;
  // Only a shift that was played is saved. Watching one leaves the bests, the streak and the
  // stored replays as they were.
  if (!watching()) {
    SavedLevels::record_shift(seed(), result.stars, result.tally.score);
    if (_choice.daily) SavedLevels::record_daily(*_choice.daily, result.stars);
    _save_replay(result);
    // Equalling the best is not a new one: after a best of 40, a score of 40 gives false and 41
    // gives true. A level without a saved best takes any score as new.
    content.new_best = !previous_best || result.tally.score > *previous_best;
    content.best_stars = static_cast<int>(std::max<std::int64_t>(previous_stars, result.stars));
    content.best_shift_score =
        static_cast<int>(previous_best ? std::max<std::int64_t>(*previous_best, result.tally.score) : result.tally.score);
  } else {
    // Sharing after watching passes on the watched replay itself.
    _shift_replay = _choice.replay;
    content.best_stars = static_cast<int>(previous_stars);
    if (previous_best) content.best_shift_score = static_cast<int>(*previous_best);
    if (_shift->taps_missed() > 0) content.note = "This replay played differently in this build.";
  }
  _report->open(content);

  // The results are printed here only if no quit has been asked for already.
  if (Options::has(_args, "quit-after-shift") && !_quit_requested) {
    const std::uint64_t sim_ms = SceneTree::real_time_ms_of(*this) - _level_started_ms;
    for (const std::string& line : HeadlessRun::summary_lines(_session, _shift->setup().seconds, _level_timings[0],
                                                              _level_timings[1], sim_ms)) {
      print(line);
    }
    print(HeadlessRun::shift_line(_shift->setup().seconds, result.stars, result.par));
    quit(0);
  }
}

void Main::_keep_going() {
  _report->close();
  // The endless game from here, on the same level: no end but quit-after's.
  if (Simulation* sim = simulation()) sim->set_step_limit(_quit_after_steps ? *_quit_after_steps : -1);
  tree()->set_paused(false);
}

void Main::_connect_report() {
  _report->next_pressed.connect(*this, [this] { request_level(LevelChoice::of_seed(SeedUtil::random_seed())); });
  _report->retry_pressed.connect(*this, [this] {
    // After watching, RETRY plays the same level yourself.
    LevelChoice again = _choice;
    again.replay.reset();
    request_level(std::move(again));
  });
  _report->keep_going_pressed.connect(*this, [this] { _keep_going(); });
  _report->share_pressed.connect(*this, [this] { _share(); });
}

void Main::_share() {
  // There is nothing to share before the session has a result.
  if (_shift == nullptr || !_shift->result()) return;
  const ShiftSession::Result& result = *_shift->result();
  ShiftRules::Share share;
  if (_choice.daily) share.daily_date = DailyShift::date_text(*_choice.daily);
  share.seed = seed();
  share.stars = result.stars;
  share.passed = result.tally.passed;
  share.crashes = result.tally.crashes;
  share.par_passed = result.par.passed;
  if (_platform != nullptr) {
    std::string address = _platform->page_address();
    if (!address.empty()) {
      // The day's date takes the place of the seed in the address. The length is added only when
      // it is not the default: 90.5 seconds gives "&shift=90.5".
      address += _choice.daily ? "?daily=" + DailyShift::date_text(*_choice.daily) : "?seed=" + std::to_string(seed());
      if (_shift->setup().seconds != ShiftRules::DEFAULT_SHIFT_SECONDS) {
        address += text_format("&shift=%g", _shift->setup().seconds);
      }
      // A friend following the address watches this very shift, when its replay is short
      // enough for an address.
      if (_shift_replay) {
        const std::string replay = _shift_replay->to_url();
        // A replay of exactly 4000 characters still goes in; one of 4001 is dropped whole, since a
        // cut one could not be played.
        if (replay.size() <= SHARED_REPLAY_CHARS) address += "&replay=" + replay;
      }
      share.address = std::move(address);
    }
  }
  const std::string line = ShiftRules::share_line(share);
  // Without a platform nothing is tried, and the report shows the same words as for a failed
  // share.
  const ShareResult shared = _platform != nullptr ? _platform->share(line) : ShareResult::FAILED;
  _report->show_shared(shared == ShareResult::SHARED   ? "Shared"
                       : shared == ShareResult::COPIED ? "Copied"
                                                                 : "Could not share");
}

void Main::_save_replay(const ShiftSession::Result& result) {
  Replay replay;
  replay.build = Replay::this_build();
  replay.seed = seed();
  replay.seed_text = _choice.seed_text;
  if (_choice.daily) replay.daily_date = DailyShift::date_text(*_choice.daily);
  // Flags, length and director are read from the session's setup, which holds what the shift was
  // started with.
  replay.rogues = _shift->setup().flags.rogues_enabled;
  replay.impatient = _shift->setup().flags.impatient;
  replay.shift_seconds = _shift->setup().seconds;
  replay.director = _shift->setup().director;
  for (const ShiftRun::TimedTap& tap : _shift->taps()) replay.taps.push_back(ReplayRun::replay_tap(tap));
  const std::vector<std::string> summary = HeadlessRun::summary_lines(_session, _shift->setup().seconds, 0, 0, 0);
  replay.result_line = summary[2];
  replay.rogues_line = summary[3];
  replay.stars = result.stars;
  replay.par_passed = result.par.passed;
  replay.par_crashes = result.par.crashes;
  replay.par_score = result.par.score;

  // Set before the file is written, so the shift can be shared with its replay even when the store
  // cannot keep it.
  _shift_replay = std::make_shared<const Replay>(replay);
  std::string why;
  if (!ReplayStore::save(replay, &why)) report("hobrane: the shift's replay was not kept: " + why);
  // The record option writes a further copy to the path given, whether or not the store kept its
  // own.
  if (Options::has(_args, "record")) {
    const std::string path = Options::value_or(_args, "record", "");
    const SafeFile::WriteResult written = SafeFile::write(path, replay.to_text());
    if (!written.ok) report("hobrane: could not write the replay to " + Options::printable(path) + ": " + written.reason);
  }
}

void Main::_refresh_streak() {
  const DailyShift::Streak streak = SavedLevels::load_streak();
  const DailyShift::Date now = today();
  // The second argument tells whether the streak already reaches today: a last day of 100 gives
  // true on day 100 and false on day 101.
  _menu->set_streak(DailyShift::standing_days(streak, now), streak.last_day == DailyShift::day_number(now));
}

std::optional<std::string> Main::_replay_problem(const Replay& replay) const {
  // The run builds the level in a scene tree of its own, so the shown level is not touched.
  // run_all has no time budget: the caller waits until the last step is done. No value means the
  // replay plays as recorded.
  ShiftRun run(ReplayRun::setup_of(replay));
  run.run_all();
  if (ReplayRun::reproduces(replay, run)) return std::nullopt;
  return ReplayRun::mismatch_line(replay);
}
