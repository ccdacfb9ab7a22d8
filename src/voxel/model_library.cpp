/*
 * Serves vehicle and prop meshes from one shared map: a request looks up its text key, and only on
 * a miss runs the box-table builder, meshes the model and stores the result. Vehicle requests
 * first reduce the kind and colour index to valid values. Sizes come from a separate table and
 * build nothing.
 */
#include "voxel/model_library.h"

#include <map>
#include <string>

namespace ModelLibrary {

namespace {

// Must equal VEHICLE_CELL in model_shapes.cpp, or vehicle_size no longer matches the meshes.
constexpr double CELL = 0.2;  // every vehicle's cell edge

std::map<std::string, std::shared_ptr<Mesh>, std::less<>>& cache() {
  static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
  return meshes;
}

// Folds unknown kinds into TRUCK before the key is formed, so kinds 3 and 7 share one cached mesh.
Vehicle as_vehicle(int kind) {
  switch (kind) {
    case SEDAN: return SEDAN;
    case HATCH: return HATCH;
    case VAN: return VAN;
    default: return TRUCK;
  }
}

// A prop mesh: the cached one, or the model built, meshed and cached now.
template <typename Builder>
std::shared_ptr<Mesh> prop(const char* key, Builder build) {
  if (auto mesh = _cached(key)) return mesh;
  return _store(key, build());
}

}  // namespace

// The cell counts repeat the grid dimensions in the model builders and must change with them. A
// sedan is 20 × 8 × 9 cells, so 4.0 × 1.6 × 1.8 m.
glm::vec3 vehicle_size(int kind) {
  const auto cells = [](int x, int y, int z) {
    return glm::vec3(static_cast<float>(x * CELL), static_cast<float>(y * CELL),
                     static_cast<float>(z * CELL));
  };
  switch (as_vehicle(kind)) {
    case SEDAN: return cells(20, 8, 9);
    case HATCH: return cells(17, 8, 9);
    case VAN: return cells(23, 11, 10);
    case TRUCK: break;
  }
  return cells(32, 15, 11);
}

std::shared_ptr<Mesh> vehicle_mesh(int kind, int colour_index) {
  const Vehicle vehicle = as_vehicle(kind);
  // The key keeps the colour index as given, so 3 and 13 share a colour but not a mesh.
  const std::string key = "vehicle_" + std::to_string(static_cast<int>(vehicle)) + "_" +
                          std::to_string(colour_index);
  if (auto mesh = _cached(key)) return mesh;
  const int n = static_cast<int>(CAR_COLOURS.size());
  // C++ % keeps the sign of the dividend, hence the second step: -1 gives -1, then 9, the last
  // colour.
  const Color& colour = CAR_COLOURS[static_cast<std::size_t>(((colour_index % n) + n) % n)];
  switch (vehicle) {
    case SEDAN: return _store(key, _sedan(colour, 20, false));
    case HATCH: return _store(key, _sedan(colour, 17, true));
    case VAN: return _store(key, _van(colour));
    case TRUCK: break;
  }
  return _store(key, _truck(colour));
}

std::shared_ptr<Mesh> cone_mesh() { return prop("cone", _cone); }
std::shared_ptr<Mesh> barrier_mesh() { return prop("barrier", _barrier); }
std::shared_ptr<Mesh> sign_mesh() { return prop("sign", _sign); }
std::shared_ptr<Mesh> digger_mesh() { return prop("digger", _digger); }
std::shared_ptr<Mesh> worker_mesh() { return prop("worker", _worker); }
std::shared_ptr<Mesh> traffic_light_mesh() { return prop("traffic_light", _traffic_light); }
std::shared_ptr<Mesh> street_lamp_mesh() { return prop("street_lamp", _street_lamp); }

std::shared_ptr<Mesh> _cached(const std::string& key) {
  const auto it = cache().find(key);
  return it == cache().end() ? nullptr : it->second;
}

// Replaces an entry already under the key; holders of the earlier mesh keep it alive through their
// own pointers.
std::shared_ptr<Mesh> _store(const std::string& key, const VoxelModel& model) {
  auto mesh = model.build_mesh();
  cache()[key] = mesh;
  return mesh;
}

}  // namespace ModelLibrary
