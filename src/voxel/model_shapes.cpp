// The box tables of every model. Palettes are made in the order listed, boxes drawn in the
// order listed (later boxes overwrite earlier cells); x runs along the model with its front
// at +x, y up, z across.
#include <cstdlib>

#include "voxel/model_library.h"

namespace ModelLibrary {

namespace {

using Kind = SharedMaterials::Kind;

constexpr double VEHICLE_CELL = 0.2;

}  // namespace

void _wheels(VoxelModel& m, const std::vector<int>& positions, int width) {
  const int tyre = m.paint(DARK);
  const int hub = m.paint(TRIM);
  for (const int wx : positions) {
    for (const int z : {0, width - 1}) {
      m.box(wx, 0, z, wx + 2, 2, z, tyre);
      m.set_cell(wx + 1, 1, z, hub);
    }
  }
}

VoxelModel _sedan(const Color& colour, int length, bool hatch) {
  const int L = length;
  VoxelModel m(L, 8, 9, VEHICLE_CELL);
  const int body = m.paint(colour);
  const int trim = m.paint(TRIM);
  const int glass = m.paint(GLASS, Kind::GLASS);
  const int head = m.paint(HEAD, Kind::HEADLIGHT);
  const int tail = m.paint(TAIL, Kind::TAILLIGHT);
  const int dark = m.paint(DARK);
  const int c0 = hatch ? 2 : 5;
  const int c1 = L - 7;
  const int cm = (c0 + c1) / 2;

  m.box(0, 1, 0, L - 1, 3, 8, body);          // lower body
  m.box(0, 1, 0, 0, 1, 8, trim);              // rear bumper
  m.box(L - 1, 1, 0, L - 1, 1, 8, trim);      // front bumper
  m.box(c0, 4, 1, c1, 6, 7, glass);           // cabin
  m.box(c0, 7, 1, c1, 7, 7, body);            // roof
  for (const int px : {c0, c1, cm}) {         // pillars on both sides
    m.box(px, 4, 1, px, 6, 1, body);
    m.box(px, 4, 7, px, 6, 7, body);
  }
  m.box(L - 1, 2, 1, L - 1, 2, 2, head);      // headlights
  m.box(L - 1, 2, 6, L - 1, 2, 7, head);
  m.box(L - 1, 2, 3, L - 1, 2, 5, dark);      // grille
  m.box(0, 2, 1, 0, 2, 2, tail);              // tail lights
  m.box(0, 2, 6, 0, 2, 7, tail);
  _wheels(m, {3, L - 6}, 9);
  return m;
}

VoxelModel _van(const Color& colour) {
  VoxelModel m(23, 11, 10, VEHICLE_CELL);
  const int body = m.paint(colour);
  const int trim = m.paint(TRIM);
  const int glass = m.paint(GLASS, Kind::GLASS);
  const int head = m.paint(HEAD, Kind::HEADLIGHT);
  const int tail = m.paint(TAIL, Kind::TAILLIGHT);

  m.box(0, 1, 0, 22, 9, 9, body);       // box body
  m.box(21, 6, 1, 22, 8, 8, glass);     // windscreen
  m.box(17, 6, 0, 20, 8, 0, glass);     // side windows
  m.box(17, 6, 9, 20, 8, 9, glass);
  m.box(21, 9, 0, 22, 9, 9, 0);         // front roof edge cut away
  m.box(0, 10, 1, 20, 10, 8, trim);     // roof top
  m.box(0, 1, 0, 0, 1, 9, trim);        // rear bumper
  m.box(22, 1, 0, 22, 1, 9, trim);      // front bumper
  m.box(22, 3, 1, 22, 3, 2, head);      // headlights
  m.box(22, 3, 7, 22, 3, 8, head);
  m.box(0, 3, 1, 0, 4, 1, tail);        // tail lights
  m.box(0, 3, 8, 0, 4, 8, tail);
  _wheels(m, {3, 17}, 10);
  return m;
}

VoxelModel _truck(const Color& colour) {
  VoxelModel m(32, 15, 11, VEHICLE_CELL);
  const int cab = m.paint(colour);
  const int box = m.paint({0.9F, 0.9F, 0.88F});
  const int dark = m.paint(DARK);
  const int trim = m.paint(TRIM);
  const int glass = m.paint(GLASS, Kind::GLASS);
  const int head = m.paint(HEAD, Kind::HEADLIGHT);
  const int tail = m.paint(TAIL, Kind::TAILLIGHT);

  m.box(0, 1, 1, 31, 2, 9, dark);       // chassis
  m.box(0, 3, 0, 23, 14, 10, box);      // cargo box
  m.box(0, 12, 0, 23, 12, 10, cab);     // band in the body colour round the cargo box
  m.box(25, 3, 0, 31, 10, 10, cab);     // cab
  m.box(30, 7, 1, 31, 9, 9, glass);     // windscreen
  m.box(26, 7, 0, 29, 9, 0, glass);     // side windows
  m.box(26, 7, 10, 29, 9, 10, glass);
  m.box(31, 3, 0, 31, 3, 10, trim);     // front bumper
  m.box(31, 4, 1, 31, 4, 2, head);      // headlights
  m.box(31, 4, 8, 31, 4, 9, head);
  m.box(0, 4, 0, 0, 5, 1, tail);        // tail lights
  m.box(0, 4, 9, 0, 5, 10, tail);
  _wheels(m, {3, 7, 26}, 11);
  return m;
}

VoxelModel _cone() {
  VoxelModel m(7, 10, 7, 0.11);
  const int black = m.paint(DARK);
  const int orange = m.paint(HIVIS);
  const int white = m.paint({0.95F, 0.95F, 0.95F});

  m.box(0, 0, 0, 6, 0, 6, black);   // base plate
  m.box(1, 1, 1, 5, 2, 5, orange);
  m.box(2, 3, 2, 4, 4, 4, white);   // reflective band
  m.box(2, 5, 2, 4, 6, 4, orange);
  m.box(3, 7, 3, 3, 9, 3, orange);  // tip
  return m;
}

VoxelModel _barrier() {
  VoxelModel m(16, 9, 2, 0.125);
  const int leg = m.paint({0.85F, 0.85F, 0.85F});
  const int red = m.paint({0.85F, 0.1F, 0.1F});
  const int white = m.paint({0.97F, 0.97F, 0.97F});
  const int amber = m.paint({1.0F, 0.65F, 0.1F}, Kind::AMBER);

  m.box(1, 0, 0, 2, 4, 1, leg);
  m.box(13, 0, 0, 14, 4, 1, leg);
  for (int x = 0; x <= 15; ++x) {  // board striped two cells at a time, red first
    m.box(x, 5, 0, x, 6, 1, (x / 2) % 2 == 0 ? red : white);
  }
  m.box(7, 7, 0, 8, 8, 1, amber);  // the blinking lamp on top
  return m;
}

VoxelModel _sign() {
  VoxelModel m(2, 18, 11, 0.125);  // the face looks along ±x
  const int leg = m.paint({0.3F, 0.3F, 0.32F});
  const int yellow = m.paint(SAFETY_YELLOW);
  const int black = m.paint(DARK);

  m.box(0, 0, 1, 1, 8, 1, leg);
  m.box(0, 0, 9, 1, 8, 9, leg);
  for (int y = 7; y <= 17; ++y) {  // diamond: yellow face, black border
    for (int z = 0; z <= 10; ++z) {
      const int d = std::abs(y - 12) + std::abs(z - 5);
      if (d > 5) continue;
      m.box(0, y, z, 1, y, z, d == 5 ? black : yellow);
    }
  }
  // The figure, on both faces.
  m.box(0, 13, 5, 1, 13, 5, black);  // head
  m.box(0, 10, 5, 1, 12, 5, black);  // body
  m.box(0, 9, 4, 1, 9, 4, black);    // legs
  m.box(0, 9, 6, 1, 9, 6, black);
  m.box(0, 11, 3, 1, 11, 3, black);  // arm
  return m;
}

VoxelModel _digger() {
  VoxelModel m(26, 16, 12, VEHICLE_CELL);  // the arm at the +x end
  const int track = m.paint({0.12F, 0.12F, 0.12F});
  const int steel = m.paint({0.35F, 0.35F, 0.37F});
  const int yellow = m.paint(SAFETY_YELLOW);
  const int dark_yellow = m.paint({0.7F, 0.55F, 0.08F});
  const int glass = m.paint(GLASS, Kind::GLASS);
  const int amber = m.paint({1.0F, 0.65F, 0.1F}, Kind::AMBER);

  m.box(1, 0, 0, 17, 2, 2, track);          // tracks
  m.box(1, 0, 9, 17, 2, 11, track);
  m.box(4, 2, 3, 14, 3, 8, steel);          // undercarriage
  m.box(3, 4, 1, 16, 8, 10, yellow);        // upper body
  m.box(1, 4, 1, 3, 7, 10, dark_yellow);    // counterweight
  m.box(11, 9, 1, 16, 13, 5, glass);        // cab
  m.box(11, 9, 1, 11, 13, 1, yellow);       // cab corner posts
  m.box(16, 9, 1, 16, 13, 1, yellow);
  m.box(11, 9, 5, 11, 13, 5, yellow);
  m.box(16, 9, 5, 16, 13, 5, yellow);
  m.box(11, 14, 1, 16, 14, 5, yellow);      // cab roof
  m.box(13, 15, 3, 13, 15, 3, amber);       // beacon
  m.box(5, 9, 8, 5, 11, 8, track);          // exhaust
  for (int i = 0; i <= 4; ++i) {            // boom rising toward +x
    m.box(16 + i, 8 + i, 6, 17 + i, 9 + i, 8, yellow);
  }
  m.box(21, 4, 6, 22, 13, 8, yellow);       // stick
  m.box(21, 0, 5, 25, 3, 9, steel);         // bucket
  m.box(25, 0, 5, 25, 0, 9, track);         // bucket teeth
  return m;
}

VoxelModel _worker() {
  VoxelModel m(3, 15, 6, 0.125);  // facing +x
  const int boots = m.paint(DARK);
  const int trousers = m.paint({0.15F, 0.2F, 0.35F});
  const int vest = m.paint(HIVIS);
  const int stripe = m.paint({0.9F, 0.95F, 0.4F});
  const int skin = m.paint({0.85F, 0.65F, 0.5F});
  const int hat = m.paint(SAFETY_YELLOW);

  m.box(0, 0, 1, 2, 0, 2, boots);
  m.box(0, 0, 3, 2, 0, 4, boots);
  m.box(0, 1, 1, 2, 5, 2, trousers);
  m.box(0, 1, 3, 2, 5, 4, trousers);
  m.box(0, 6, 1, 2, 10, 4, vest);
  m.box(0, 8, 1, 2, 8, 4, stripe);
  m.box(0, 6, 0, 2, 10, 0, vest);    // arms
  m.box(0, 6, 5, 2, 10, 5, vest);
  m.box(0, 11, 1, 2, 13, 4, skin);   // head
  m.box(0, 14, 1, 2, 14, 4, hat);
  m.box(2, 13, 1, 2, 13, 4, hat);    // brim at the front
  return m;
}

VoxelModel _traffic_light() {
  VoxelModel m(4, 30, 4, VEHICLE_CELL);  // the lamps are the traffic light's own objects
  const int concrete = m.paint({0.6F, 0.6F, 0.58F});
  const int pole = m.paint({0.25F, 0.25F, 0.27F});
  const int housing = m.paint({0.08F, 0.08F, 0.08F});
  const int hivis = m.paint(SAFETY_YELLOW);

  m.box(0, 0, 0, 3, 1, 3, concrete);   // foot
  m.box(1, 2, 1, 2, 19, 2, pole);
  m.box(1, 8, 1, 2, 9, 2, hivis);      // band
  m.box(0, 19, 0, 3, 29, 3, housing);  // 3.8 to 6.0 m up
  return m;
}

VoxelModel _street_lamp() {
  VoxelModel m(12, 48, 4, 0.125);  // the arm reaches toward +x
  const int pole = m.paint({0.35F, 0.36F, 0.38F});
  const int lamp = m.paint({1.0F, 0.92F, 0.7F}, Kind::LAMP);

  m.box(0, 0, 1, 1, 45, 2, pole);
  m.box(0, 44, 1, 9, 45, 2, pole);    // arm
  m.box(7, 42, 0, 11, 43, 3, pole);   // lamp housing
  m.box(7, 41, 0, 11, 41, 3, lamp);   // glowing face, underneath
  return m;
}

}  // namespace ModelLibrary
