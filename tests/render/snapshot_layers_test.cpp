#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/layer.h"
#include "gui/widgets.h"
#include "render/scene_snapshot.h"
#include "scene/mesh_builders.h"
#include "scene/mesh_node.h"
#include "scene/scene_tree.h"
#include "scene/text_label.h"

namespace {

std::vector<std::string> names(const std::vector<Layer*>& layers) {
  std::vector<std::string> out;
  for (const Layer* l : layers) out.push_back(l->name);
  return out;
}

TEST(RenderSnapshotLayers, VisibleLayersComeBackToFrontByDepthThenTreeOrder) {
  SceneTree tree;
  Node& root = tree.root();
  root.make_child<Layer>("menu", 10);
  Node* shell = root.make_child<Node>("Shell");
  shell->make_child<Layer>("hud", 5);
  shell->make_child<Layer>("tooltip", 100);
  root.make_child<Layer>("briefing", 8);
  root.make_child<Layer>("second_menu", 10);
  root.make_child<Layer>("closed", 9)->visible = false;
  Node* hidden = root.make_child<Node>("Hidden");
  hidden->visible = false;
  hidden->make_child<Layer>("under_hidden", 7);

  SceneSnapshot s;
  s.collect(tree);
  EXPECT_EQ(names(s.layers), (std::vector<std::string>{"hud", "briefing", "menu", "second_menu", "tooltip"}));

  // Collecting again starts afresh and sees a layer shown since.
  root.find_child("closed")->visible = true;
  s.collect(tree);
  EXPECT_EQ(names(s.layers),
            (std::vector<std::string>{"hud", "briefing", "closed", "menu", "second_menu", "tooltip"}));
}

TEST(RenderSnapshotLayers, WhatHangsUnderALayerIsNotPartOfThe3DView) {
  SceneTree tree;
  auto* hud = tree.root().make_child<Layer>("hud", 5);
  hud->make_child<Label>("score", "12");
  auto* label = hud->make_child<TextLabel>("stray");
  label->text = "not a billboard";
  hud->make_child<MeshNode>(MeshBuilders::box({1.0F, 1.0F, 1.0F}, std::make_shared<Material>()));
  hud->make_child<Layer>("nested", 50);

  SceneSnapshot s;
  s.collect(tree);
  EXPECT_EQ(names(s.layers), std::vector<std::string>{"hud"});
  EXPECT_TRUE(s.labels.empty());
  EXPECT_TRUE(s.meshes.empty());
}

}  // namespace
