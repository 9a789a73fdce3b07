// A small model's pictures go to whichever thread comes for them first: the import's worker or a helper.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/import/ImageDecodeQueue.h"
#include "tests/engine/vrm/VrmTestSupport.h"

namespace {

using namespace engine::vrm;
using engine::vrm::import::ImageDecodeQueue;

// With or without the helper, every picture comes back once under its own index, and of several broken ones the first
// in order names the fault whichever thread met it.
TEST(ImageDecodeQueue, GivesEveryPictureOnceAndTheFirstFailureWhoeverDecodedIt) {
  auto data = VrmData::ParseFile(vrmtest::Asset("Tessaline.vrm"));
  const auto& doc = data->document();
  std::vector<ImageDecodeQueue::Item> good, broken;
  for (int i = 0; i < static_cast<int>(doc.model().images.size()); ++i) {
    good.push_back({i, doc.ImageBytes(i)});
    broken.push_back({i, i == 2 || i == 4 ? doc.ImageBytes(i).first(40) : doc.ImageBytes(i)});
  }
  ASSERT_GE(good.size(), 5u);
  for (bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "with the helper" : "alone");
    auto queue = std::make_shared<ImageDecodeQueue>(data, good, ImageLimits{}, true);
    if (helper) ImageDecodeQueue::StartHelper(queue);
    auto pictures = queue->Finish();
    ASSERT_EQ(pictures.size(), good.size());
    for (const auto& item : good) {
      SCOPED_TRACE(item.image);
      ASSERT_EQ(pictures.count(item.image), 1u);
      const DecodedImage& p = pictures[item.image];
      EXPECT_EQ(static_cast<uint64_t>(p.width) * p.height * 4, DecodedSizeOf(item.bytes));
      if (!p.texture) {  // no worker context on this thread: the pixels and their mip chain, for the main thread
        EXPECT_EQ(p.rgba.size(), DecodedSizeOf(item.bytes));
        EXPECT_FALSE(p.mips.empty());
      }
    }

    auto bad = std::make_shared<ImageDecodeQueue>(data, broken, ImageLimits{}, true);
    if (helper) ImageDecodeQueue::StartHelper(bad);
    vrmtest::ExpectFormatError([&] { bad->Finish(); }, "image 2");
  }
}

}  // namespace
