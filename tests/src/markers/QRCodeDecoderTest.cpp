/*
 * Prints QR symbols into textures, decodes them with QRCodeDecoder and compares the reported
 * contents and points with what was printed. QrWriter makes the module matrix, MatrixTexture
 * paints it, and Decode steps frames until the decoder's task ends. The last test takes its
 * picture from a simulated camera instead, so the symbol arrives rotated and in perspective.
 * Contents are also tested as values, for equality and for use in a hash set.
 */
#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/qr/QrWriter.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/markers/QRCodeDecoder.h"
#include "tests/src/markers/MarkersTestSupport.h"

using namespace quillora;

using namespace engine;
using engine::qr::ErrorCorrectionLevel;
using engine::qr::SegmentMode;
using markerstest::MatrixTexture;
using markerstest::PumpUntilDone;

namespace {

// Pins version, level and mask instead of leaving them to the writer, so a test knows exactly what
// the decoder has to report.
qr::QrMatrix Print(const std::string& text, int version, ErrorCorrectionLevel level, int mask) {
  qr::QrEncodeOptions o;
  o.version = version;
  o.level = level;
  o.mask = mask;
  return qr::QrWriter::Encode(text, o);
}

class QRCodeDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerLoop::Reset(); }
  void TearDown() override { PlayerLoop::Reset(); }

  // Gives no value when the picture holds no code. GetResult rethrows a task's failure, so tests
  // that expect a fault call the decoder directly. EXPECT is used because gtest's ASSERT macros
  // need a function that returns void.
  std::optional<std::vector<QRCodeResult>> Decode(std::shared_ptr<Texture2D> texture) {
    auto task = decoder.DecodeQRCode(std::move(texture));
    EXPECT_TRUE(PumpUntilDone(task));
    return task.GetResult();
  }

  QRCodeDecoder decoder;
};

}  // namespace

// An upright texture (rows bottom first) of a front-facing print: the reader sees its mirror image, so the flag
// is false and the points still follow the symbol's own layout, in the texture's stored rows.
TEST_F(QRCodeDecoderTest, FrontFacingPrintInACameraTextureReadsWithTheFlagCleared) {
  const std::string text = "https://example.test/models/cat.glb";
  qr::QrMatrix m = Print(text, 3, ErrorCorrectionLevel::M, 5);
  const int scale = 4, quiet = 4;
  auto result = Decode(MatrixTexture(m, scale, quiet, TextureFormat::RGBA32));
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 1u);
  const QRCodeResult& r = (*result)[0];
  EXPECT_EQ(r.qrCodeContents.text, text);
  EXPECT_EQ(r.qrCodeContents.qrCodeVerstion, 3);
  EXPECT_EQ(r.qrCodeContents.errorCorrectionLevel, ErrorCorrectionLevel::M);
  EXPECT_EQ(r.qrCodeContents.maskPattern, 5);
  EXPECT_FALSE(r.qrCodeContents.isMirrored);
  EXPECT_EQ(r.qrCodeContents.modeNameList, (std::vector{SegmentMode::Byte, SegmentMode::Terminator}));
  // Three finder centres plus the alignment pattern, which symbols have from version 2 on.
  ASSERT_EQ(r.positions.size(), 4u);
  // Stored row y holds picture row side-1-y: the bottom-left finder is near stored row 0.
  const float near = (quiet + 3.5f) * scale, far = (quiet + m.size - 3.5f) * scale;
  // The points run bottom-left, top-left, top-right, with y counted from the bottom row.
  EXPECT_NEAR(r.positions[0].x, near, 1.0f);
  EXPECT_NEAR(r.positions[0].y, near, 1.0f);
  EXPECT_NEAR(r.positions[1].x, near, 1.0f);
  EXPECT_NEAR(r.positions[1].y, far, 1.0f);
  EXPECT_NEAR(r.positions[2].x, far, 1.0f);
  EXPECT_NEAR(r.positions[2].y, far, 1.0f);
  EXPECT_NE(r.timestamp, 0);

  // The same picture as RGB24 gives the same results; the print's mirror image sets the flag (an even mask: zxing
  // reads mirror images of those only, and the tracker drops mirror prints anyway).
  auto rgb = Decode(MatrixTexture(m, scale, quiet, TextureFormat::RGB24));
  ASSERT_TRUE(rgb);
  EXPECT_EQ((*rgb)[0].qrCodeContents, r.qrCodeContents);
  EXPECT_EQ((*rgb)[0].positions[0].x, r.positions[0].x);
  qr::QrMatrix even = Print(text, 3, ErrorCorrectionLevel::M, 4);
  auto front = Decode(MatrixTexture(even, scale, quiet, TextureFormat::RGBA32));
  auto mirrored = Decode(MatrixTexture(even, scale, quiet, TextureFormat::RGBA32, true));
  ASSERT_TRUE(front && mirrored);
  EXPECT_TRUE((*mirrored)[0].qrCodeContents.isMirrored);
  // isMirrored takes part in the comparison, so one print seen from its two sides gives unequal
  // contents.
  EXPECT_NE((*mirrored)[0].qrCodeContents, (*front)[0].qrCodeContents);
}

TEST_F(QRCodeDecoderTest, VersionOneHasThreePointsAndEciIsListed) {
  // The text is 13 bytes long and fits version 1, which holds 17 at level L.
  auto one = Decode(MatrixTexture(Print("https://a.b/c", 1, ErrorCorrectionLevel::L, 0), 5, 4, TextureFormat::RGBA32));
  ASSERT_TRUE(one);
  EXPECT_EQ((*one)[0].positions.size(), 3u);

  qr::QrEncodeOptions eci;
  eci.eci = 26;
  auto withEci = Decode(MatrixTexture(qr::QrWriter::Encode("https://a.b/c", eci), 5, 4, TextureFormat::RGBA32));
  ASSERT_TRUE(withEci);
  EXPECT_EQ((*withEci)[0].qrCodeContents.modeNameList,
            (std::vector{SegmentMode::ECI, SegmentMode::Byte, SegmentMode::Terminator}));
}

TEST_F(QRCodeDecoderTest, NothingFoundGivesNoneAndBadTexturesFailTheTask) {
  std::vector<uint8_t> grey(64 * 48 * 4, 170);
  // Finding nothing is a normal result, not a failure: the task succeeds and carries no value.
  EXPECT_FALSE(Decode(Texture2D::CreateFromRawData(64, 48, TextureFormat::RGBA32, false, std::move(grey))));

  qr::QrMatrix m = Print("https://a.b/c", 2, ErrorCorrectionLevel::Q, 1);
  // The one-channel format is refused through the task, so frames are pumped before the fault is
  // checked.
  auto r8 = decoder.DecodeQRCode(MatrixTexture(m, 4, 4, TextureFormat::R8));
  ASSERT_TRUE(PumpUntilDone(r8));
  EXPECT_TRUE(r8.IsFaulted());
  EXPECT_THROW(r8.GetResult(), std::invalid_argument);

  auto unreadable = MatrixTexture(m, 4, 4, TextureFormat::RGBA32);
  // The second argument gives up the readable copy of the pixels, so the decoder cannot fetch them
  // when it is called.
  unreadable->Apply(false, true);
  auto failed = decoder.DecodeQRCode(unreadable);
  EXPECT_TRUE(failed.IsFaulted()) << "fails on the main thread at once";
  EXPECT_THROW(failed.GetResult(), std::runtime_error);
}

TEST_F(QRCodeDecoderTest, ContentsCompareByValueOverAllSixFields) {
  QRCodeContents base{
      "https://a.b/c", 2, ErrorCorrectionLevel::M, 3, false, {SegmentMode::Byte, SegmentMode::Terminator}};
  QRCodeContents same = base;
  EXPECT_EQ(base, same);
  EXPECT_EQ(base.GetHashCode(), same.GetHashCode());
  // One copy for each field, and each copy differs from base in that field alone, so a field left
  // out of the comparison makes one check fail.
  std::vector<QRCodeContents> others(6, base);
  others[0].text = "https://a.b/d";
  others[1].qrCodeVerstion = 3;
  others[2].errorCorrectionLevel = ErrorCorrectionLevel::H;
  others[3].maskPattern = 4;
  others[4].isMirrored = true;
  others[5].modeNameList = {SegmentMode::ECI, SegmentMode::Byte, SegmentMode::Terminator};
  std::unordered_set<QRCodeContents> set{base};
  for (const QRCodeContents& o : others) {
    EXPECT_NE(base, o);
    // Holds even if two hashes collide, because the set settles a match by equality.
    EXPECT_FALSE(set.count(o));
  }
  EXPECT_TRUE(set.count(same));

  // Two sightings of one print are equal.
  qr::QrMatrix m = Print("https://a.b/c", 2, ErrorCorrectionLevel::M, 3);
  // The two textures differ in scale, margin and format. None of that belongs to the contents,
  // whereas the points would differ.
  auto first = Decode(MatrixTexture(m, 4, 4, TextureFormat::RGBA32));
  auto second = Decode(MatrixTexture(m, 5, 6, TextureFormat::RGB24));
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)[0].qrCodeContents, (*second)[0].qrCodeContents);
  // Print was given the same version, level and mask as base, so the decoded contents must also
  // match the values written by hand.
  EXPECT_EQ((*first)[0].qrCodeContents, base);
}

// A print on the floor of a simulated room, through the AR camera and the camera image container.
TEST_F(QRCodeDecoderTest, CodeInTheSimulatedCameraPictureIsDecoded) {
  Screen::Reset();
  auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
    "surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 0], "colour": "#806040"}],
    "prints": [{"name": "code", "kind": "qr", "surface": "floor", "position": [0, 0], "rotation": 20, "width": 0.25,
                "text": "https://example.test/sim.glb", "margin": 4}],
    "device": {"screen": {"width": 480, "height": 640}, "orientation": [{"time": 0, "orientation": "Portrait"}],
               "camera": {"imageSize": [640, 480], "horizontalFov": 60}},
    "camera": {"waypoints": [{"time": 0, "position": [0.05, 0.6, -0.1], "rotation": [80, 0, 0]}]}
  })"));
  device->SetCameraImageSource(std::make_unique<sim::SoftwareCameraImageSource>());
  ARPlatform::Start(device);
  GameObject* go = GameObject::Create("AR camera");
  go->AddComponent<ARSession>();
  go->AddComponent<ARCameraManager>();
  auto* container = go->AddComponent<ARCameraImageContainer>();
  // Frames have to run before a picture can be taken from the container; the null check below
  // stops the test if there is none.
  PlayerLoop::Step(2);

  auto texture = container->GetCameraImage(TextureFormat::RGB24);
  ASSERT_NE(texture, nullptr);
  auto result = Decode(texture);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 1u);
  const QRCodeContents& c = (*result)[0].qrCodeContents;
  EXPECT_EQ(c.text, "https://example.test/sim.glb");
  EXPECT_FALSE(c.isMirrored) << "a print seen from the front";
  EXPECT_EQ(c.modeNameList, (std::vector{SegmentMode::Byte, SegmentMode::Terminator}));
  // The three finder centres form a right angle at the top-left one.
  const auto& p = (*result)[0].positions;
  // a runs from the top-left finder to the bottom-left one and b from the top-left to the
  // top-right one.
  Vector2 a(p[0].x - p[1].x, p[0].y - p[1].y), b(p[2].x - p[1].x, p[2].y - p[1].y);
  // The dot product over the lengths is the cosine of the angle, 0 at 90 degrees. The tolerance of
  // 0.1 allows about 6 degrees either way for the tilted camera.
  EXPECT_NEAR((a.x * b.x + a.y * b.y) / (a.magnitude() * b.magnitude()), 0.0f, 0.1f);
}
