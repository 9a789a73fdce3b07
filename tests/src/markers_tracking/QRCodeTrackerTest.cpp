#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/core/Debug.h"
#include "engine/tasks/ThreadPool.h"
#include "tests/engine/tasks/HeldWorkers.h"
#include "tests/src/markers_tracking/TrackingFixture.h"

using namespace engine;
using namespace tracking_test;

namespace {

const std::string kTextA = "https://example.test/a.glb";
const std::string kTextB = "https://example.test/bb.glb";
const std::string kTextFar = "https://example.test/far.glb";

class QRCodeTrackerTest : public TrackerScene {};

}  // namespace

// Two codes in view are each measured from the views, drawn again, added with their own printed width and
// announced in order; the platform then follows each print where it lies. A code behind the camera is never seen.
TEST_F(QRCodeTrackerTest, CodesInViewGoDetectedPositionedTrackedWithTheirWidthAndOneOutOfViewDoesNot) {
  LogCapture log;
  Build(FloorWorld(QrPrint("a", -0.07f, 0, 0.10f, kTextA) + "," + QrPrint("b", 0.07f, 0.02f, 0.08f, kTextB) + "," +
                   QrPrint("far", 0, -2.5f, 0.10f, kTextFar)));
  RunUntil(5.95f);

  auto runtime = std::dynamic_pointer_cast<MutableRuntimeReferenceImageLibrary>(manager->referenceLibrary());
  ASSERT_NE(runtime, nullptr);
  ASSERT_EQ(tracker->GetTrackingDatas().size(), 2u);
  EXPECT_EQ(RecordOf(kTextFar), nullptr) << "a code out of view";

  struct Expect {
    const std::string& text;
    float width;
    float x, z;
  } expects[] = {{kTextA, 0.10f, -0.07f, 0}, {kTextB, 0.08f, 0.07f, 0.02f}};
  std::vector<std::string> ids;
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.text);
    auto record = RecordOf(e.text);
    ASSERT_NE(record, nullptr);
    ids.push_back(record->id);
    EXPECT_EQ(record->id.size(), 48u);
    EXPECT_EQ(record->id.rfind("QRCodeImage:", 0), 0u);
    EXPECT_EQ(EventsOf(record->id), (std::vector<std::string>{"detected", "positioned", "tracked"}));
    for (const Seen& s : seen)
      if (s.id == record->id) {
        EXPECT_EQ(s.info, record->modelLoadingInfo) << "one info object for all events";
      }
    EXPECT_EQ(record->modelLoadingInfo->ModelURI(), e.text);
    EXPECT_EQ(record->phase, QRCodeTrackingPhase::Tracking);
    const int modules = 4 * record->modelLoadingInfo->Contents().qrCodeVerstion + 17;
    ASSERT_NE(record->texture, nullptr);
    EXPECT_EQ(record->texture->width(), modules * 10);

    // Added under the id with the measured width of the symbol.
    const XRReferenceImage* entry = nullptr;
    for (int i = 0; i < runtime->count(); ++i)
      if ((*runtime)[i].name() == record->id) entry = &(*runtime)[i];
    ASSERT_NE(entry, nullptr);
    EXPECT_NEAR(entry->size().x, e.width, e.width * 0.03f);

    // What was measured is in the log: the text, the width and the centre of the print (lying on the floor).
    const std::string prefix = "QR code positioned: \"" + e.text + "\", measured width ";
    int logged = 0;
    for (const LogLine& line : log.Lines()) {
      if (line.level != LogLevel::Info || line.text.rfind(prefix, 0) != 0) continue;
      ++logged;
      float width = 0, cx = 0, cy = 0, cz = 0;
      ASSERT_EQ(std::sscanf(line.text.c_str() + prefix.size(), "%f m, centre (%f, %f, %f)", &width, &cx, &cy, &cz), 4)
          << line.text;
      EXPECT_NEAR(width, entry->size().x, 6e-5f);
      EXPECT_NEAR(cx, e.x, 0.01f);
      EXPECT_NEAR(cy, 0.0f, 0.01f);
      EXPECT_NEAR(cz, e.z, 0.01f);
    }
    EXPECT_EQ(logged, 1);

    // The platform recognises the print under the id and places it from that width.
    ARTrackedImage* tracked = nullptr;
    for (ARTrackedImage* t : manager->trackables())
      if (t->referenceImage().name() == record->id) tracked = t;
    ASSERT_NE(tracked, nullptr) << "the print is not tracked";
    const Vector3 p = tracked->transform()->position();
    EXPECT_NEAR(p.x, e.x, 0.01f);
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
    EXPECT_NEAR(p.z, e.z, 0.01f);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(CountOf("detected"), 2);
}

// The platform's library cannot take images: the code is announced as detected and positioned, the pass fails
// with the library's message in the log, and the code is never tried again nor announced as tracked.
TEST_F(QRCodeTrackerTest, ACodeWhoseLibraryAddFailsIsNeverAnnouncedAsTracked) {
  LogCapture log;
  Build(FloorWorld(QrPrint("a", 0, 0, 0.10f, kTextA)), /*mutableLibrary=*/false);
  RunUntil(5.95f);
  auto record = RecordOf(kTextA);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(EventsOf(record->id), (std::vector<std::string>{"detected", "positioned"}));
  EXPECT_EQ(record->phase, QRCodeTrackingPhase::Positioned);
  EXPECT_EQ(log.Count(LogLevel::Error, "The reference image library is not mutable."), 1u);
}

TEST(QRCodeTrackerWidth, SymbolWidthFromTheFinderCentreDistance) {
  struct {
    float size;
    int version;
    float width;
  } cases[] = {{0.14f, 1, 0.21f}, {0.18f, 2, 0.25f}, {0.17f, 40, 0.177f}};
  for (const auto& c : cases) EXPECT_NEAR(QRCodeTracker::PrintedWidth(c.size, c.version), c.width, 1e-6f) << c.version;
}

// A frame the platform has not renewed (same camera image timestamp) is not decoded again: the pass ends at once,
// where a new image sends the decode to a worker.
TEST_F(QRCodeTrackerTest, AnUnchangedCameraImageIsNotDecodedAgain) {
  Build(FloorWorld(QrPrint("a", 0, 0, 0.10f, kTextA)));
  RunUntil(0.5f);
  // Frames without time keep the same image. The worker steps of a pass end before each frame.
  auto passEnds = [&] {
    for (int i = 0; i < 300 && !tracker->TrackQRCodeTask.IsCompleted(); ++i) {
      ASSERT_TRUE(ThreadPool::WaitIdle(std::chrono::seconds(60)));
      PlayerLoop::Step(1, 0.0f);
    }
    ASSERT_TRUE(tracker->TrackQRCodeTask.IsCompleted());
  };
  ASSERT_NO_FATAL_FAILURE(passEnds());  // the last pass runs out: it may have read an older image than the newest
  PlayerLoop::Step(1, 0.0f);
  ASSERT_NO_FATAL_FAILURE(passEnds());  // this one read the newest
  taskstest::HeldWorkers held;          // so no decode can end within the frames below
  PlayerLoop::Step(1, 0.0f);            // the device's clock stands still
  EXPECT_TRUE(tracker->TrackQRCodeTask.IsCompleted());
  PlayerLoop::Step(1, 0.1f);
  EXPECT_FALSE(tracker->TrackQRCodeTask.IsCompleted()) << "a new image is decoded on a worker";
}
