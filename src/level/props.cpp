// The traffic lights and every prop of the works and the roadside. The order of the props is
// an interface: the world builder makes one scene object per prop in this order and the
// traffic manager pairs them by index.
#include <cmath>

#include "core/det_math.h"
#include "level/level_generator.h"

namespace LevelGenerator {

namespace {

constexpr double LIGHT_LATERAL = 4.8;   // just outside the kerb
constexpr double SIGN_LATERAL = 5.0;
constexpr double SIGN_BEFORE_STOP = 14.0;
constexpr double LAMP_LATERAL = 5.2;
constexpr double LAMP_FIRST_X = 10.0;
constexpr double LAMP_SPACING = 22.0;
constexpr double LAMP_CLEARANCE = 5.0;  // from a stop line or a sign

}  // namespace

glm::vec3 _ground_point(const LevelData& level, double x, double d) {
  glm::vec3 p = level.road.point(x, d, 0.0);
  const int cx = static_cast<int>(std::floor(p.x));
  const int cz = static_cast<int>(std::floor(p.z));
  p.y = static_cast<float>(level.grid.solid_top(cx, cz) + 1);
  return p;
}

void _add(LevelData& level, PropKind kind, double x, double d, double yaw) {
  level.props.push_back(Prop{kind, _ground_point(level, x, d), yaw});
}

void _place_props(LevelData& level) {
  const RoadCurve& road = level.road;
  const double east = GameConfig::east_side();

  // Each light stands on its approach's own side; its local +x points back along the road
  // toward the traffic that comes to it.
  level.light_positions[EAST] = _ground_point(level, level.zone_start_x, east * LIGHT_LATERAL);
  level.light_positions[WEST] = _ground_point(level, level.zone_end_x, -east * LIGHT_LATERAL);
  level.light_yaws[EAST] = LevelData::yaw_for(-road.tangent(level.zone_start_x));
  level.light_yaws[WEST] = LevelData::yaw_for(road.tangent(level.zone_end_x));

  const double cs = _closed_sign(level);  // the works props stand in the closed lane
  const double ws = level.works_start_x;
  const double we = level.works_end_x;
  const double taper = level.taper_length;
  const double mid = (ws + we) / 2.0;
  const double along = LevelData::yaw_for(road.tangent(mid));
  const double sign_e = level.zone_start_x - SIGN_BEFORE_STOP;
  const double sign_w = level.zone_end_x + SIGN_BEFORE_STOP;

  // A cone every 2 m along the works, just inside the closed lane.
  for (double x = ws; x <= we; x += 2.0) _add(level, PropKind::CONE, x, cs * 0.45, 0.0);
  // A diagonal of four cones through each taper, from the lane's outer edge in to the line.
  for (int i = 0; i < 4; ++i) {
    const double t = i / 4.0;
    const double d = cs * (2.7 + (0.45 - 2.7) * t);
    _add(level, PropKind::CONE, ws - 0.75 * taper * (1.0 - t), d, 0.0);
    _add(level, PropKind::CONE, we + 0.75 * taper * (1.0 - t), d, 0.0);
  }
  // Barriers across the closed lane just inside each end, their +x along the road normal.
  _add(level, PropKind::BARRIER, ws + 0.5, cs * 1.6, LevelData::yaw_for(road.normal(ws)));
  _add(level, PropKind::BARRIER, we - 0.5, cs * 1.6, LevelData::yaw_for(road.normal(we)));
  _add(level, PropKind::DIGGER, mid + 5.0, cs * 1.8, along + detmath::PI);
  _add(level, PropKind::WORKER, mid - 1.0, cs * 2.9, along + detmath::PI / 2.0);
  _add(level, PropKind::WORKER, mid + 10.0, cs * 1.3, along - 0.3 * detmath::PI);
  // Two-faced signs, each well before its approach's stop line on that approach's side.
  _add(level, PropKind::SIGN, sign_e, east * SIGN_LATERAL, along);
  _add(level, PropKind::SIGN, sign_w, -east * SIGN_LATERAL, along);

  // Street lamps alternate sides by candidate position, whether or not a candidate is
  // placed, and keep clear of the stop lines and the signs.
  double side = 1.0;
  const double keep_clear[] = {level.zone_start_x, level.zone_end_x, sign_e, sign_w};
  for (double x = LAMP_FIRST_X; x < GameConfig::MAP_LENGTH - 4; x += LAMP_SPACING) {
    bool clear = true;
    for (const double a : keep_clear) clear = clear && std::fabs(x - a) >= LAMP_CLEARANCE;
    if (clear) {
      // The lamp's +x points back across the road, the way its arm reaches.
      const glm::vec3 arm = -road.normal(x) * static_cast<float>(side);
      _add(level, PropKind::STREET_LAMP, x, side * LAMP_LATERAL, LevelData::yaw_for(arm));
    }
    side = -side;
  }
}

}  // namespace LevelGenerator
