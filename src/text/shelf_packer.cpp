/*
 * Fills a row until the next rectangle would pass the right edge, then starts another below its
 * tallest.
 */
#include "text/shelf_packer.h"

#include <algorithm>

glm::ivec2 ShelfPacker::place(int w, int h) {
  if (x > 0 && x + w > width) {
    x = 0;
    y += row_height + spacing;
    row_height = 0;
  }
  const glm::ivec2 at(x, y);
  x += w + spacing;
  row_height = std::max(row_height, h);
  return at;
}
