#include "traffic/lane_rules.h"

#include <algorithm>

#include "level/lane_path.h"

namespace LaneRules {

void obstacles(const LanePath& lane, const std::vector<Footprint>& blocking, std::vector<LaneInterval>& out) {
  out.clear();
  for (const Footprint& f : blocking) {
    const LaneInterval i = Collisions::intrusion(lane, f);
    if (!i.is_empty()) out.push_back(i);
  }
}

void obstacle_ahead(const std::vector<LaneInterval>& obstacles, double /*rear_s*/, double front_s, double& gap,
                    double& leader_v) {
  for (const LaneInterval& o : obstacles) {
    // What ends short of the car's front it leaves behind by driving on, even where it is
    // beside the car's rear; what reaches the front or lies ahead holds it.
    if (o.s_max >= front_s && o.s_min - front_s < gap) {
      gap = std::max(o.s_min - front_s, TOUCHING_GAP);
      leader_v = 0.0;
    }
  }
}

}  // namespace LaneRules
