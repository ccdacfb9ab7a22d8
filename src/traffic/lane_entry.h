// Lane entry: where a car may join lane traffic, at the lane's mouth or rejoining it after
// jumping the queue. A car joins only where it can stop behind the car ahead at the braking
// cap, however hard that car brakes, and still keep the jam gap: a car admitted with less room
// drives into its leader, and cars of one lane are never tested against each other.
// Speeds are m/s, distances metres.
#pragma once

namespace LaneEntry {

// How much a car at speed v closes in on a leader at leader_v while both brake at
// Idm::MAX_BRAKE to a standstill (0 when the leader is as fast or faster).
double closing_distance(double v, double leader_v);
// Free road a joining car at speed v needs between its front and the rear of a leader at
// leader_v: the closing distance plus Idm::MIN_GAP.
double room_needed(double v, double leader_v);

}  // namespace LaneEntry
