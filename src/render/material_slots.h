// MaterialSlots: gives every live standard material a small slot number. The shared vertex
// buffers carry each vertex's slot and the shader looks its material up in a table that is
// refreshed every frame, so meshes with several materials draw in one call and a changed
// material (the night lights) shows at once without touching any vertex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "scene/material.h"

class MaterialSlots {
 public:
  static constexpr int CAPACITY = 256;  // what one 16 KiB uniform block holds
  static constexpr int DEFAULT_SLOT = 0;  // white, opaque: surfaces without material, overflow

  MaterialSlots();

  // The slot of a material, registering it on first sight. Answers DEFAULT_SLOT for no
  // material or when every slot is taken.
  int slot_of(const std::shared_ptr<Material>& material);
  // A number that never repeats within a run: the slot's current owner, so geometry that
  // was built for an earlier owner of the same slot (or the same address) is never reused.
  std::uint64_t serial_of(int slot) const;
  // The material in a slot, nullptr when free or dead (the default slot has none).
  std::shared_ptr<const Material> material_at(int slot) const;
  // Frees the slots of materials that no longer exist.
  void sweep();
  std::size_t live_count() const;

 private:
  struct Entry {
    std::weak_ptr<const Material> material;
    const Material* address = nullptr;
    std::uint64_t serial = 0;
    bool used = false;
  };
  std::vector<Entry> _entries;
  std::unordered_map<const Material*, int> _by_address;
  std::uint64_t _next_serial = 1;
};
