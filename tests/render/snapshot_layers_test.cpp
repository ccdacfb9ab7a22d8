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

std::vector<std::string> names(const std::vector<const Layer*>& layers) {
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

// The frame loop builds the overlays' draw lists before drawing and the renderer only reads
// them: the layers built must be exactly the ones the scene walk hands the renderer, or a
// shown layer would draw a stale list (or none) and a hidden one would be laid out for nothing.
TEST(RenderSnapshotLayers, DrawListsAreBuiltForExactlyTheLayersTheRendererDraws) {
  SceneTree tree;
  Node& root = tree.root();
  auto* menu = root.make_child<Layer>("menu", 10);
  menu->make_child<Label>("title", "HOBRANE");
  Node* shell = root.make_child<Node>("Shell");
  auto* hud = shell->make_child<Layer>("hud", 5);
  hud->make_child<Label>("score", "12");
  auto* nested = hud->make_child<Layer>("nested", 50);
  nested->make_child<Label>("inner", "under a layer");
  auto* closed = root.make_child<Layer>("closed", 9);
  closed->make_child<Label>("shut", "hidden");
  closed->visible = false;
  Node* hidden = root.make_child<Node>("Hidden");
  hidden->visible = false;
  auto* under_hidden = hidden->make_child<Layer>("under_hidden", 7);
  under_hidden->make_child<Label>("gone", "hidden too");

  Layer::build_draw_lists(root);
  SceneSnapshot s;
  s.collect(tree);
  ASSERT_EQ(names(s.layers), (std::vector<std::string>{"hud", "menu"}));
  for (const Layer* shown : s.layers) {
    EXPECT_FALSE(shown->draw_list().empty()) << shown->name;
    EXPECT_EQ(shown->layout_count(), 1U) << shown->name;
  }
  for (const Layer* left : {static_cast<const Layer*>(nested), static_cast<const Layer*>(closed),
                            static_cast<const Layer*>(under_hidden)}) {
    EXPECT_TRUE(left->draw_list().empty()) << left->name;
    EXPECT_EQ(left->layout_count(), 0U) << left->name;
  }

  // A change in the frame's update shows in the next build, and only a changed layer is laid
  // out again; reading the lists (as the renderer does) changes nothing.
  const std::size_t hud_commands = hud->draw_list().commands.size();
  hud->find_child("score")->visible = false;
  Layer::build_draw_lists(root);
  EXPECT_LT(hud->draw_list().commands.size(), hud_commands);
  EXPECT_EQ(hud->layout_count(), 2U);
  EXPECT_EQ(menu->layout_count(), 1U);
  const std::size_t menu_commands = menu->draw_list().commands.size();
  s.collect(tree);
  EXPECT_EQ(menu->draw_list().commands.size(), menu_commands);
  EXPECT_EQ(menu->layout_count(), 1U);
}

}  // namespace
