/*
 * Materials are found through a map from address to slot, while the slots hold weak pointers, so
 * being registered keeps no material alive. An expired entry holds its slot until sweep() or a
 * lookup at the same address clears it; slot_of() then hands out the lowest free slot from 1 up
 * under a new serial.
 */
#include "render/material_slots.h"

MaterialSlots::MaterialSlots() : _entries(CAPACITY) {
  _entries[DEFAULT_SLOT].used = true;
  _entries[DEFAULT_SLOT].serial = _next_serial++;
}

int MaterialSlots::slot_of(const std::shared_ptr<Material>& material) {
  if (!material) return DEFAULT_SLOT;
  const auto found = _by_address.find(material.get());
  if (found != _by_address.end()) {
    Entry& e = _entries[static_cast<std::size_t>(found->second)];
    if (!e.material.expired()) return found->second;
    // A new material at the address of a dead one: the old slot goes first.
    e = Entry{};
    _by_address.erase(found);
  }
  for (int i = 1; i < CAPACITY; ++i) {
    Entry& e = _entries[static_cast<std::size_t>(i)];
    if (e.used) continue;
    e.material = material;
    e.address = material.get();
    // Counts up with each registration, so a slot freed and taken again answers a different
    // serial_of() than under its earlier owner.
    e.serial = _next_serial++;
    e.used = true;
    _by_address.emplace(material.get(), i);
    return i;
  }
  return DEFAULT_SLOT;
}

std::uint64_t MaterialSlots::serial_of(int slot) const {
  if (slot < 0 || slot >= CAPACITY) return 0;
  return _entries[static_cast<std::size_t>(slot)].serial;
}

std::shared_ptr<const Material> MaterialSlots::material_at(int slot) const {
  if (slot <= DEFAULT_SLOT || slot >= CAPACITY) return nullptr;
  return _entries[static_cast<std::size_t>(slot)].material.lock();
}

void MaterialSlots::sweep() {
  for (int i = 1; i < CAPACITY; ++i) {
    Entry& e = _entries[static_cast<std::size_t>(i)];
    if (!e.used || !e.material.expired()) continue;
    // The address kept in the entry is the key here, as an expired weak pointer can no longer give
    // it.
    _by_address.erase(e.address);
    e = Entry{};
  }
}

std::size_t MaterialSlots::live_count() const {
  std::size_t n = 0;
  for (int i = 1; i < CAPACITY; ++i) {
    if (_entries[static_cast<std::size_t>(i)].used && !_entries[static_cast<std::size_t>(i)].material.expired()) ++n;
  }
  return n;
}
