#include <gtest/gtest.h>

#include <vector>

#include "imagelib/core/pximage.h"
#include "pximage_probe.h"

namespace {

std::vector<PxImage*> LayersOf(const PxImage& p) {
  std::vector<PxImage*> out;
  for (LONG i = 0; i < p.GetLayerCount(); ++i) out.push_back(p.GetLayerAt(i));
  return out;
}

}  // namespace

TEST(PxImageLayers, InsertAppendsOrPlaces) {
  PxImage p(2, 2, 8, 0);
  EXPECT_EQ(p.GetLayerAt(-1), nullptr);
  EXPECT_EQ(p.GetLayerAt(0), nullptr);
  ASSERT_TRUE(p.LayerInsert(-1));
  PxImage* a = p.GetLayerAt(0);
  ASSERT_TRUE(p.LayerInsert(p.GetLayerCount() + 5));
  PxImage* b = p.GetLayerAt(1);
  EXPECT_EQ(LayersOf(p), (std::vector<PxImage*>{a, b}));
  ASSERT_TRUE(p.LayerInsert(0));
  PxImage* c = p.GetLayerAt(0);
  EXPECT_EQ(LayersOf(p), (std::vector<PxImage*>{c, a, b}));
  ASSERT_TRUE(p.LayerInsert(2));
  PxImage* d = p.GetLayerAt(2);
  EXPECT_EQ(LayersOf(p), (std::vector<PxImage*>{c, a, d, b}));
  EXPECT_EQ(p.GetLayerAt(-1), b);
  EXPECT_EQ(p.GetLayerAt(4), nullptr);
  for (PxImage* layer : LayersOf(p)) {
    EXPECT_EQ(layer->GetParentImage(), &p);
    EXPECT_FALSE(layer->IsValid());
    EXPECT_EQ(layer->GetType(), 0u);
  }
  EXPECT_EQ(p.GetParentImage(), nullptr);
}

TEST(PxImageLayers, RemoveByPosition) {
  PxImage p;
  EXPECT_FALSE(p.LayerRemove(0));
  EXPECT_FALSE(p.LayerRemove(-1));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(p.LayerInsert(-1));
  std::vector<PxImage*> l = LayersOf(p);
  // Layers own pixels of their own; deleting them frees those (ASan).
  l[1]->Create(3, 3, 24, 0);
  l[1]->LayerInsert(-1);
  EXPECT_FALSE(p.LayerRemove(4));
  EXPECT_TRUE(p.LayerRemove(-1));
  EXPECT_EQ(LayersOf(p), (std::vector<PxImage*>{l[0], l[1], l[2]}));
  EXPECT_TRUE(p.LayerRemove(1));
  EXPECT_EQ(LayersOf(p), (std::vector<PxImage*>{l[0], l[2]}));
  EXPECT_TRUE(p.LayerRemove(0));
  EXPECT_TRUE(p.LayerRemove(0));
  EXPECT_EQ(p.GetLayerCount(), 0);
  EXPECT_FALSE(p.LayerRemove(-1));
}

TEST(PxImageLayers, RemoveAllAndDestroy) {
  PxImageProbe p(2, 2, 8, 0);
  p.LayerRemoveAll();  // nothing to do
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.LayerInsert(-1));
  p.LayerRemoveAll();
  EXPECT_EQ(p.GetLayerCount(), 0);
  EXPECT_EQ(p.GetLayerAt(0), nullptr);
  EXPECT_EQ(p.Layers(), nullptr);
  ASSERT_TRUE(p.LayerInsert(-1));
  EXPECT_TRUE(p.Destroy());
  EXPECT_EQ(p.GetLayerCount(), 0);
  ASSERT_TRUE(p.LayerInsert(-1));
}  // the destructor deletes the last layer
