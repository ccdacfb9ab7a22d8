// The shared materials for tests that build meshes: initialised once per test program with
// the real atlas (and never again, so meshes cached by earlier tests keep pointing at the
// live materials).
#pragma once

#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"

namespace test_materials {

inline void ensure() {
  if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
}

}  // namespace test_materials
