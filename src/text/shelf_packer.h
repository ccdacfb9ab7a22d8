// ShelfPacker: places rectangles left to right in rows, each row as tall as its tallest
// entry, for the font atlas. It never moves what it placed, so an atlas can keep growing.
#pragma once

#include <glm/vec2.hpp>

struct ShelfPacker {
  int width = 0;
  int x = 0;
  int y = 0;
  int row_height = 0;
  int spacing = 1;
  // A rectangle wider than the width gets a row of its own and sticks out.
  glm::ivec2 place(int w, int h);
  int used_height() const { return y + row_height; }
};
