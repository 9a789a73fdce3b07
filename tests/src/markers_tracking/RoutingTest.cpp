#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "tests/src/markers_tracking/RoutingFixture.h"

using namespace engine;
using namespace routing_test;

namespace {
using Names = std::vector<std::string>;
}

// Announced ids go to the model handler; the character marker and names never announced go to the
// character-marker handler (where the hub ignores any name but its marker's).
TEST_F(RouterScene, EachNameGoesToItsHandler) {
  Announce("QRCodeImage:1");
  Announce("ImageMarker:2");
  ARTrackedImage* code = Image("QRCodeImage:1");
  ARTrackedImage* marker = Image("ImageMarker:2");
  ARTrackedImage* character = Image("PemvikMarker");
  ARTrackedImage* unknown = Image("Stranger");
  Report({code, marker, character, unknown}, {}, {});
  EXPECT_TRUE(codeHandler->starts.empty()) << "nothing starts before its first update";
  Report({}, {code, marker, character, unknown}, {});
  EXPECT_EQ(codeHandler->starts, (Names{"QRCodeImage:1", "ImageMarker:2"}));
  EXPECT_EQ(characterHandler->starts, (Names{"PemvikMarker", "Stranger"}));

  Report({}, {}, {code, character});
  EXPECT_EQ(codeHandler->finishes, (Names{"QRCodeImage:1"}));
  EXPECT_EQ(characterHandler->finishes, (Names{"PemvikMarker"}));
  EXPECT_EQ(router->managedImageCount(), 2u);
}

// One start, on the first update whatever its state; the last-updated time moves only in full tracking; the
// finish clears the wrapper.
TEST_F(RouterScene, AnImageStartsOnceOnItsFirstUpdateAndFinishesOnce) {
  ARTrackedImage* image = Image("PemvikMarker", TrackingState::Limited);
  Report({image}, {}, {});
  auto wrapper = router->GetManagedTrackedImage(image);
  ASSERT_NE(wrapper, nullptr);
  const float created = wrapper->createTimestamp();
  Report({}, {image}, {});
  Report({}, {image}, {});
  EXPECT_EQ(characterHandler->starts.size(), 1u);
  EXPECT_EQ(wrapper->lastUpdatedTime(), created) << "limited tracking keeps the creation time";
  EXPECT_TRUE(wrapper->isValid());
  EXPECT_EQ(wrapper->imageName(), std::optional<std::string>("PemvikMarker"));
  EXPECT_EQ(wrapper->imageTransform(), image->transform());

  Report({}, {}, {image});
  EXPECT_EQ(characterHandler->finishes.size(), 1u);
  EXPECT_FALSE(wrapper->isValid());
  EXPECT_EQ(wrapper->imageName(), std::nullopt);
  EXPECT_EQ(wrapper->imageTransform(), nullptr);
  EXPECT_EQ(router->managedImageCount(), 0u);
}

TEST_F(RouterScene, AnImageRemovedBeforeItStartedRaisesNothingAndLeavesNothing) {
  ARTrackedImage* image = Image("PemvikMarker");
  Report({image}, {}, {});
  Report({}, {}, {image});
  Report({}, {image}, {});  // a late update of the removed image is unknown now
  EXPECT_TRUE(characterHandler->starts.empty());
  EXPECT_TRUE(characterHandler->finishes.empty());
  EXPECT_EQ(router->managedImageCount(), 0u);
}

TEST_F(RouterScene, ReportsOfImagesTheRouterNeverSawAreLoggedAndChangeNothing) {
  LogCapture log;
  ARTrackedImage* image = Image("QRCodeImage:9");
  Report({}, {image}, {image});
  EXPECT_EQ(log.Count(LogLevel::Error, "Tracked Image [QRCodeImage:9] is not contained in dictionary."), 2u);
  EXPECT_EQ(router->managedImageCount(), 0u);
  EXPECT_TRUE(codeHandler->starts.empty());
  EXPECT_TRUE(characterHandler->starts.empty());
}

// While the router is disabled it hears neither the tracker nor the platform.
TEST_F(RouterScene, AnIdAnnouncedWhileTheRouterIsDisabledIsNotLearnt) {
  router->setEnabled(false);
  Announce("QRCodeImage:late");
  ARTrackedImage* image = Image("QRCodeImage:late");
  Report({image}, {image}, {});
  EXPECT_EQ(router->managedImageCount(), 0u);
  router->setEnabled(true);
  Report({image}, {}, {});
  Report({}, {image}, {});
  EXPECT_TRUE(codeHandler->starts.empty());
  EXPECT_EQ(characterHandler->starts, (Names{"QRCodeImage:late"}));
}

// A handler destroyed after routing is not called.
TEST_F(RouterScene, AHandlerThatIsGoneIsSkipped) {
  Announce("QRCodeImage:1");
  ARTrackedImage* image = Image("QRCodeImage:1");
  Report({image}, {}, {});
  Object::DestroyImmediate(codeHandler->gameObject());
  Report({}, {image}, {image});
  EXPECT_EQ(router->managedImageCount(), 0u);
}
