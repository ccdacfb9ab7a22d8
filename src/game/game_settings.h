// GameSettings: the player's settings — the three sound volumes, the 3D view's quality, the
// colour-blind palette of the lights, screen shake and pausing when the window loses the keys —
// kept in "settings.cfg" beside sound.cfg and the saved levels.
//
// The file is "key=value" lines (volumes as decimals from 0 to 1, switches as true / false,
// the quality as auto / low / medium / high), read and written through SafeFile as the saved
// levels are: a regular file of at most MAX_FILE_BYTES, replaced atomically through a
// temporary file created afresh. A file holding a line the game cannot read (an unknown key,
// a value out of range, bytes that are no such line) is damaged: what could be read of it is
// kept, and its bytes are set aside under "settings.cfg.bad" (then ".bad.1" ... ".bad.99"),
// as the saved levels set theirs aside, so the next save writes a clean file.
//
// Every setting is also an option on the command line (--volume=, --volume-effects=,
// --volume-ambience=, --quality=, --colour-blind, --no-shake, --no-focus-pause): a given option
// wins for the run and is never saved.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/options.h"
#include "render/quality.h"

struct GameSettings {
  float volume_all = 1.0F;  // 0 (silent) to 1, over the two below
  float volume_effects = 1.0F;  // the traffic, the site, the crashes and the buttons
  float volume_ambience = 1.0F;  // birds, wind, the town
  Quality::Choice quality = Quality::Choice::AUTO;
  bool colour_blind = false;  // the lights' palette for deuteranopia and the like
  bool screen_shake = true;
  bool pause_on_focus_loss = true;

  friend bool operator==(const GameSettings&, const GameSettings&) = default;

  static constexpr const char* FILE_NAME = "settings.cfg";
  static constexpr std::size_t MAX_FILE_BYTES = 4096;
  // A volume step of the settings panel's − and + buttons.
  static constexpr float VOLUME_STEP = 0.1F;

  // The file beside the saved levels.
  static std::filesystem::path file_path();

  // The settings a file's text holds, over the defaults; damaged (when given) says whether a
  // line could not be read. Blank lines are allowed, and a "\r" before a newline.
  static GameSettings parse(std::string_view text, bool* damaged = nullptr);
  std::string to_text() const;

  // What loading found.
  struct Loaded;
  static Loaded load(const std::filesystem::path& path = file_path());
  // False when the file could not be written (the settings then last for this run only), with
  // the reason in why when given. Creates the folder when it is missing.
  bool save(const std::filesystem::path& path = file_path(), std::string* why = nullptr) const;

  // The settings for this run: these, with every setting the options give in its place.
  GameSettings with_options(const Options::OptionTable& table) const;

  // The quality choice's word in the file and on the settings panel, and the next one of the
  // panel's cycle (auto, low, medium, high, auto ...).
  static std::string_view quality_word(Quality::Choice choice);
  static Quality::Choice next_quality(Quality::Choice choice);
  // A volume moved by steps of VOLUME_STEP, kept in [0, 1] and on the step grid.
  static float stepped_volume(float volume, int steps);
};

struct GameSettings::Loaded {
  GameSettings settings;
  // The file was there but damaged: where its bytes were set aside (empty when they could not
  // be), and a line for standard error that says so.
  bool damaged = false;
  std::filesystem::path set_aside_as;
  std::string line;
};
