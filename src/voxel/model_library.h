// ModelLibrary: every vehicle and prop model of the game, each drawn as a palette voxel model
// from a fixed list of boxes, meshed on first request and cached under a text key for the
// rest of the run, so every car of one kind and colour and every cone, barrier or lamp of
// every level shares one mesh. Also the vehicle kinds with their sizes and the car colours.
//
// The cache is program-wide state: main thread only, filled after the shared materials exist.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "scene/color.h"
#include "scene/mesh.h"
#include "voxel/voxel_model.h"

namespace ModelLibrary {

enum Vehicle : int { SEDAN = 0, HATCH = 1, VAN = 2, TRUCK = 3 };

// Car body colours, drawn by index by the traffic.
inline constexpr std::array<Color, 10> CAR_COLOURS = {{
    {0.78F, 0.12F, 0.12F},
    {0.15F, 0.32F, 0.72F},
    {0.92F, 0.92F, 0.9F},
    {0.62F, 0.64F, 0.66F},
    {0.12F, 0.12F, 0.14F},
    {0.95F, 0.75F, 0.12F},
    {0.18F, 0.5F, 0.25F},
    {0.92F, 0.45F, 0.1F},
    {0.15F, 0.6F, 0.62F},
    {0.45F, 0.18F, 0.5F},
}};

// Colours shared by several models.
inline constexpr Color DARK{0.07F, 0.07F, 0.08F};
inline constexpr Color TRIM{0.55F, 0.55F, 0.58F};
inline constexpr Color GLASS{0.22F, 0.32F, 0.42F};
inline constexpr Color HEAD{1.0F, 1.0F, 0.9F};
inline constexpr Color TAIL{0.8F, 0.1F, 0.08F};
inline constexpr Color HIVIS{1.0F, 0.45F, 0.05F};
inline constexpr Color SAFETY_YELLOW{0.98F, 0.78F, 0.1F};

// Just under the middle of the street lamp's glowing face, in the lamp model's space; the
// lamp's light hangs from here.
inline constexpr glm::vec3 STREET_LAMP_HEAD{0.4375F, 5.1F, 0.0F};

// Length (x, along travel), height (y) and width (z) in metres. Kinds other than SEDAN,
// HATCH and VAN count as TRUCK.
glm::vec3 vehicle_size(int kind);

// The mesh of a vehicle kind in CAR_COLOURS[colour_index mod 10], cached under
// "vehicle_<kind>_<colour_index>" with the index as given. Every vehicle faces +x.
std::shared_ptr<Mesh> vehicle_mesh(int kind, int colour_index);

std::shared_ptr<Mesh> cone_mesh();
std::shared_ptr<Mesh> barrier_mesh();
std::shared_ptr<Mesh> sign_mesh();
std::shared_ptr<Mesh> digger_mesh();
std::shared_ptr<Mesh> worker_mesh();
std::shared_ptr<Mesh> traffic_light_mesh();
std::shared_ptr<Mesh> street_lamp_mesh();

// ---- internals, open for the tests -------------------------------------------------------

// The cached mesh under a key, or nullptr.
std::shared_ptr<Mesh> _cached(const std::string& key);
// Meshes the model and caches the mesh under the key.
std::shared_ptr<Mesh> _store(const std::string& key, const VoxelModel& model);

// A 3 × 3 tyre with a hub in its middle on both outer layers (z = 0 and width − 1) for each
// wheel position x, drawn over whatever body is there.
void _wheels(VoxelModel& model, const std::vector<int>& positions, int width);

// The model builders (model_shapes.cpp), exactly as their box tables read.
VoxelModel _sedan(const Color& colour, int length, bool hatch);
VoxelModel _van(const Color& colour);
VoxelModel _truck(const Color& colour);
VoxelModel _cone();
VoxelModel _barrier();
VoxelModel _sign();
VoxelModel _digger();
VoxelModel _worker();
VoxelModel _traffic_light();
VoxelModel _street_lamp();

}  // namespace ModelLibrary
