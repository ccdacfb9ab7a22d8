// png_probe: reads a PNG and prints what the on-screen tests check, one "key value" a line:
// width, height, distinct colours, mean brightness (0 … 255) and, when asked, pixels.
//   png_probe FILE.png [X,Y ...]
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include <stb/stb_image.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_probe FILE.png [X,Y ...]\n");
    return 2;
  }
  int w = 0;
  int h = 0;
  int n = 0;
  unsigned char* p = stbi_load(argv[1], &w, &h, &n, 3);
  if (p == nullptr) {
    std::fprintf(stderr, "png_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  std::unordered_set<unsigned> colours;
  double sum = 0.0;
  const long long count = static_cast<long long>(w) * h;
  for (long long i = 0; i < count; ++i) {
    const unsigned char* c = p + i * 3;
    colours.insert((static_cast<unsigned>(c[0]) << 16) | (static_cast<unsigned>(c[1]) << 8) | c[2]);
    sum += 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  }
  std::printf("width %d\nheight %d\ncolours %zu\nbrightness %.2f\n", w, h, colours.size(),
              count > 0 ? sum / static_cast<double>(count) : 0.0);
  for (int a = 2; a < argc; ++a) {
    int x = 0;
    int y = 0;
    if (std::sscanf(argv[a], "%d,%d", &x, &y) != 2 || x < 0 || y < 0 || x >= w || y >= h) continue;
    const unsigned char* c = p + (static_cast<long long>(y) * w + x) * 3;
    std::printf("pixel %d,%d %d %d %d\n", x, y, c[0], c[1], c[2]);
  }
  stbi_image_free(p);
  return 0;
}
