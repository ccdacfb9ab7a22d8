/*
 * Tests mesh data from the raw arrays up to shared materials. The builders' boxes and quads go
 * through one helper that checks each triangle's winding against its normal, while other tests
 * break valid arrays one way at a time to see them refused. The remaining tests are about
 * ownership: arrays are moved into a mesh, meshes are shared between nodes, and a material is
 * shared between meshes until one is given its own copy.
 */
#include "scene/mesh.h"

#include <memory>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "scene/material.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"

namespace {

// Every triangle must be clockwise seen from the side its normal points to: the cross product
// of its edges points away from the viewer, against the normal. Also checks the face points
// outwards from the origin, which both primitives are centred on.
void expect_clockwise_outward(const MeshArrays& a, bool closed) {
  // Validity comes first because the loop below uses the indices unchecked and in steps of three.
  // An assertion that fails here leaves only this helper, not the test that called it.
  ASSERT_TRUE(a.is_valid());
  // Empty normals would still be valid, so their presence is checked separately before they are
  // read.
  ASSERT_EQ(a.normals.size(), a.positions.size());
  for (std::size_t t = 0; t < a.indices.size(); t += 3) {
    const glm::vec3 p0 = a.positions[a.indices[t]];
    const glm::vec3 p1 = a.positions[a.indices[t + 1]];
    const glm::vec3 p2 = a.positions[a.indices[t + 2]];
    const glm::vec3 n = a.normals[a.indices[t]];
    // The three corners must carry exactly the same normal, which gives flat faces with hard
    // edges.
    EXPECT_EQ(a.normals[a.indices[t + 1]], n);
    EXPECT_EQ(a.normals[a.indices[t + 2]], n);
    const glm::vec3 winding = glm::cross(p1 - p0, p2 - p0);
    EXPECT_LT(glm::dot(winding, n), 0.0F) << "triangle " << t / 3 << " is counter-clockwise";
    // The normal is the plane's own normal, not a tilted one.
    EXPECT_NEAR(glm::length(glm::cross(glm::normalize(winding), n)), 0.0F, 1e-5F);
    // The flat quad lies in a plane through the origin, so the dot product below would be 0 and
    // never greater. It is called with closed set to false for that reason.
    if (closed) {
      EXPECT_GT(glm::dot((p0 + p1 + p2) / 3.0F, n), 0.0F) << "normal points inwards";
    }
  }
}

TEST(SceneMesh, BoxIsWoundClockwiseFromOutsideAtEverySize) {
  const glm::vec3 sizes[] = {{1, 1, 1}, {0.1F, 0.45F, 0.45F}, {0.07F, 0.07F, 1.0F}, {3, 0.2F, 5}};
  for (const glm::vec3& s : sizes) {
    const MeshArrays a = MeshBuilders::box_arrays(s);
    // Corners are not shared between faces, since each face needs its own normal: 6 faces × 4
    // corners make 24 vertices, and 6 × 2 make 12 triangles.
    EXPECT_EQ(a.vertex_count(), 24U);
    EXPECT_EQ(a.triangle_count(), 12U);
    expect_clockwise_outward(a, true);
    const auto mesh = MeshBuilders::box(s, std::make_shared<Material>());
    EXPECT_EQ(mesh->aabb_min(), -s * 0.5F);
    EXPECT_EQ(mesh->aabb_max(), s * 0.5F);
  }
  // Six distinct outward normals, two triangles each.
  const MeshArrays a = MeshBuilders::box_arrays({1, 2, 3});
  for (const glm::vec3 n : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, -1, 0),
                            glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)}) {
    int count = 0;
    // Exact comparison works because the expected normals have only 0, 1 and −1 as components.
    // Four matches per direction mean one face each.
    for (const glm::vec3& v : a.normals) count += v == n ? 1 : 0;
    EXPECT_EQ(count, 4);
  }
}

TEST(SceneMesh, FlatQuadFacesUpClockwiseWithUAlongXAndVAlongZ) {
  const MeshArrays a = MeshBuilders::flat_quad_arrays({7.0F, 3.4F});
  expect_clockwise_outward(a, false);
  ASSERT_EQ(a.vertex_count(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.normals[i], glm::vec3(0, 1, 0));
    EXPECT_EQ(a.positions[i].y, 0.0F);
    // The quad is centred, so x runs from −3.5 to 3.5 and u from −3.5 / 7 + 0.5 = 0 to 1; v does
    // the same along z.
    EXPECT_FLOAT_EQ(a.uvs[i].x, a.positions[i].x / 7.0F + 0.5F);
    EXPECT_FLOAT_EQ(a.uvs[i].y, a.positions[i].z / 3.4F + 0.5F);
    EXPECT_EQ(a.colors[i], glm::vec4(1.0F));
  }
}

TEST(SceneMesh, SurfaceArraysMoveInWithoutACopy) {
  MeshArrays a = MeshBuilders::box_arrays({1, 1, 1});
  // The addresses are taken before the move. A moved vector hands over its buffer, so equal
  // addresses afterwards prove that no vertices were copied; a itself must not be read again.
  const glm::vec3* positions = a.positions.data();
  const std::int32_t* indices = a.indices.data();
  Mesh mesh;
  const std::uint64_t before = mesh.version();
  mesh.add_surface(std::move(a), nullptr);
  EXPECT_EQ(mesh.surface(0).arrays.positions.data(), positions);
  EXPECT_EQ(mesh.surface(0).arrays.indices.data(), indices);
  EXPECT_GT(mesh.version(), before);
  EXPECT_NE(mesh.id(), Mesh().id());
}

TEST(SceneMesh, ValidityCatchesMismatchedArraysAndStrayIndices) {
  MeshArrays a = MeshBuilders::flat_quad_arrays({1, 1});
  EXPECT_TRUE(a.is_valid());
  MeshArrays short_uvs = a;
  short_uvs.uvs.pop_back();
  EXPECT_FALSE(short_uvs.is_valid());
  MeshArrays stray = a;
  // The quad has four vertices, numbered 0 to 3, so 4 is the first index past the end.
  stray.indices.back() = 4;
  EXPECT_FALSE(stray.is_valid());
  MeshArrays partial = a;
  // One index fewer leaves the last triangle incomplete, since the count no longer divides by
  // three.
  partial.indices.pop_back();
  EXPECT_FALSE(partial.is_valid());
  MeshArrays bare = a;
  bare.normals.clear();
  bare.colors.clear();
  EXPECT_TRUE(bare.is_valid()) << "optional arrays may be empty";
}

TEST(SceneMesh, ASharedMaterialChangesEveryMeshThatUsesIt) {
  auto amber = std::make_shared<Material>();
  amber->emission_enabled = true;
  amber->emission_energy = 0.3;
  const auto barrier_lamp = MeshBuilders::box({0.2F, 0.2F, 0.2F}, amber);
  const auto beacon = MeshBuilders::box({0.3F, 0.3F, 0.3F}, amber);
  MeshNode a(barrier_lamp);
  MeshNode b(barrier_lamp);
  // Changed after the meshes and nodes were made, so the new value can reach them only if they
  // hold the same material and not a copy.
  amber->emission_energy = 4.0;  // the blink
  EXPECT_EQ(a.mesh->surface(0).material->emission_energy, 4.0);
  EXPECT_EQ(b.mesh.get(), a.mesh.get());
  EXPECT_EQ(beacon->surface(0).material->emission_energy, 4.0);
  // A mesh can be handed another material without touching the arrays.
  auto own = std::make_shared<Material>(*amber);
  // Only beacon's surface now points to the copy. Dimming that to 0.1 must leave the lamp, still
  // on amber, at 4.0.
  beacon->set_surface_material(0, own);
  own->emission_energy = 0.1;
  EXPECT_EQ(barrier_lamp->surface(0).material->emission_energy, 4.0);
}

TEST(SceneMaterial, CustomShaderParametersAreNamedAndTyped) {
  Material mist;
  mist.shader = Material::Shader::GROUND_MIST;
  mist.set_param("density", 0.3);
  mist.set_param("map_size", glm::vec2(160.0F, 72.0F));
  mist.set_param("mist_color", Color(0.85F, 0.85F, 0.85F));
  // param returns a pointer that is null when the name is unset or holds another type, so it is
  // checked before being dereferenced. The requested type must match the stored one: 0.3 is kept
  // as a double.
  ASSERT_NE(mist.param<double>("density"), nullptr);
  EXPECT_EQ(*mist.param<double>("density"), 0.3);
  EXPECT_EQ(*mist.param<glm::vec2>("map_size"), glm::vec2(160.0F, 72.0F));
  EXPECT_EQ(mist.param<double>("map_size"), nullptr) << "wrong type";
  EXPECT_EQ(mist.param<double>("wind"), nullptr) << "unset";
  EXPECT_EQ(mist.param<std::shared_ptr<Texture>>("ground"), nullptr);
}

}  // namespace
