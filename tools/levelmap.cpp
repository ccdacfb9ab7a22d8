// hobrane-levelmap SEED OUT.png: draws a level from above, so a level can be looked at without
// the 3D view. Each column is coloured by its highest block that is not a plant (leaves and
// water included), shaded by height and lit from the north-west; on top go the two lane
// paths, the works zone, the stop lines, the lights and every prop, with a legend below.
// A developer tool, not part of the game.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <stb/stb_image_write.h>

#include "core/game_config.h"
#include "core/seed_util.h"
#include "level/level_generator.h"

namespace {

using GameConfig::MAP_LENGTH;
using GameConfig::MAP_WIDTH;

// Red, green, blue in the byte order Image stores and the PNG is written in; there is no alpha, so
// a later drawing replaces what lies under it.
struct Rgb {
  std::uint8_t r, g, b;
};

// The map and the legend draw from the same constants, so changing a colour here changes a mark
// and its key together.
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BACKGROUND{28, 30, 34};
constexpr Rgb TEXT{230, 230, 225};
constexpr Rgb MUTED{150, 152, 158};
constexpr Rgb EAST_LANE{40, 220, 255};
constexpr Rgb WEST_LANE{255, 90, 210};
constexpr Rgb ZONE{255, 150, 20};
constexpr Rgb CONE_ORANGE{255, 110, 0};
constexpr Rgb BARRIER_RED{220, 30, 30};
constexpr Rgb SIGN_YELLOW{255, 215, 0};
constexpr Rgb DIGGER_YELLOW{250, 185, 0};
constexpr Rgb WORKER_GREEN{190, 255, 40};
constexpr Rgb LAMP_LIGHT{255, 245, 170};
constexpr Rgb LAMP_ARM{45, 45, 50};
// The three lamps are drawn lit together: the map shows where a light stands, not which phase it
// is in.
constexpr Rgb LIGHT_RED{235, 40, 40};
constexpr Rgb LIGHT_AMBER{255, 170, 0};
constexpr Rgb LIGHT_GREEN{40, 220, 70};

// Map colour of each block id seen from above.
constexpr std::array<Rgb, Blocks::COUNT> BLOCK_COLOURS = {{
    {0, 0, 0},        // AIR
    {98, 158, 56},    // GRASS
    {128, 92, 62},    // DIRT
    {128, 128, 128},  // STONE
    {220, 205, 148},  // SAND
    {44, 96, 196},    // WATER
    {58, 58, 62},     // ASPHALT
    {240, 240, 235},  // ASPHALT_LINE
    {178, 178, 172},  // KERB
    {152, 140, 124},  // GRAVEL
    {112, 80, 46},    // OAK_LOG
    {52, 112, 38},    // OAK_LEAVES
    {222, 222, 212},  // BIRCH_LOG
    {128, 178, 70},   // BIRCH_LEAVES
    {92, 62, 40},     // PINE_LOG
    {26, 78, 52},     // PINE_LEAVES
    {104, 104, 110},  // COBBLE
    {0, 0, 0},        // TALL_GRASS (plants are looked through)
    {0, 0, 0},        // FLOWER_RED
    {0, 0, 0},        // FLOWER_YELLOW
    {0, 0, 0},        // FLOWER_BLUE
}};

// ---- A minimal 5 x 7 pixel font: upper case, digits and a little punctuation ---------------

struct Glyph {
  char c;
  // Seven strings of exactly five characters, '#' for a set pixel. Image::text reads five columns
  // of each row without checking the length, so a shorter row would be read past its end.
  const char* rows[7];
};

// Searched from the front by glyph_for, so the order is free, but letters must be listed in upper
// case because lower case is folded before the search.
constexpr Glyph FONT[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
};

// Folds a-z to upper case, then scans FONT linearly. The returned pointer refers to the constant
// table, so the caller owns nothing.
const Glyph* glyph_for(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : FONT) {
    if (g.c == c) return &g;
  }
  return nullptr;  // drawn as a gap (spaces and anything unknown)
}

// ---- The picture -----------------------------------------------------------------------------

class Image {
 public:
  // The width is widened to size_t before multiplying, so the buffer size is not computed in int.
  // The fill goes through set, which relies on _w and _h being initialised already.
  Image(int w, int h, Rgb fill) : _w(w), _h(h), _px(static_cast<std::size_t>(w) * h * 3) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) set(x, y, fill);
    }
  }
  int width() const { return _w; }
  int height() const { return _h; }

  // The other drawing methods all end here, so this one bounds test clips every shape: marks may
  // hang over the picture's edge and the outside part is dropped. In a picture 100 wide, pixel (3,
  // 2) starts at byte (2 * 100 + 3) * 3 = 609.
  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    std::uint8_t* p = &_px[(static_cast<std::size_t>(y) * _w + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // Covers x0 to x0 + w - 1 and y0 to y0 + h - 1; a width or height of zero or less draws nothing.
  void rect(int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) set(x, y, c);
    }
  }
  // A one-pixel outline lying inside the w x h area, hence the - 1 on the far sides.
  void frame(int x0, int y0, int w, int h, Rgb c) {
    rect(x0, y0, w, 1, c);
    rect(x0, y0 + h - 1, w, 1, c);
    rect(x0, y0, 1, h, c);
    rect(x0 + w - 1, y0, 1, h, c);
  }
  // A pixel is set when its centre, at + 0.5, lies within r of the disc's centre. A disc of radius
  // 1 at (5, 5) sets pixels 4 and 5 both ways, a 2 x 2 square; a very small radius can miss all
  // pixel centres and draw nothing.
  void disc(double cx, double cy, double r, Rgb c) {
    for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); ++y) {
      for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); ++x) {
        const double dx = x + 0.5 - cx;
        const double dy = y + 0.5 - cy;
        if (dx * dx + dy * dy <= r * r) set(x, y, c);
      }
    }
  }
  // A line of the given width, stamped with discs.
  void line(double x0, double y0, double x1, double y1, double width, Rgb c) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    // About two stamps per pixel of length, so neighbouring discs overlap: 10 pixels give 20 steps
    // of 0.5. The minimum of 1 keeps a line of zero length from dividing by zero below.
    const int steps = std::max(1, static_cast<int>(len * 2.0));
    // Both ends are stamped, so the line has round ends reaching half its width beyond the given
    // points.
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width * 0.5, c);
    }
  }
  // A convex polygon, filled.
  void polygon(const std::vector<std::array<double, 2>>& pts, Rgb c) {
    // The bounding box limits which pixels are tested. With no points it stays inverted, and the
    // loops below do not run.
    double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
    for (const auto& p : pts) {
      minx = std::min(minx, p[0]);
      maxx = std::max(maxx, p[0]);
      miny = std::min(miny, p[1]);
      maxy = std::max(maxy, p[1]);
    }
    for (int y = static_cast<int>(std::floor(miny)); y <= static_cast<int>(std::ceil(maxy)); ++y) {
      for (int x = static_cast<int>(std::floor(minx)); x <= static_cast<int>(std::ceil(maxx)); ++x) {
        const double px = x + 0.5, py = y + 0.5;
        // The cross product's sign tells which side of an edge the pixel centre is on. Inside a
        // convex shape the signs agree, so the corners may run either way round. For (0,0), (4,0),
        // (0,4), centre (1.5, 1.5) gives 6, 4, 6 and is filled; (3.5, 3.5) gives 14, -12, 14 and
        // is not.
        bool pos = false, neg = false;
        for (std::size_t i = 0; i < pts.size(); ++i) {
          const auto& a = pts[i];
          const auto& b = pts[(i + 1) % pts.size()];
          const double cross = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
          pos = pos || cross > 0;
          neg = neg || cross < 0;
        }
        // A cross product of zero sets neither flag, so centres exactly on an edge count as
        // inside.
        if (!(pos && neg)) set(x, y, c);
      }
    }
  }
  // Text in the 5 x 7 font, each font pixel drawn as scale x scale.
  void text(int x, int y, std::string_view s, int scale, Rgb c) {
    for (const char ch : s) {
      // A character without a glyph draws nothing but still moves on by a full cell, which is how
      // spaces work.
      if (const Glyph* g = glyph_for(ch)) {
        for (int row = 0; row < 7; ++row) {
          for (int col = 0; col < 5; ++col) {
            if (g->rows[row][col] == '#') rect(x + col * scale, y + row * scale, scale, scale, c);
          }
        }
      }
      // Five font columns and one column of gap. text_width must use the same advance, or centred
      // and right-aligned labels drift.
      x += 6 * scale;
    }
  }
  // The last character's gap is not counted: five characters at scale 1 are 5 * 6 - 1 = 29 pixels
  // wide. Empty text is handled apart, since the formula would give a negative width.
  static int text_width(std::string_view s, int scale) {
    return s.empty() ? 0 : static_cast<int>(s.size()) * 6 * scale - scale;
  }

  bool write_png(const char* path) const {
    // The stride is _w * 3 because rows are stored without padding; stb reports failure as 0.
    return stbi_write_png(path, _w, _h, 3, _px.data(), _w * 3) != 0;
  }

 private:
  // Declared before _px so that they are initialised first, in the order the constructor lists
  // them.
  int _w, _h;
  // Rows from the top down, three bytes per pixel.
  std::vector<std::uint8_t> _px;
};

// Multiplies each channel by f, rounds, and clamps to a byte. Without the clamp a bright channel
// would wrap round to dark: 220 * 1.35 = 297 becomes 255, and a negative factor gives 0.
Rgb scaled(Rgb c, double f) {
  const auto ch = [f](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
  };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

// ---- Layout ------------------------------------------------------------------------------------

constexpr int SCALE = 6;  // pixels per metre
// The left margin holds the z ruler's labels; the top one holds the title and the x ruler.
constexpr int LEFT = 40;
constexpr int TOP = 48;
constexpr int RIGHT = 16;
// The level's length runs across the picture and its width runs down it.
constexpr int MAP_W = MAP_LENGTH * SCALE;
constexpr int MAP_H = MAP_WIDTH * SCALE;
constexpr int LEGEND_TOP = TOP + MAP_H + 16;
constexpr int LEGEND_ROW = 24;
constexpr int WIDTH = LEFT + MAP_W + RIGHT;
// Four legend rows: thirteen blocks at seven to a row take two, and eleven marks at six to a row
// take two more. Adding entries beyond those rows needs a taller picture.
constexpr int HEIGHT = LEGEND_TOP + 4 * LEGEND_ROW + 8;

// Picture coordinates of a world position (x along the map to the right, z down).
struct Px {
  // Kept as doubles so that lines and discs can be placed between pixels.
  double x, y;
};
// World (10, 5) becomes (40 + 60, 48 + 30) = (100, 78), the top left corner of that block's
// square.
Px to_px(double x, double z) { return {LEFT + x * SCALE, TOP + z * SCALE}; }
// The height is dropped, as the view is straight down.
Px to_px(const glm::vec3& p) { return to_px(p.x, p.z); }

// Highest block of a column that is not air or a plant, and its y; air gives y = -1.
std::pair<Blocks::Block, int> surface_of(const VoxelGrid& g, int x, int z) {
  // Going down from the top means a tree shows its leaves and a flower the ground it grows on.
  for (int y = g.top(x, z); y >= 0; --y) {
    const Blocks::Block b = g.get_block(x, y, z);
    if (b != Blocks::AIR && !Blocks::is_plant(b)) return {b, y};
  }
  return {Blocks::AIR, -1};
}

void draw_terrain(Image& img, const LevelData& level) {
  const VoxelGrid& g = level.grid;
  for (int x = 0; x < MAP_LENGTH; ++x) {
    for (int z = 0; z < MAP_WIDTH; ++z) {
      const auto [block, y] = surface_of(g, x, z);
      // The table is indexed by block id, so its rows must stay in id order. A column with nothing
      // to show comes back as AIR and is painted from the black AIR entry.
      Rgb c = BLOCK_COLOURS[block];
      if (block == Blocks::WATER) {
        // Deeper water is darker.
        int bottom = y;
        while (bottom > 0 && g.get_block(x, bottom, z) == Blocks::WATER) --bottom;
        // y - bottom counts the water blocks passed on the way down: one deep gives a factor of
        // 1.03, three deep 0.79. Very deep water goes below zero, which scaled clamps to black.
        c = scaled(c, 1.15 - 0.12 * (y - bottom));
      } else {
        // Higher ground is lighter; slopes facing the north-west light are lighter still.
        const int nw = x > 0 && z > 0 ? surface_of(g, x - 1, z - 1).second : y;
        // Ground at road height gets 0.78, and each block above it adds 0.022, so ten blocks up
        // gives 1.0.
        const double height = 0.78 + 0.022 * (y - GameConfig::ROAD_Y);
        // Compares the column with its neighbour up and to the left in the picture. Two blocks
        // higher gives 1.12, two lower 0.88; the clamp stops a tree or cliff from turning glaring
        // or black. Columns on the first row or column compare with themselves and get 1.0.
        const double relief = std::clamp(1.0 + 0.06 * (y - nw), 0.82, 1.18);
        c = scaled(c, std::clamp(height * relief, 0.45, 1.35));
      }
      img.rect(LEFT + x * SCALE, TOP + z * SCALE, SCALE, SCALE, c);
    }
  }
}

void draw_lane(Image& img, const LanePath& lane, Rgb colour) {
  // Starts at 1 because each step joins a point to the one before it; a lane with fewer than two
  // points draws no line.
  for (std::size_t i = 1; i < lane.points.size(); ++i) {
    const Px a = to_px(lane.points[i - 1]);
    const Px b = to_px(lane.points[i]);
    img.line(a.x, a.y, b.x, b.y, 2.0, colour);
  }
  // Chevrons every 16 m show which way the lane's traffic drives.
  for (double s = 8.0; s < lane.length - 4.0; s += 16.0) {
    const glm::vec3 p = lane.position_at(s);
    const glm::vec3 f = lane.forward_at(s);
    // The chevron's tip lies 1.2 m ahead of the lane point, along the direction of travel.
    const Px tip = to_px(p.x + f.x * 1.2, p.z + f.z * 1.2);
    for (const double side : {-1.0, 1.0}) {
      // (-f.z, f.x) is the forward direction turned by a right angle, so the two tails lie 0.6 m
      // back and 0.9 m to either side. Driving along +x, they are at x - 0.6 and z - 0.9 or z +
      // 0.9.
      const Px tail = to_px(p.x - f.x * 0.6 - f.z * 0.9 * side, p.z - f.z * 0.6 + f.x * 0.9 * side);
      img.line(tail.x, tail.y, tip.x, tip.y, 2.0, colour);
    }
  }
}

// A dashed outline of the works zone, 6.5 m either side of the centre line.
void draw_zone(Image& img, const LevelData& level) {
  const RoadCurve& road = level.road;
  constexpr double HALF = 6.5;
  // Runs along one side with x rising and back along the other with x falling, so that joining
  // neighbours traces a loop instead of crossing the zone.
  std::vector<Px> outline;
  // Steps of 0.25 m are 1.5 pixels along x, short enough to follow the road's bends and to cut the
  // dashes cleanly.
  for (double x = level.zone_start_x; x <= level.zone_end_x; x += 0.25) {
    outline.push_back(to_px(road.point(x, -HALF, 0.0)));
  }
  for (double x = level.zone_end_x; x >= level.zone_start_x; x -= 0.25) {
    outline.push_back(to_px(road.point(x, HALF, 0.0)));
  }
  double run = 0.0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Px a = outline[i];
    // The modulo joins the last point to the first and closes the outline.
    const Px b = outline[(i + 1) % outline.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // The pattern repeats every 14 pixels, 9 drawn and 5 left open. A segment is drawn or skipped
    // whole, by the distance travelled at its start.
    if (std::fmod(run, 14.0) < 9.0) img.line(a.x, a.y, b.x, b.y, 2.0, ZONE);
    run += len;
  }
}

void draw_stop_lines(Image& img, const LevelData& level) {
  // Used as a sign, it puts the line at the zone's low-x end on one side of the road and the line
  // at the other end on the opposite side.
  const double east = GameConfig::east_side();
  const std::pair<double, double> lines[] = {{level.zone_start_x, east}, {level.zone_end_x, -east}};
  for (const auto& [x, side] : lines) {
    // From 0.2 m to 2.9 m off the centre line, so the stop line spans one side of the road only.
    const Px a = to_px(level.road.point(x, 0.2 * side, 0.0));
    const Px b = to_px(level.road.point(x, 2.9 * side, 0.0));
    img.line(a.x, a.y, b.x, b.y, 3.0, WHITE);
  }
}

// A yaw's local +x on the map: (cos, -sin) in (x, z).
std::array<double, 2> heading(double yaw) { return {std::cos(yaw), -std::sin(yaw)}; }

// Corners of a rectangle centred at p, `length` along the yaw's +x and `width` across it.
std::vector<std::array<double, 2>> box(const glm::vec3& p, double yaw, double length, double width) {
  const auto [hx, hz] = heading(yaw);
  std::vector<std::array<double, 2>> pts;
  // The signs walk round the rectangle corner by corner. Another order could make the edges cross,
  // and polygon would then fill the wrong shape.
  for (const auto& [u, v] : {std::pair{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}) {
    // (-hz, hx) is the direction across the heading. At yaw 0, length 4 and width 2, the corners
    // lie at p.x +/- 2 and p.z +/- 1.
    const double wx = p.x + hx * length * 0.5 * u - hz * width * 0.5 * v;
    const double wz = p.z + hz * length * 0.5 * u + hx * width * 0.5 * v;
    // Sizes come in as metres, but the corners go out in picture pixels, ready for polygon.
    const Px q = to_px(wx, wz);
    pts.push_back({q.x, q.y});
  }
  return pts;
}

// Takes pixels, not metres, so the mark keeps a readable size whatever SCALE is. The larger black
// disc goes first and remains as an outline.
void draw_cone(Image& img, Px c) {
  img.disc(c.x, c.y, 3.2, BLACK);
  img.disc(c.x, c.y, 2.3, CONE_ORANGE);
}
void draw_sign(Image& img, Px c) {
  img.polygon({{c.x, c.y - 7.5}, {c.x + 7, c.y + 5}, {c.x - 7, c.y + 5}}, BLACK);
  img.polygon({{c.x, c.y - 5}, {c.x + 5, c.y + 3.6}, {c.x - 5, c.y + 3.6}}, SIGN_YELLOW);
}
void draw_worker(Image& img, Px c) {
  img.disc(c.x, c.y, 4.0, BLACK);
  img.disc(c.x, c.y, 2.9, WORKER_GREEN);
}
// The arm is drawn before the head, so the head covers its near end. It is 2.2 m long, 13.2 pixels
// at this scale.
void draw_lamp(Image& img, Px c, double yaw) {
  const auto [hx, hz] = heading(yaw);
  img.line(c.x, c.y, c.x + hx * 2.2 * SCALE, c.y + hz * 2.2 * SCALE, 3.0, LAMP_ARM);  // the arm
  img.disc(c.x, c.y, 4.0, BLACK);
  img.disc(c.x, c.y, 2.9, LAMP_LIGHT);
}
// Takes a world position, since the barrier is drawn to scale in metres and turned by its yaw.
void draw_barrier_at(Image& img, const glm::vec3& p, double yaw) {
  img.polygon(box(p, yaw, 2.6, 0.9), BLACK);
  const auto [hx, hz] = heading(yaw);
  for (int i = 0; i < 4; ++i) {  // red and white stripes
    // Stripe centres fall at -0.975, -0.325, 0.325 and 0.975 m. Each stripe is 0.6 m long, so the
    // outer ones end at 1.275 m, just inside the 1.3 m half-length of the black base.
    const double t = -0.975 + i * 0.65;
    const glm::vec3 q{p.x + static_cast<float>(hx * t), 0.0F, p.z + static_cast<float>(hz * t)};
    img.polygon(box(q, yaw, 0.6, 0.5), i % 2 == 0 ? BARRIER_RED : WHITE);
  }
}
void draw_digger_at(Image& img, const glm::vec3& p, double yaw) {
  img.polygon(box(p, yaw, 4.4, 2.6), BLACK);
  // Smaller by 0.25 m on each side than the black box, which leaves the outline.
  img.polygon(box(p, yaw, 3.9, 2.1), DIGGER_YELLOW);
  const auto [hx, hz] = heading(yaw);  // the arm reaches forward along +x
  // The arm starts on the body, 1.2 m from the centre, and passes its front edge at 2.2 m to end
  // at 3.6 m.
  const Px a = to_px(p.x + hx * 1.2, p.z + hz * 1.2);
  const Px b = to_px(p.x + hx * 3.6, p.z + hz * 3.6);
  img.line(a.x, a.y, b.x, b.y, 3.0, BLACK);
}

// A light: a housing with red, amber and green, and a tick toward the traffic it holds.
void draw_light(Image& img, const glm::vec3& p, double yaw, std::string_view name) {
  const Px c = to_px(p);
  const auto [hx, hz] = heading(yaw);
  // Drawn first so that the housing covers its near end.
  img.line(c.x, c.y, c.x + hx * 3.0 * SCALE, c.y + hz * 3.0 * SCALE, 3.0, BLACK);
  // 11 x 19 pixels with the light's own pixel in the middle: 5 on either side, 9 above and below.
  // The discs add 0.5 to sit on pixel centres.
  img.rect(static_cast<int>(c.x) - 5, static_cast<int>(c.y) - 9, 11, 19, BLACK);
  img.disc(c.x + 0.5, c.y - 5, 2.4, LIGHT_RED);
  img.disc(c.x + 0.5, c.y + 0.5, 2.4, LIGHT_AMBER);
  img.disc(c.x + 0.5, c.y + 6, 2.4, LIGHT_GREEN);
  const int lx = static_cast<int>(c.x) + 8;
  const int ly = static_cast<int>(c.y) - 8;
  // A backing two pixels larger than the text all round, so the name can be read over any terrain;
  // the 18 is 7 font rows at scale 2 plus 4.
  img.rect(lx - 2, ly - 2, Image::text_width(name, 2) + 4, 18, BLACK);
  img.text(lx, ly, name, 2, WHITE);
}

void draw_props(Image& img, const LevelData& level) {
  // Props are painted in list order, so where two overlap the later one is on top.
  for (const Prop& p : level.props) {
    const Px c = to_px(p.position);
    switch (p.kind) {
      case PropKind::CONE: draw_cone(img, c); break;
      case PropKind::BARRIER: draw_barrier_at(img, p.position, p.yaw); break;
      case PropKind::SIGN: draw_sign(img, c); break;
      case PropKind::DIGGER: draw_digger_at(img, p.position, p.yaw); break;
      case PropKind::WORKER: draw_worker(img, c); break;
      case PropKind::STREET_LAMP: draw_lamp(img, c, p.yaw); break;
    }
  }
  // Drawn after the props so that no cone or barrier hides a light.
  draw_light(img, level.light_positions[EAST], level.light_yaws[EAST], "E");
  draw_light(img, level.light_positions[WEST], level.light_yaws[WEST], "W");
}

void draw_rulers(Image& img) {
  for (int x = 0; x <= MAP_LENGTH; x += 10) {
    const int px = LEFT + x * SCALE;
    // Ticks stand every 10 m; multiples of 20 are twice as long and carry a number.
    img.rect(px, TOP - (x % 20 == 0 ? 6 : 3), 1, x % 20 == 0 ? 6 : 3, MUTED);
    if (x % 20 == 0) {
      const std::string label = std::to_string(x);
      // Half the label's width is taken off to centre it on its tick.
      img.text(px - Image::text_width(label, 1) / 2, TOP - 15, label, 1, MUTED);
    }
  }
  for (int z = 0; z <= MAP_WIDTH; z += 12) {
    const int py = TOP + z * SCALE;
    img.rect(LEFT - 5, py, 5, 1, MUTED);
    const std::string label = std::to_string(z);
    // Subtracting the full width right-aligns the numbers, 8 pixels left of the map; the 3 centres
    // the seven-pixel text on the tick.
    img.text(LEFT - 8 - Image::text_width(label, 1), py - 3, label, 1, MUTED);
  }
  img.text(LEFT + MAP_W - Image::text_width("X (M)", 1), TOP - 26, "X (M)", 1, MUTED);
  img.text(4, TOP - 15, "Z", 1, MUTED);
  // One pixel outside the map on each side, so the frame hides no terrain.
  img.frame(LEFT - 1, TOP - 1, MAP_W + 2, MAP_H + 2, MUTED);
}

void draw_title(Image& img, const LevelData& level) {
  char buf[160];
  // snprintf cuts the title off at the buffer's size instead of overrunning it. The works' ends
  // are cast to int, which drops the fraction.
  std::snprintf(buf, sizeof buf, "LEVEL %lld   WORKS X %d-%d, %s LANE CLOSED   %d PROPS",
                static_cast<long long>(level.seed_value), static_cast<int>(level.works_start_x),
                static_cast<int>(level.works_end_x),
                level.closed_dir == EAST ? "EAST-BOUND" : "WEST-BOUND",
                static_cast<int>(level.props.size()));
  img.text(LEFT, 8, buf, 2, TEXT);
}

void draw_legend(Image& img) {
  const auto label = [&](int x, int y, std::string_view s) { img.text(x + 22, y + 2, s, 2, TEXT); };
  const auto swatch = [&](int x, int y, Rgb c) {
    img.rect(x, y, 16, 16, BLACK);
    // Inset by one pixel, leaving a black border that keeps pale and dark colours apart from the
    // background.
    img.rect(x + 1, y + 1, 14, 14, c);
  };
  struct Swatch {
    const char* name;
    Blocks::Block id;
  };
  // Trees are listed by their leaves, because that is what surface_of finds from above.
  const Swatch blocks[] = {
      {"GRASS", Blocks::GRASS},     {"DIRT", Blocks::DIRT},   {"STONE", Blocks::STONE},
      {"SAND", Blocks::SAND},       {"WATER", Blocks::WATER}, {"ASPHALT", Blocks::ASPHALT},
      {"LINE", Blocks::ASPHALT_LINE}, {"KERB", Blocks::KERB}, {"GRAVEL", Blocks::GRAVEL},
      {"COBBLE", Blocks::COBBLE},   {"OAK", Blocks::OAK_LEAVES}, {"BIRCH", Blocks::BIRCH_LEAVES},
      {"PINE", Blocks::PINE_LEAVES},
  };
  constexpr int BLOCK_COLUMN = MAP_W / 7;
  // The bound must match the number of entries in blocks. The last one, i = 12, lands in column 5
  // of the second row.
  for (int i = 0; i < 13; ++i) {
    const int x = LEFT + (i % 7) * BLOCK_COLUMN;
    const int y = LEGEND_TOP + (i / 7) * LEGEND_ROW;
    swatch(x, y, BLOCK_COLOURS[blocks[i].id]);
    label(x, y, blocks[i].name);
  }
  // The thirteenth block cell's row has room for one more note.
  {
    const int x = LEFT + 6 * BLOCK_COLUMN;
    const int y = LEGEND_TOP + LEGEND_ROW;
    img.text(x, y + 5, "LIGHTER = HIGHER", 1, MUTED);
  }

  constexpr int MARK_COLUMN = MAP_W / 6;
  int i = 0;
  // Places a mark in the next free cell, below the two block rows, and passes its centre to the
  // drawing function. i is shared between the calls, so their order is the legend's order: the
  // seventh mark, i = 6, starts the fourth row.
  const auto next = [&](auto draw, const char* name) {
    const int x = LEFT + (i % 6) * MARK_COLUMN;
    const int y = LEGEND_TOP + (2 + i / 6) * LEGEND_ROW;
    draw(x + 8.0, y + 8.0);
    label(x, y, name);
    ++i;
  };
  next([&](double x, double y) { img.line(x - 7, y, x + 7, y, 2.0, EAST_LANE); }, "EAST LANE");
  next([&](double x, double y) { img.line(x - 7, y, x + 7, y, 2.0, WEST_LANE); }, "WEST LANE");
  next([&](double x, double y) {
         img.line(x - 8, y, x - 2, y, 2.0, ZONE);
         img.line(x + 2, y, x + 8, y, 2.0, ZONE);
       }, "WORKS ZONE");
  next([&](double x, double y) {
         img.rect(static_cast<int>(x) - 8, static_cast<int>(y) - 8, 17, 17, BLACK);
         img.line(x, y - 6, x, y + 6, 3.0, WHITE);
       }, "STOP LINE");
  next([&](double x, double y) {
         img.rect(static_cast<int>(x) - 5, static_cast<int>(y) - 9, 11, 19, BLACK);
         img.disc(x + 0.5, y - 5, 2.4, LIGHT_RED);
         img.disc(x + 0.5, y + 0.5, 2.4, LIGHT_AMBER);
         img.disc(x + 0.5, y + 6, 2.4, LIGHT_GREEN);
       }, "LIGHT");
  // Reuses the map's own drawing function, so the key changes along with the mark.
  next([&](double x, double y) { draw_lamp(img, {x, y}, 0.0); }, "LAMP");
  next([&](double x, double y) { draw_cone(img, {x, y}); }, "CONE");
  next([&](double x, double y) {
         // draw_barrier_at expects metres, so the cell's pixel position is turned back with the
         // inverse of to_px: pixel x = 100 becomes (100 - 40) / 6 = 10 m, which to_px maps to 100
         // again.
         const glm::vec3 p{static_cast<float>((x - LEFT) / SCALE), 0.0F, static_cast<float>((y - TOP) / SCALE)};
         draw_barrier_at(img, p, 0.0);
       }, "BARRIER");
  next([&](double x, double y) { draw_sign(img, {x, y}); }, "SIGN");
  next([&](double x, double y) {
         // Moved 4 pixels left because the arm reaches out to the right at yaw 0.
         const glm::vec3 p{static_cast<float>((x - 4 - LEFT) / SCALE), 0.0F, static_cast<float>((y - TOP) / SCALE)};
         draw_digger_at(img, p, 0.0);
       }, "DIGGER");
  next([&](double x, double y) { draw_worker(img, {x, y}); }, "WORKER");
}

}  // namespace

int main(int argc, char** argv) {
  // Both arguments are required; exit code 2 means wrong usage and 1 a picture that could not be
  // written.
  if (argc != 3) {
    std::fprintf(stderr, "usage: hobrane-levelmap SEED OUT.png\n");
    return 2;
  }
  const std::int64_t seed = SeedUtil::parse(argv[1]);
  const std::shared_ptr<LevelData> level = LevelGenerator::generate(seed);

  Image img(WIDTH, HEIGHT, BACKGROUND);
  // The order of these calls is the layering. Terrain comes first because it paints over the whole
  // map area; the zone, lanes, stop lines and props then go on top, each covering the ones before.
  draw_terrain(img, *level);
  draw_zone(img, *level);
  draw_lane(img, level->lanes[EAST], EAST_LANE);
  draw_lane(img, level->lanes[WEST], WEST_LANE);
  draw_stop_lines(img, *level);
  draw_props(img, *level);
  draw_rulers(img);
  draw_title(img, *level);
  draw_legend(img);

  // The only output file is written here, after all the drawing, so its failure decides the exit
  // code.
  if (!img.write_png(argv[2])) {
    std::fprintf(stderr, "hobrane-levelmap: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("level %lld written to %s (%d x %d)\n", static_cast<long long>(seed), argv[2],
              img.width(), img.height());
  return 0;
}
