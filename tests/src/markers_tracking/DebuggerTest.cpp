#include <gtest/gtest.h>

#include "engine/platform/Screen.h"
#include "src/markers/QRCodeTrackerDebugger.h"
#include "tests/src/markers_tracking/TrackingFixture.h"

using namespace quillora;

using namespace engine;
using namespace tracking_test;

namespace {
class QRCodeTrackerDebuggerTest : public TrackerScene {};
}  // namespace

// While a code is being measured, the overlay's rays run through the printed finder centres (the code lies at
// the origin) in the finder's colour, and the screen markers sit where the finders were last seen.
TEST_F(QRCodeTrackerDebuggerTest, RaysOfTheFirstCodeAndMarkersOnItsFinders) {
  Build(FloorWorld(QrPrint("a", 0, 0, 0.10f, "https://example.test/a.glb")));
  auto* debugger = GameObject::Create("Debugger")->AddComponent<QRCodeTrackerDebugger>();
  Transform* markers[3];
  for (int i = 0; i < 3; ++i) markers[i] = GameObject::Create("marker")->transform();
  debugger->debugImageBL = markers[0];
  debugger->debugImageTL = markers[1];
  debugger->debugImageTR = markers[2];
  EXPECT_TRUE(debugger->TriangulationSegments().empty());
  RunUntil(2.5f);
  ASSERT_EQ(debugger->qrCodeTraker.get(), tracker) << "found in the scene at start";

  const auto& positioner = tracker->GetTrackingDatasInOrder().at(0)->positioner;
  const size_t views = positioner.finderPositionerBLLines().size();
  ASSERT_GE(views, 2u);
  std::vector<QRCodeTrackerDebugger::Segment> segments = debugger->TriangulationSegments();
  ASSERT_EQ(segments.size(), 3 * views);
  const Color colours[3] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
  for (size_t i = 0; i < segments.size(); ++i) {
    const auto& s = segments[i];
    EXPECT_EQ(s.color, colours[i / views]) << i;
    EXPECT_NEAR((s.to - s.from).magnitude(), 200.0f, 0.01f);
    // Distance of the origin from the segment's line: within the code's half diagonal.
    const Vector3 dir = (s.to - s.from).normalized();
    const Vector3 rel = Vector3::zero - s.from;
    EXPECT_LT((rel - dir * Vector3::Dot(rel, dir)).magnitude(), 0.08f) << i;
  }

  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  for (Transform* m : markers) {
    Vector3 p = m->position();
    EXPECT_GT(p.x, 0.0f);
    EXPECT_LT(p.x, w);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, h);
  }
  EXPECT_NE(markers[0]->position(), markers[2]->position());
}
