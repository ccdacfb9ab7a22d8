// SavedLevelsSeam: the store's own tests look at what a recording starts from (the file's
// contents with the level's section added) without recording anything.
#pragma once

#include <cstdint>

#include "core/config_file.h"
#include "core/saved_levels.h"

struct SavedLevelsSeam {
  static ConfigFile open(std::int64_t seed) { return SavedLevels::_open(seed); }
};
