/*
 * Checks a table that gives each live shared material a small slot number without keeping the
 * material alive. slot_of hands out numbers, sweep frees those whose material is gone, and a
 * serial tells a reused number from its earlier holder. The default slot is the answer for null
 * and for a full table.
 */
#include "render/material_slots.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderMaterialSlots, EachLiveMaterialKeepsItsOwnSlot) {
  MaterialSlots slots;
  auto a = std::make_shared<Material>();
  auto b = std::make_shared<Material>();
  const int sa = slots.slot_of(a);
  const int sb = slots.slot_of(b);
  EXPECT_NE(sa, MaterialSlots::DEFAULT_SLOT);
  EXPECT_NE(sb, MaterialSlots::DEFAULT_SLOT);
  EXPECT_NE(sa, sb);
  EXPECT_EQ(slots.slot_of(a), sa);
  EXPECT_EQ(slots.material_at(sa).get(), a.get());
  EXPECT_EQ(slots.slot_of(nullptr), MaterialSlots::DEFAULT_SLOT);
  EXPECT_EQ(slots.live_count(), 2U);
}

TEST(RenderMaterialSlots, ADeadMaterialsSlotIsReusedUnderANewSerial) {
  MaterialSlots slots;
  auto a = std::make_shared<Material>();
  const int slot = slots.slot_of(a);
  const std::uint64_t serial = slots.serial_of(slot);
  a.reset();
  EXPECT_EQ(slots.material_at(slot), nullptr);
  slots.sweep();
  EXPECT_EQ(slots.live_count(), 0U);
  auto b = std::make_shared<Material>();
  EXPECT_EQ(slots.slot_of(b), slot);
  EXPECT_NE(slots.serial_of(slot), serial);
}

TEST(RenderMaterialSlots, ANewMaterialAtADeadOnesAddressIsANewMaterial) {
  MaterialSlots slots;
  // Same address, different lifetimes: allocate, register, free, allocate again in place.
  alignas(Material) static unsigned char storage[sizeof(Material)];
  auto* first = new (storage) Material();
  // The deleter runs only the destructor, since the bytes are static and must stay usable for the
  // second object.
  std::shared_ptr<Material> a(first, [](Material* m) { m->~Material(); });
  const int slot = slots.slot_of(a);
  const std::uint64_t serial = slots.serial_of(slot);
  a.reset();
  auto* second = new (storage) Material();
  std::shared_ptr<Material> b(second, [](Material* m) { m->~Material(); });
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  // No sweep has run since the first material died, so the lookup itself must notice the stale
  // entry. The slot number may repeat, the serial may not.
  const int again = slots.slot_of(b);
  EXPECT_NE(slots.serial_of(again), serial);
  EXPECT_EQ(slots.material_at(again).get(), b.get());
}

TEST(RenderMaterialSlots, OverflowFallsBackToTheDefaultSlot) {
  MaterialSlots slots;
  std::vector<std::shared_ptr<Material>> many;
  // Starts at 1 because the default slot takes one of the CAPACITY places, leaving CAPACITY - 1
  // for materials.
  for (int i = 1; i < MaterialSlots::CAPACITY; ++i) {
    many.push_back(std::make_shared<Material>());
    EXPECT_NE(slots.slot_of(many.back()), MaterialSlots::DEFAULT_SLOT);
  }
  auto extra = std::make_shared<Material>();
  EXPECT_EQ(slots.slot_of(extra), MaterialSlots::DEFAULT_SLOT);
  many.pop_back();
  slots.sweep();
  // The earlier fallback must not stick: the same material gets a real slot once one is free.
  EXPECT_NE(slots.slot_of(extra), MaterialSlots::DEFAULT_SLOT);
}

}  // namespace
