// SavedLevelsSeam: the store's own tests look at what a recording starts from (the file's
// contents with the level's section added) without recording anything, and at the seed text
// a play would keep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/config_file.h"
#include "core/saved_levels.h"

struct SavedLevelsSeam {
  static ConfigFile open(std::int64_t seed) { return SavedLevels::_open(seed); }
  static std::string seed_text_to_keep(std::string_view typed) { return SavedLevels::_seed_text_to_keep(typed); }
};
