#include "level/lane_path.h"

#include <algorithm>
#include <cmath>

LanePath::LanePath(std::vector<glm::vec3> pts) : points(std::move(pts)) {
  if (points.empty()) points.emplace_back(0.0F);
  if (points.size() == 1) points.push_back(points.front());
  cumulative.reserve(points.size());
  cumulative.push_back(0.0F);
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const glm::vec3 d = points[i] - points[i - 1];
    total += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);  // the step in single precision
    cumulative.push_back(static_cast<float>(total));
  }
  length = total;

  const int n = static_cast<int>(cumulative.size());
  if (length > 0.0) {
    _per_metre = (n - 1) / length;
    _first_point.resize(static_cast<std::size_t>(n));
    int k = 0;
    for (int b = 0; b < n; ++b) {
      const double start = b / _per_metre;
      while (k < n && static_cast<double>(cumulative[k]) < start) ++k;
      _first_point[b] = k;
    }
  }
}

int LanePath::_segment(double s) const { return _segment(s, -1); }

int LanePath::_segment(double s, int hint) const {
  const int n = static_cast<int>(cumulative.size());
  // k is the first point whose arc length reaches s (n when none does). It is looked up in
  // the table of stretches and walked to from there; a walk that runs long (an uneven path)
  // gives way to a binary search. Either way k is the same.
  int k = 0;
  bool found = !(s > 0.0);  // at or before the start (or not a number): the first point reaches it
  if (!found && !_first_point.empty()) {
    constexpr int MAX_WALK = 8;
    if (hint >= 0 && hint < n - 1) {
      k = hint + 1;  // the segment's end point
    } else {
      const double b = s * _per_metre;
      const int table = static_cast<int>(_first_point.size());
      k = b < static_cast<double>(table) ? _first_point[static_cast<std::size_t>(b)] : n;
      k = std::min(k, n);
    }
    for (int walked = 0; walked <= MAX_WALK; ++walked) {
      if (k < n && static_cast<double>(cumulative[k]) < s) {
        ++k;
      } else if (k > 0 && !(static_cast<double>(cumulative[k - 1]) < s)) {
        --k;
      } else {
        found = true;
        break;
      }
    }
  }
  if (!found) {
    const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), s,
                                     [](float c, double v) { return c < v; });
    k = static_cast<int>(it - cumulative.begin());
  }
  return std::clamp(k - 1, 0, static_cast<int>(points.size()) - 2);
}

glm::vec3 LanePath::position_at(double s) const {
  int hint = -1;
  return position_at(s, hint);
}

glm::vec3 LanePath::forward_at(double s) const { return forward_at(s, -1); }

glm::vec3 LanePath::position_at(double s, int& hint) const {
  const int i = _segment(s, hint);
  hint = i;
  const double c0 = cumulative[i];
  const double seg = static_cast<double>(cumulative[i + 1]) - c0;
  const double t = seg <= 0.0 ? 0.0 : std::clamp((s - c0) / seg, 0.0, 1.0);
  const glm::vec3& a = points[i];
  const glm::vec3& b = points[i + 1];
  return {static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * t),
          static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * t),
          static_cast<float>(a.z + (static_cast<double>(b.z) - a.z) * t)};
}

glm::vec3 LanePath::forward_at(double s, int hint) const {
  int ahead = hint;
  int behind = hint;
  glm::vec3 f = position_at(s + 1.0, ahead) - position_at(s - 1.0, behind);
  f.y = 0.0F;
  float len2 = f.x * f.x + f.z * f.z;
  if (len2 > 0.0001F) return f / std::sqrt(len2);
  // More than a metre beyond an end the window above has shrunk to that end's point: the path
  // goes on the way its last two metres (or its first two) run, so a car driving off the map
  // keeps its heading.
  if (length > 0.0 && (s > length || s < 0.0)) {
    const double s1 = s > length ? length : std::min(2.0, length);
    const double s0 = s > length ? std::max(0.0, length - 2.0) : 0.0;
    f = position_at(s1) - position_at(s0);
    f.y = 0.0F;
    len2 = f.x * f.x + f.z * f.z;
    if (len2 > 0.0001F) return f / std::sqrt(len2);
  }
  return {1.0F, 0.0F, 0.0F};
}

namespace {
// Equal within 1e-5, relative to the magnitude once it exceeds 1.
bool nearly_equal(double a, double b) {
  const double tolerance = std::max(0.00001 * std::fabs(a), 0.00001);
  return std::fabs(a - b) < tolerance;
}
}  // namespace

double LanePath::s_at_x(double x) const {
  const int n = static_cast<int>(points.size());
  const bool increasing = points.back().x > points.front().x;
  int lo = 0;
  int hi = n - 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    const double px = points[mid].x;
    const bool past = increasing ? px >= x : px <= x;
    if (past) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  const double x0 = points[lo].x;
  const double x1 = points[hi].x;
  const double t = nearly_equal(x0, x1) ? 0.0 : std::clamp((x - x0) / (x1 - x0), 0.0, 1.0);
  const double c0 = cumulative[lo];
  return c0 + (static_cast<double>(cumulative[hi]) - c0) * t;
}
