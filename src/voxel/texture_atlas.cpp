/*
 * Paints the block atlas and the star field in code, pixel by pixel. build calls paint, which runs
 * _paint over the tile numbers; _paint fills a plain tile from tile_pixel and draws a plant as a
 * sprite over pixels that are still transparent. Both routes take their noise from _n with the
 * tile's own salt and pass it to _vary to shade a base colour. No state is kept between calls, so
 * tiles can be painted in any order. The stars instead come from one sequential Rng, where the
 * order of draws matters.
 */
#include "voxel/texture_atlas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/rng.h"

namespace TextureAtlas {

Color _vary(const Color& c, double amount, double n) {
  const double k = 1.0 + (n - 0.5) * amount;
  // k is a double, so v * k is one too and matches the 0.0 and 1.0 given to std::clamp.
  const auto ch = [k](float v) { return static_cast<float>(std::clamp(v * k, 0.0, 1.0)); };
  return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

namespace {

using Blocks::Tile;

constexpr Color GRASS = _c(95, 159, 53);
constexpr Color DIRT = _c(134, 96, 67);
constexpr Color ASPHALT = _c(58, 58, 62);

Color darker(const Color& c, double fraction) {
  const auto k = static_cast<float>(1.0 - fraction);
  return {c.r * k, c.g * k, c.b * k, c.a};
}

struct LogTop {
  Color inner;
  Color rim;
};

LogTop log_top(Tile tile) {
  switch (tile) {
    case Tile::BIRCH_TOP: return {_c(200, 185, 140), _c(220, 220, 214)};
    case Tile::PINE_TOP: return {_c(150, 115, 70), _c(70, 50, 30)};
    default: return {_c(176, 143, 89), _c(102, 81, 51)};
  }
}

Color leaf_colour(Tile tile) {
  switch (tile) {
    case Tile::BIRCH_LEAVES: return _c(112, 158, 62);
    case Tile::PINE_LEAVES: return _c(38, 86, 56);
    default: return _c(58, 118, 38);
  }
}

Color asphalt_pixel(double n) { return _vary(ASPHALT, 0.35, n > 0.92 ? 1.0 : 0.6 * n); }

// The per-pixel rule of every painted tile; the plant tiles answer transparent (their sprites
// are drawn afterwards).
Color tile_pixel(Tile tile, int x, int y, std::uint32_t salt) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  const double n = _n(ux, uy, salt);
  // Tile salts lie 97 apart, so the small offsets added to salt here and for the water streaks
  // never reach another tile's salt.
  const double nc = _n(ux / 2, uy / 2, salt + 1);  // constant over 2 × 2 squares
  switch (tile) {
    case Tile::GRASS_TOP: return _vary(GRASS, 0.35, 0.6 * n + 0.4 * nc);
    case Tile::GRASS_SIDE: {
      // A ragged green edge of 3 to 5 rows hangs over the dirt.
      const int fringe = 3 + (_n(ux, 0, salt) > 0.55 ? 1 : 0) + (_n(ux, 1, salt) > 0.8 ? 1 : 0);
      // fringe depends on x alone, so each column is green without a gap from the top down to its
      // own edge.
      if (y < fringe) return _vary(GRASS, 0.3, n);
      return _vary(DIRT, 0.35, 0.5 * n + 0.5 * nc);
    }
    case Tile::DIRT: return _vary(DIRT, 0.4, 0.5 * n + 0.5 * nc);
    case Tile::STONE: return _vary(_c(125, 125, 125), 0.3, 0.7 * nc + 0.3 * n);
    case Tile::SAND: return _vary(_c(219, 207, 163), 0.15, n);
    case Tile::WATER: {
      // Light streaks four pixels long along x.
      const bool streak = _n(ux / 4, uy, salt + 3) > 0.82;
      const Color base = streak ? _c(90, 150, 235, 185) : _c(52, 110, 215, 185);
      return _vary(base, 0.1, n);
    }
    case Tile::ASPHALT: return asphalt_pixel(n);
    case Tile::ASPHALT_LINE:
      if (y >= 6 && y <= 9) return _vary(_c(232, 230, 215), 0.08, n);
      return asphalt_pixel(n);
    case Tile::KERB:
      if (x == 0 || y == 0) return _c(150, 150, 146);  // joint along the left and top edges
      return _vary(_c(178, 178, 172), 0.12, n);
    case Tile::GRAVEL: {
      const double pick = _n(ux / 2 + 7, uy / 2 + 3, salt);
      const Color base = pick < 0.33   ? _c(140, 130, 125)
                         : pick < 0.66 ? _c(110, 104, 100)
                                       : _c(160, 150, 140);
      return _vary(base, 0.25, n);
    }
    case Tile::OAK_SIDE: {
      // Dark grain every four columns, jogging by one column in steps of four rows.
      const int jog = static_cast<int>(2.0 * _n(ux, uy / 4, salt));
      // The jog, 0 or 1, is drawn for each column and band of four rows: column 4 is dark where
      // its jog is 0, column 3 where its jog is 1.
      const Color bark = (x + jog) % 4 == 0 ? _c(76, 60, 37) : _c(102, 81, 51);
      return _vary(bark, 0.2, n);
    }
    case Tile::OAK_TOP:
    case Tile::BIRCH_TOP:
    case Tile::PINE_TOP: {
      const LogTop c = log_top(tile);
      const double dx = x - 7.5;
      const double dy = y - 7.5;
      const double d = std::sqrt(dx * dx + dy * dy);  // exact squares, correctly rounded root
      if (d > 7.0) return c.rim;
      // Whole distances 0, 3 and 6 count as rings. Their factor spans 0.8 to 1.2 against 0.95 to
      // 1.05 between them, so rings stand out by contrast, not by a darker average.
      const bool ring = static_cast<int>(d) % 3 == 0;
      return _vary(c.inner, ring ? -0.4 : 0.1, n);
    }
    case Tile::OAK_LEAVES:
    case Tile::BIRCH_LEAVES:
    case Tile::PINE_LEAVES: {
      const Color leaf = leaf_colour(tile);
      const double k = 0.6 * n + 0.4 * nc;
      // Mixing in nc makes the dark gaps between leaves clump in 2 × 2 squares instead of
      // scattering as single pixels.
      if (k < 0.18) return darker(leaf, 0.45);
      return _vary(leaf, 0.45, k);
    }
    case Tile::BIRCH_SIDE:
      if (_n(ux / 3, uy, salt) > 0.86) return _c(40, 40, 40);  // black marks, three long
      return _vary(_c(222, 221, 214), 0.08, n);
    case Tile::PINE_SIDE: {
      // The dark columns move one pixel left every five rows: x = 0, 3, 6 in rows 0 to 4, then x =
      // 2, 5, 8 in rows 5 to 9.
      const Color base = (x + y / 5) % 3 == 0 ? _c(52, 36, 22) : _c(70, 50, 30);
      return _vary(base, 0.2, n);
    }
    case Tile::COBBLE: {
      // Courses of five rows, every other one offset by three pixels; one shade per stone.
      const int s = x + 3 * ((y / 5) % 2);
      // Joints fall at x = 0, 5, 10, 15 in even courses and, with s = x + 3, at x = 2, 7, 12 in
      // odd ones.
      if (s % 5 == 0 || y % 5 == 0) return _c(70, 70, 70);
      const Color stone = _vary(_c(120, 120, 120), 0.4,
                                _n(static_cast<std::uint32_t>(s / 5), uy / 5, salt));
      return _vary(stone, 0.15, n);
    }
    case Tile::TALL_GRASS:
    case Tile::FLOWER_RED:
    case Tile::FLOWER_YELLOW:
    case Tile::FLOWER_BLUE: break;
  }
  return Colors::TRANSPARENT;
}

// Seven blades on the bottom row, each with its upper half leaning one pixel sideways.
void paint_tall_grass(Image& image, int ox, int oy, std::uint32_t salt) {
  for (std::uint32_t i = 0; i < 7; ++i) {
    const int bx = 1 + 2 * static_cast<int>(i) + static_cast<int>(2.0 * _n(i, 0, salt));
    // Heights run from 6 to 14, so the tallest blade ends at row 2 of the tile.
    const int h = 6 + static_cast<int>(9.0 * _n(i, 1, salt));
    const int lean = _n(i, 2, salt) > 0.5 ? 1 : -1;
    for (int j = 0; j < h; ++j) {
      const int column = std::clamp(bx + (j > h / 2 ? lean : 0), 0, TILE_PX - 1);
      image.set_pixel(ox + column, oy + 15 - j,
                      _vary(_c(88, 150, 50), 0.3, _n(i, static_cast<std::uint32_t>(j), salt)));
    }
  }
}

void paint_flower(Image& image, int ox, int oy, const Color& head, std::uint32_t salt) {
  const Color stem = _c(60, 130, 40);
  for (int y = 7; y <= 15; ++y) image.set_pixel(ox + 8, oy + y, stem);
  image.set_pixel(ox + 7, oy + 11, stem);
  image.set_pixel(ox + 9, oy + 13, stem);
  for (int y = 3; y <= 6; ++y) {
    for (int x = 6; x <= 10; ++x) {
      if ((x == 6 || x == 10) && (y == 3 || y == 6)) continue;  // rounded corners
      image.set_pixel(ox + x, oy + y,
                      _vary(head, 0.2,
                            _n(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), salt)));
    }
  }
  // The yellow centre goes on last because the head's loop has already coloured these two pixels.
  image.set_pixel(ox + 8, oy + 4, _c(250, 230, 120));
  image.set_pixel(ox + 8, oy + 5, _c(250, 230, 120));
}

}  // namespace

void _paint(Image& image, Tile tile) {
  const int t = static_cast<int>(tile);
  const std::uint32_t salt = tile_salt(t);
  // Tile 10, for example, lands at column 2, row 1, so its corner is pixel (32, 16). The number
  // also feeds the salt, so renumbering a tile changes its pattern as well as its place.
  const int ox = TILE_PX * (t % COLUMNS);
  const int oy = TILE_PX * (t / COLUMNS);
  const bool plant = tile == Tile::TALL_GRASS || tile == Tile::FLOWER_RED ||
                     tile == Tile::FLOWER_YELLOW || tile == Tile::FLOWER_BLUE;
  if (!plant) {
    for (int y = 0; y < TILE_PX; ++y) {
      for (int x = 0; x < TILE_PX; ++x) image.set_pixel(ox + x, oy + y, tile_pixel(tile, x, y, salt));
    }
    return;
  }
  switch (tile) {
    case Tile::TALL_GRASS: paint_tall_grass(image, ox, oy, salt); break;
    case Tile::FLOWER_RED: paint_flower(image, ox, oy, _c(220, 40, 40), salt); break;
    case Tile::FLOWER_YELLOW: paint_flower(image, ox, oy, _c(245, 210, 40), salt); break;
    default: paint_flower(image, ox, oy, _c(70, 110, 230), salt); break;
  }
}

Image paint() {
  Image image(WIDTH, HEIGHT);  // transparent black
  // The atlas has COLUMNS × ROWS = 32 places, so TILE_COUNT must not exceed that.
  for (int t = 0; t < Blocks::TILE_COUNT; ++t) _paint(image, static_cast<Tile>(t));
  return image;
}

std::shared_ptr<Texture> build() {
  auto image = std::make_shared<Image>(paint());
  // The mip-maps are made before the image pointer is moved into the texture, since image must not
  // be used after that.
  image->generate_mipmaps();
  auto texture = std::make_shared<Texture>(std::move(image));
  texture->filter = Texture::Filter::NEAREST;  // coarse texels, as the blocks are drawn
  texture->mipmaps = true;
  return texture;
}

Image paint_stars() {
  Image image(STAR_WIDTH, STAR_HEIGHT);
  Rng rng(STAR_SEED);  // the same sky in every run, whatever the level
  for (int i = 0; i < STAR_COUNT; ++i) {
    // Separate statements fix the order of the three draws; swapping them, or adding one, changes
    // the whole sky. Two stars may hit the same pixel, and the later one then replaces the
    // earlier.
    const auto x = static_cast<int>(rng.randi_range(0, STAR_WIDTH - 1));
    const auto y = static_cast<int>(rng.randi_range(0, 256));
    const double b = rng.randf_range(0.4, 1.0);  // a slightly bluish white
    const auto grey = static_cast<float>(b);
    image.set_pixel(x, y, Color(grey, grey, static_cast<float>(std::min(1.05 * b, 1.0)), 1.0F));
  }
  return image;
}

std::shared_ptr<Texture> build_stars() {
  return std::make_shared<Texture>(std::make_shared<Image>(paint_stars()));
}

}  // namespace TextureAtlas
