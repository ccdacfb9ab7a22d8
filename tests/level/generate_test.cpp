// The whole pipeline: invariants over many seeds, and pinned checksums so that any change to
// what a seed generates fails loudly.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "level/level_generator.h"
#include "level_fixtures.h"

namespace {

using namespace Blocks;
using namespace level_fixtures;

constexpr int INVARIANT_SEEDS = 200;

bool is_works_prop(PropKind k) {
  return k == PropKind::CONE || k == PropKind::BARRIER || k == PropKind::DIGGER ||
         k == PropKind::WORKER;
}

TEST(Generate, InvariantsOverManySeeds) {
  for (const std::int64_t seed : spread_seeds(INVARIANT_SEEDS)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::shared_ptr<LevelData> level = LevelGenerator::generate(seed);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->seed_value, seed);
    const double length = level->works_end_x - level->works_start_x;
    EXPECT_GE(level->works_start_x, 58.0);
    EXPECT_LE(level->works_start_x, 80.0);
    EXPECT_GE(length, 22.0);
    EXPECT_LE(length, 36.0);

    ASSERT_EQ(level->lanes.size(), 2U);
    for (const Dir d : {EAST, WEST}) {
      EXPECT_EQ(level->lanes[d].points.size(), 321U);
      EXPECT_GT(level->stop_s[d], 0.0);
      EXPECT_LT(level->stop_s[d], level->lanes[d].length);
    }

    // Props in the order of the placement table: the cone row, eight taper cones, two
    // barriers, the digger, two workers, two signs, then only street lamps.
    const std::size_t row = static_cast<std::size_t>(length) / 2 + 1;
    const std::vector<Prop>& props = level->props;
    ASSERT_GE(props.size(), row + 15);
    std::vector<PropKind> head(row + 8, PropKind::CONE);
    for (const PropKind k : {PropKind::BARRIER, PropKind::BARRIER, PropKind::DIGGER,
                             PropKind::WORKER, PropKind::WORKER, PropKind::SIGN, PropKind::SIGN}) {
      head.push_back(k);
    }
    int diggers = 0;
    const double cs = LevelGenerator::_closed_sign(*level);
    const VoxelGrid& g = level->grid;
    for (std::size_t i = 0; i < props.size(); ++i) {
      const Prop& p = props[i];
      const PropKind want = i < head.size() ? head[i] : PropKind::STREET_LAMP;
      EXPECT_EQ(p.kind, want) << "prop " << i;
      diggers += p.kind == PropKind::DIGGER ? 1 : 0;
      if (is_works_prop(p.kind)) {
        EXPECT_GT(level->road.lateral(p.position.x, p.position.z) * cs, 0.0)
            << "works prop " << i << " outside the closed lane's side";
      }
      const int cx = static_cast<int>(std::floor(p.position.x));
      const int cz = static_cast<int>(std::floor(p.position.z));
      EXPECT_EQ(p.position.y, static_cast<float>(g.solid_top(cx, cz) + 1)) << "prop " << i;
    }
    EXPECT_EQ(diggers, 1);
    // The signs face along the road at the middle of the works; the digger faces back along it
    // (the tangent is single precision, hence the tolerance).
    const double mid = (level->works_start_x + level->works_end_x) / 2.0;
    const glm::vec3 along = level->road.tangent(mid);
    const auto faces = [&](double yaw) { return std::cos(yaw) * along.x - std::sin(yaw) * along.z; };
    for (const Prop& p : props) {
      if (p.kind == PropKind::SIGN) {
        EXPECT_NEAR(faces(p.yaw), 1.0, 1e-6);
      } else if (p.kind == PropKind::DIGGER) {
        EXPECT_NEAR(faces(p.yaw), -1.0, 1e-6);
      }
    }
    EXPECT_LE(props.size() - head.size(), 7U);

    // The lights stand 4.8 m out on each approach's own side and face its traffic.
    const glm::vec3& le = level->light_positions[EAST];
    const glm::vec3& lw = level->light_positions[WEST];
    const glm::vec3 pe = level->road.point(level->zone_start_x, -4.8, 0.0);
    const glm::vec3 pw = level->road.point(level->zone_end_x, 4.8, 0.0);
    EXPECT_EQ(le.x, pe.x);
    EXPECT_EQ(le.z, pe.z);
    EXPECT_EQ(lw.x, pw.x);
    EXPECT_EQ(lw.z, pw.z);
    // Measured back at the light's own x the offset drifts a little on a bend.
    EXPECT_NEAR(level->road.lateral(le.x, le.z), -4.8, 0.25);
    EXPECT_NEAR(level->road.lateral(lw.x, lw.z), 4.8, 0.25);
    const glm::vec3 te = level->road.tangent(level->zone_start_x);
    const glm::vec3 tw = level->road.tangent(level->zone_end_x);
    const double ye = level->light_yaws[EAST];
    const double yw = level->light_yaws[WEST];
    EXPECT_NEAR(std::cos(ye) * -te.x + -std::sin(ye) * -te.z, 1.0, 1e-6);
    EXPECT_NEAR(std::cos(yw) * tw.x + -std::sin(yw) * tw.z, 1.0, 1e-6);

    for (int x = 0; x < MAP_LENGTH; ++x) {
      for (int z = 0; z < MAP_WIDTH; ++z) {
        if (std::fabs(column_lateral(*level, x, z)) >= 4.0) continue;
        for (int y = 0; y < GameConfig::MAP_HEIGHT; ++y) {
          ASSERT_NE(g.get_block(x, y, z), WATER) << "water on road column " << x << "," << z;
        }
      }
    }
  }
}

TEST(Generate, SameSeedGivesAnEqualRecord) {
  for (const std::int64_t seed : {4, 12345}) {
    const auto a = LevelGenerator::generate(seed);
    const auto b = LevelGenerator::generate(seed);
    EXPECT_EQ(a->grid.data, b->grid.data);
    EXPECT_EQ(a->grid.column_top, b->grid.column_top);
    EXPECT_EQ(a->grid.solid_floor, b->grid.solid_floor);
    ASSERT_EQ(a->props.size(), b->props.size());
    for (std::size_t i = 0; i < a->props.size(); ++i) {
      EXPECT_EQ(a->props[i].kind, b->props[i].kind);
      EXPECT_EQ(a->props[i].position, b->props[i].position);
      EXPECT_EQ(a->props[i].yaw, b->props[i].yaw);
    }
    EXPECT_EQ(a->light_positions, b->light_positions);
    EXPECT_EQ(a->light_yaws, b->light_yaws);
    EXPECT_EQ(a->stop_s, b->stop_s);
  }
  // And the generator carries nothing from one level to the next.
  const auto first = LevelGenerator::generate(77);
  LevelGenerator::generate(78);
  EXPECT_EQ(LevelGenerator::generate(77)->grid.data, first->grid.data);
}

TEST(Generate, SummariesAreCurrentWhenReturned) {
  auto level = LevelGenerator::generate(2024);
  const std::vector<std::int32_t> top = level->grid.column_top;
  const std::vector<std::int32_t> floor = level->grid.solid_floor;
  level->grid.recalc_columns();
  EXPECT_EQ(level->grid.column_top, top);
  EXPECT_EQ(level->grid.solid_floor, floor);
}

// FNV-1a over bytes, fed field by field so the result does not depend on struct padding.
struct Fnv {
  std::uint64_t h = 14695981039346656037ULL;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ULL;
    }
  }
  template <class T>
  void value(T v) {
    bytes(&v, sizeof v);
  }
  void vec(const glm::vec3& v) {
    value(v.x);
    value(v.y);
    value(v.z);
  }
};

std::uint64_t grid_checksum(const LevelData& level) {
  Fnv f;
  f.bytes(level.grid.data.data(), level.grid.data.size());
  return f.h;
}

std::uint64_t props_checksum(const LevelData& level) {
  Fnv f;
  for (const Dir d : {EAST, WEST}) {
    f.vec(level.light_positions[d]);
    f.value(level.light_yaws[d]);
    f.value(level.stop_s[d]);
  }
  f.value(static_cast<std::uint64_t>(level.props.size()));
  for (const Prop& p : level.props) {
    f.value(static_cast<std::int32_t>(p.kind));
    f.vec(p.position);
    f.value(p.yaw);
  }
  return f.h;
}

TEST(Generate, PinnedChecksums) {
  // Pinned from a run of this generator (release and sanitizer builds agree); a change here
  // means a seed now gives another level, which breaks every saved seed a player shares.
  struct Golden {
    std::int64_t seed;
    std::uint64_t grid, props;
  };
  const Golden goldens[] = {
      {1, 0xc1ca39a6561f74f1ULL, 0x402809e335593dULL},
      {12345, 0xe362f97d443a61d7ULL, 0x4fdd46d98abb31baULL},
      {987654321, 0xf49c5fc7d90ad7e1ULL, 0x3a1181eb289b5ebeULL},
  };
  for (const Golden& g : goldens) {
    const auto level = LevelGenerator::generate(g.seed);
    EXPECT_EQ(grid_checksum(*level), g.grid) << std::hex << "seed " << std::dec << g.seed
                                            << " grid 0x" << std::hex << grid_checksum(*level);
    EXPECT_EQ(props_checksum(*level), g.props) << "seed " << std::dec << g.seed << " props 0x"
                                              << std::hex << props_checksum(*level);
  }
}

}  // namespace
