#include "traffic/auto_director.h"

#include <gtest/gtest.h>

#include "traffic/recovery_crew.h"
#include "traffic/traffic_manager.h"
#include "traffic_fixtures.h"

namespace {

using traffic_test::TrafficScene;

TEST(AutoDirector, StartsWithBothRedHintsHiddenAndGivesWestGreenAfterOneSecond) {
  TrafficScene scene;
  scene.light(EAST).force_state(TrafficLight::GREEN);
  AutoDirector director(*scene.traffic);
  EXPECT_EQ(scene.light(EAST).state, TrafficLight::RED);
  EXPECT_EQ(scene.light(WEST).state, TrafficLight::RED);
  EXPECT_FALSE(scene.light(EAST).hint()->visible);
  EXPECT_FALSE(scene.light(WEST).hint()->visible);
  EXPECT_EQ(director.phase(), AutoDirector::CLEARING);

  // Updates of 0.25 s (exact in binary): 1.0 s is not yet more than 1 s.
  for (int i = 0; i < 4; ++i) director.update(0.25);
  EXPECT_EQ(scene.light(WEST).state, TrafficLight::RED);
  director.update(0.25);
  EXPECT_EQ(scene.light(WEST).state, TrafficLight::GREEN);
  EXPECT_EQ(scene.light(EAST).state, TrafficLight::RED);
  EXPECT_EQ(director.dir(), WEST);
  EXPECT_EQ(director.phase(), AutoDirector::GREEN);
  EXPECT_EQ(director.timer(), 0.0);
}

// A director that has just given the west side green.
struct Directed {
  TrafficScene scene;
  AutoDirector director{*scene.traffic};
  Directed() {
    for (int i = 0; i < 5; ++i) director.update(0.25);
    EXPECT_EQ(scene.light(WEST).state, TrafficLight::GREEN);
  }
};

TEST(AutoDirector, GreenWithNobodyQueueingLastsUntilFourteenSeconds) {
  Directed d;
  for (int i = 0; i < 28; ++i) d.director.update(0.5);  // 14.0 s
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::GREEN);
  d.director.update(0.5);
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::AMBER);
  EXPECT_EQ(d.director.phase(), AutoDirector::CLEARING);
  EXPECT_EQ(d.director.dir(), WEST);
}

TEST(AutoDirector, GreenEndsAfterFiveSecondsWhenOnlyTheOtherSideWaits) {
  Directed d;
  const double east_stop = d.scene.traffic->level->stop_s[EAST];
  d.scene.car(EAST, east_stop - 10.0, 0.0);  // queueing on the other side
  Car* served = d.scene.car(WEST, d.scene.traffic->level->stop_s[WEST] - 44.0 - 2.0, 0.0);
  for (int i = 0; i < 12; ++i) d.director.update(0.5);  // 6 s, but the served side still queues
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::GREEN);
  // Once the served side has nobody within 45 m of its line, the next update ends the phase.
  served->s -= 1.5;
  EXPECT_EQ(d.scene.traffic->queue_count(WEST), 0);
  d.director.update(0.5);
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::AMBER);

  // Before 5 s it would not have.
  Directed early;
  early.scene.car(EAST, east_stop - 10.0, 0.0);
  for (int i = 0; i < 10; ++i) early.director.update(0.5);  // 5.0 s: not more than 5
  EXPECT_EQ(early.scene.light(WEST).state, TrafficLight::GREEN);
  early.director.update(0.5);
  EXPECT_EQ(early.scene.light(WEST).state, TrafficLight::AMBER);
}

TEST(AutoDirector, ClearingWaitsForRedAndAnEmptyZoneThenServesTheOtherSide) {
  Directed d;
  for (int i = 0; i < 29; ++i) d.director.update(0.5);
  ASSERT_EQ(d.scene.light(WEST).state, TrafficLight::AMBER);
  // A west car still in the zone (x 50 … 90 is s 70 … 110 on the west lane).
  Car* in_zone = d.scene.car(WEST, 90.0, 0.0);
  ASSERT_EQ(d.scene.traffic->zone_count(WEST), 1);
  d.scene.light(WEST).advance(2.0);
  ASSERT_EQ(d.scene.light(WEST).state, TrafficLight::RED);
  for (int i = 0; i < 20; ++i) d.director.update(0.5);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::RED);
  // Once it has left, the east side gets green at the next update.
  in_zone->s = 140.0;
  in_zone->sync_transform();
  d.director.update(0.5);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::GREEN);
  EXPECT_EQ(d.director.dir(), EAST);
}

TEST(AutoDirector, WreckInTheZoneHoldsTheOtherSideAndIsSentForTowing) {
  Directed d;
  Car* wreck = d.scene.car(WEST, 90.0, 0.0);
  wreck->crash(1.0);
  d.director.update(0.01);
  EXPECT_EQ(wreck->tow, Car::QUEUED);
  EXPECT_EQ(d.scene.traffic->crew->job_count(), 1U);
  // The whole simulation runs on: the west phase ends, the amber runs out, and the east side
  // never gets green while the wreck stays in its lane (this world has no digger to tow it).
  for (int i = 0; i < 30 * 60; ++i) {
    d.director.update(1.0 / 30.0);
    d.scene.traffic->step(1.0 / 30.0);
  }
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::RED);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::RED);
  EXPECT_EQ(d.director.phase(), AutoDirector::CLEARING);
  EXPECT_EQ(d.scene.traffic->crew->job_count(), 1U) << "asked once only";
}

TEST(AutoDirector, TapsWhateverStateThePlayerLeftTheLightIn) {
  Directed d;
  // The player turns the served light amber meanwhile; the director's own tap at 14 s is then
  // refused, and the clearing phase waits for the light's red.
  d.scene.light(WEST).tap();
  ASSERT_EQ(d.scene.light(WEST).state, TrafficLight::AMBER);
  for (int i = 0; i < 29; ++i) d.director.update(0.5);
  EXPECT_EQ(d.director.phase(), AutoDirector::CLEARING);
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::AMBER);
  for (int i = 0; i < 4; ++i) d.director.update(0.5);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::RED) << "west is not red yet";
  d.scene.light(WEST).advance(2.0);
  d.director.update(0.5);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::GREEN);
}


// Let go, it leaves the lights as they are set but still sends for every tow; taken back, both
// turn red at once and it starts over: the side it served clears, then the other gets green.
TEST(AutoDirector, LetGoItLeavesTheLightsAndTakenBackItStartsOverFromRed) {
  Directed d;
  TrafficManager& m = *d.scene.traffic;
  d.director.let_go();
  EXPECT_FALSE(d.director.runs_lights());
  m.lights[EAST]->force_state(TrafficLight::GREEN);
  Car* wreck = d.scene.car(EAST, 20.0, 0.0);
  wreck->crash(1.0);
  // Far past the longest green: a director still running the lights would have switched.
  for (int i = 0; i < 80; ++i) d.director.update(0.25);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::GREEN);
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::GREEN);
  EXPECT_EQ(wreck->tow, Car::QUEUED) << "tows are still asked for";

  d.director.take_back();
  EXPECT_TRUE(d.director.runs_lights());
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::RED);
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::RED);
  EXPECT_EQ(d.director.phase(), AutoDirector::CLEARING);
  EXPECT_EQ(d.director.dir(), WEST);
  // The served side's zone is empty: after the clearing second the other side goes.
  for (int i = 0; i < 4; ++i) d.director.update(0.25);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::RED);
  d.director.update(0.25);
  EXPECT_EQ(d.scene.light(EAST).state, TrafficLight::GREEN);
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::RED);
  EXPECT_EQ(d.director.dir(), EAST);
}


// Told to leave the tows to the player, it still runs the lights but asks for no tow.
TEST(AutoDirector, LeftToThePlayerTheTowsAreNotAskedFor) {
  Directed d;
  d.director.set_sends_for_tows(false);
  Car* wreck = d.scene.car(EAST, 20.0, 0.0);
  wreck->crash(1.0);
  for (int i = 0; i < 60; ++i) d.director.update(0.25);  // past the longest green
  EXPECT_EQ(wreck->tow, Car::NONE);
  EXPECT_EQ(d.scene.traffic->crew->job_count(), 0U);
  // The lights are still its own: the long green has ended.
  EXPECT_EQ(d.scene.light(WEST).state, TrafficLight::AMBER);
  EXPECT_EQ(d.director.phase(), AutoDirector::CLEARING);
  d.director.set_sends_for_tows(true);
  d.director.update(0.25);
  EXPECT_EQ(wreck->tow, Car::QUEUED);
}

}  // namespace
