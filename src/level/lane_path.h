// A polyline with arc length, in driving order: the path a lane's cars (or a queue jumper's
// bypass) follow. Points and arc lengths are single precision; the total length is double.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

class LanePath {
 public:
  LanePath() : LanePath(std::vector<glm::vec3>{}) {}
  // Needs two points; fewer are padded (a lone point repeated, or the origin) so the path is
  // always usable.
  explicit LanePath(std::vector<glm::vec3> pts);

  std::vector<glm::vec3> points;
  std::vector<float> cumulative;  // arc length from the first point to each point
  double length = 0.0;

  glm::vec3 position_at(double s) const;  // clamped to the path
  glm::vec3 forward_at(double s) const;   // horizontal unit direction of travel
  // The same, with the search for s's segment starting at hint (a segment found before, for
  // an s nearby; any value will do) and hint set to the segment found. The results are those
  // of the calls above: only the search is shorter.
  glm::vec3 position_at(double s, int& hint) const;
  glm::vec3 forward_at(double s, int hint) const;
  double s_at_x(double x) const;          // arc length where the path reaches x, clamped

 private:
  friend struct LanePathSeam;  // the path's own tests

  int _segment(double s) const;  // index of the segment holding s
  int _segment(double s, int hint) const;

  // Where the search for s starts: for each stretch of length / (points − 1) from the start,
  // the first point that reaches the stretch's start. Only a guess: the search checks it
  // against the arc lengths, so the answer is the same whatever the table holds.
  std::vector<int> _first_point;
  double _per_metre = 0.0;  // table entries per metre of path
};
