/*
 * Draws QR symbols with QRCodeEncoder and checks the textures module by module. The main path is a
 * round trip: a print is painted into a texture, decoded, drawn again from the decoded values and
 * compared with the print. Where the text alone does not settle the symbol, Stored hands the
 * decoded bytes, mode and ECI on to the encoder. Prints come from QrWriter and from qrcodegen, so
 * the encoder is also held against symbols made by other code.
 */
#include <gtest/gtest.h>

#include <qrcodegen/qrcodegen.hpp>

#include "engine/ar/XRCpuImage.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/core/PlayerLoop.h"
#include "engine/qr/QrWriter.h"
#include "src/markers/QRCodeDecoder.h"
#include "src/markers/QRCodeEncoder.h"
#include "tests/src/markers/MarkersTestSupport.h"

using namespace quillora;

using namespace engine;
using engine::qr::ErrorCorrectionLevel;
using markerstest::MatrixTexture;
using markerstest::PumpUntilDone;

namespace {

class QRCodeEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerLoop::Reset(); }
  void TearDown() override { PlayerLoop::Reset(); }

  // GetResult rethrows a failed task, so this suits calls that should succeed; the failure test
  // calls the encoder directly. Leaving out stored makes the encoder work from the text alone.
  std::shared_ptr<Texture2D> Encode(const std::string& text, int version, std::optional<ErrorCorrectionLevel> level,
                                    int mask, int scale,
                                    std::optional<QRCodeEncoder::StoredData> stored = std::nullopt) {
    auto task = encoder.CreateQRCodeImageTexture(text, version, level, mask, scale, std::move(stored));
    EXPECT_TRUE(PumpUntilDone(task));
    return task.GetResult();
  }

  // Keeps its last texture in resultTexture. gtest builds a new fixture for each test, so the
  // member starts out fresh.
  QRCodeEncoder encoder;
  QRCodeDecoder decoder;
};

// Texture pixel (x, row) of an RGBA32 texture, dark or not.
bool DarkAt(const Texture2D& t, int x, int row) {
  return std::as_const(t).GetRawTextureData()[static_cast<size_t>((row * t.width() + x) * 4)] == 0;
}

// The print's module (mx, my), row 0 its top, against the re-encoded texture at one pixel a module.
void ExpectSameModules(const qr::QrMatrix& print, const Texture2D& t) {
  ASSERT_EQ(t.width(), print.size);
  for (int my = 0; my < print.size; ++my)
    for (int mx = 0; mx < print.size; ++mx)
      ASSERT_EQ(DarkAt(t, mx, print.size - 1 - my), print.at(mx, my)) << "module " << mx << "," << my;
}

// What the tracker keeps of a decoded symbol for its redraw.
QRCodeEncoder::StoredData Stored(const QRCodeResult& r) {
  QRCodeEncoder::StoredData d;
  for (qr::SegmentMode m : r.qrCodeContents.modeNameList)
    if (m != qr::SegmentMode::ECI && m != qr::SegmentMode::Terminator) d.mode = m;
  d.bytes = r.bytes;
  d.eci = r.eci;
  return d;
}

// Both sides count y from the top, so modules are copied without a flip.
qr::QrMatrix FromQrcodegen(const qrcodegen::QrCode& code) {
  qr::QrMatrix m(code.getSize());
  for (int y = 0; y < m.size; ++y)
    for (int x = 0; x < m.size; ++x) m.set(x, y, code.getModule(x, y));
  return m;
}

}  // namespace

TEST_F(QRCodeEncoderTest, TextureIsTheSymbolUprightTenPixelsAModuleWithoutQuietZone) {
  auto t = Encode("https://a.b/c", 1, ErrorCorrectionLevel::M, 2, 10);
  ASSERT_TRUE(t && t->valid());
  // Version 1 has 21 modules a side, and 21 * 10 = 210 leaves no pixels for a margin.
  EXPECT_EQ(t->width(), 210);
  EXPECT_EQ(t->height(), 210);
  EXPECT_EQ(t->format(), TextureFormat::RGBA32);
  EXPECT_EQ(t->mipmapCount(), 1);
  EXPECT_EQ(encoder.resultTexture, t);
  EXPECT_TRUE(DarkAt(*t, 0, 0)) << "bottom-left pixel: the bottom-left finder's outer ring";
  // Row 0 is the bottom, so rows 200 to 209 are the symbol's top row of modules.
  for (int y = 200; y < 210; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_TRUE(DarkAt(*t, x, y)) << "top-left block";
  // This block is module (1, 1) from the top-left corner.
  for (int y = 190; y < 200; ++y)
    for (int x = 10; x < 20; ++x) ASSERT_FALSE(DarkAt(*t, x, y)) << "the finder's inner light ring";
  EXPECT_EQ(std::as_const(*t).GetRawTextureData()[3], 255);

  auto again = Encode("https://a.b/c", 1, ErrorCorrectionLevel::M, 2, 10);
  // Equal arguments still give a new texture, with the same pixels, so changing one result does
  // not touch the other.
  EXPECT_NE(again, t);
  EXPECT_TRUE(std::ranges::equal(std::as_const(*again).GetRawTextureData(), std::as_const(*t).GetRawTextureData()));

  auto big = Encode("x", 40, ErrorCorrectionLevel::L, 0, 10);
  // Version 40 is the largest, with 177 modules a side.
  EXPECT_EQ(big->width(), 1770);
}

// Decoded from a print, drawn again: the same modules, bit for bit, for prints from our writer and from
// qrcodegen's own text encoder (single segment, its own mode choice).
TEST_F(QRCodeEncoderTest, ReEncodingADecodedPrintReproducesItsModules) {
  std::vector<qr::QrMatrix> prints;
  auto withOptions = [](const std::string& text, int v, ErrorCorrectionLevel l, int mask) {
    qr::QrEncodeOptions o;
    o.version = v;
    o.level = l;
    o.mask = mask;
    return qr::QrWriter::Encode(text, o);
  };
  // The three texts suit different modes: lower case needs bytes, digits fit numeric mode, and the
  // upper-case address fits the alphanumeric set. No mode is passed to the redraw, so it has to
  // arrive at the same one from the text.
  prints.push_back(withOptions("https://example.test/models/dog.glb", 4, ErrorCorrectionLevel::Q, 6));
  prints.push_back(withOptions("31415926535897932384", 2, ErrorCorrectionLevel::H, 1));
  prints.push_back(withOptions("HTTPS://EXAMPLE.TEST/UPPER.GLB", 3, ErrorCorrectionLevel::L, 7));
  // qrcodegen picks version and mask itself and may raise the level when the version has room, so
  // the redraw takes all three from the decoded contents instead of assuming them.
  prints.push_back(
      FromQrcodegen(qrcodegen::QrCode::encodeText("https://example.test/auto.glb", qrcodegen::QrCode::Ecc::MEDIUM)));
  prints.push_back(FromQrcodegen(qrcodegen::QrCode::encodeText(
      "https://example.test/a/longer/path/that/needs/version/seven/or/more.glb", qrcodegen::QrCode::Ecc::LOW)));
  for (const qr::QrMatrix& print : prints) {
    auto decoded = decoder.DecodeQRCode(MatrixTexture(print, 4, 4, TextureFormat::RGB24));
    ASSERT_TRUE(PumpUntilDone(decoded));
    auto results = decoded.GetResult();
    ASSERT_TRUE(results);
    const QRCodeContents& c = (*results)[0].qrCodeContents;
    // Drawn at one pixel a module, as ExpectSameModules requires.
    auto t = Encode(c.text, c.qrCodeVerstion, c.errorCorrectionLevel, c.maskPattern, 1);
    SCOPED_TRACE(c.text);
    ExpectSameModules(print, *t);
  }
}

// Non-ASCII texts: the redraw writes the bytes the print stores, UTF-8 as UTF-8 and Latin-1 as Latin-1, and keeps
// an ECI designator, so the redrawn symbol equals the print.
TEST_F(QRCodeEncoderTest, NonAsciiPrintsAreRedrawnWithTheirOwnBytes) {
  const std::string utf8 = "https://models.test/caf\xC3\xA9/\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.glb";
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  std::vector<qr::QrMatrix> prints;
  // qrcodegen stores this text as UTF-8 bytes and adds no ECI designator, so the redraw must not
  // add one either.
  prints.push_back(FromQrcodegen(qrcodegen::QrCode::encodeText(utf8.c_str(), qrcodegen::QrCode::Ecc::MEDIUM)));
  prints.push_back(FromQrcodegen(
      qrcodegen::QrCode::encodeText("https://models.test/caf\xC3\xA9.glb", qrcodegen::QrCode::Ecc::QUARTILE)));
  qr::QrEncodeOptions eci;
  eci.eci = 26;  // UTF-8
  // Mode and bytes are given outright, so the print's data does not depend on how the writer would
  // convert the text.
  eci.mode = qr::SegmentMode::Byte;
  eci.bytes = bytes(utf8);
  prints.push_back(qr::QrWriter::Encode(utf8, eci));
  qr::QrEncodeOptions latin1;
  latin1.mode = qr::SegmentMode::Byte;
  // Five bytes here, while the same word takes six in UTF-8: equal text, different symbol. This is
  // why the redraw needs the stored bytes.
  latin1.bytes = std::vector<uint8_t>{'n', 'a', 0xEF, 'v', 'e'};  // "naïve" in ISO-8859-1
  prints.push_back(qr::QrWriter::Encode("na\xC3\xAFve", latin1));
  for (size_t i = 0; i < prints.size(); ++i) {
    SCOPED_TRACE(i);
    auto decoded = decoder.DecodeQRCode(MatrixTexture(prints[i], 4, 4, TextureFormat::RGB24));
    ASSERT_TRUE(PumpUntilDone(decoded));
    auto results = decoded.GetResult();
    ASSERT_TRUE(results);
    const QRCodeResult& r = (*results)[0];
    const QRCodeContents& c = r.qrCodeContents;
    // The print at index 2 is the one made with a designator; the others must report none.
    EXPECT_EQ(r.eci, i == 2 ? std::optional<uint32_t>(26) : std::nullopt);
    auto t = Encode(c.text, c.qrCodeVerstion, c.errorCorrectionLevel, c.maskPattern, 1, Stored(r));
    ExpectSameModules(prints[i], *t);
  }
}

// The same for a print in a simulated world, read from the simulated phone's camera picture as the app reads it.
TEST_F(QRCodeEncoderTest, NonAsciiPrintInASimulatedWorldIsRedrawnAsPrinted) {
  // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
  // and the "b" and "e" of "ber" are hex digits.
  const std::string text =
      "https://models.test/\xC3\xBC"
      "ber-caf\xC3\xA9.glb";
  // The raw string is closed and reopened around text, which puts its UTF-8 bytes into the JSON
  // unescaped.
  sim::ARSimulator device(sim::ParseWorld(R"({
    "surfaces": [{"name": "table", "size": [1.2, 0.8], "position": [0, 0.7, 0.5], "colour": "#8a7355"}],
    "prints": [{"name": "code", "kind": "qr", "surface": "table", "position": [0, 0], "width": 0.12,
                "text": ")" + text + R"("}],
    "device": {"camera": {"imageSize": [1280, 960], "horizontalFov": 60}},
    "camera": {"waypoints": [{"time": 0, "position": [0, 1.05, 0.35], "rotation": [75, 0, 0]}]}})"));
  device.SetCameraImageSource(std::make_unique<sim::SoftwareCameraImageSource>());
  // One step of a thirtieth of a second gives the device a frame to hand out.
  device.Update(1.0f / 30.0f);
  auto frame = device.AcquireFrame();
  ASSERT_TRUE(frame);
  // The camera-image container's texture: RGB24, rows bottom first.
  XRCpuImage image(frame, frame->rgba, frame->width, frame->height, frame->width * 4, XRCpuImage::Format::RGBA32, 0);
  auto texture = Texture2D::Create(frame->width, frame->height, TextureFormat::RGB24, false);
  // MirrorX mirrors about the x axis: it reverses the order of the rows and leaves the columns
  // alone. The pixels are written straight into the texture's own buffer.
  image.Convert(XRCpuImage::ConversionParams(image, TextureFormat::RGB24, XRCpuImage::Transformation::MirrorX),
                texture->GetRawTextureData());

  auto decoded = decoder.DecodeQRCode(texture);
  ASSERT_TRUE(PumpUntilDone(decoded));
  auto results = decoded.GetResult();
  ASSERT_TRUE(results && results->size() == 1);
  const QRCodeResult& r = (*results)[0];
  EXPECT_EQ(r.qrCodeContents.text, text);
  // The decoder must hand back the stored bytes themselves, not just text that reads the same.
  EXPECT_EQ(r.bytes, std::vector<uint8_t>(text.begin(), text.end()));
  const QRCodeContents& c = r.qrCodeContents;
  auto t = Encode(c.text, c.qrCodeVerstion, c.errorCorrectionLevel, c.maskPattern, 1, Stored(r));
  // The world draws its prints with qrcodegen's text encoder at level M.
  ExpectSameModules(FromQrcodegen(qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM)), *t);
  // Without the stored bytes the text would be written in ISO-8859-1, and the symbol would differ.
  auto latin = Encode(c.text, c.qrCodeVerstion, c.errorCorrectionLevel, c.maskPattern, 1);
  // Version, level and mask are the same in both redraws, so the difference comes from the encoded
  // data.
  EXPECT_FALSE(std::ranges::equal(std::as_const(*latin).GetRawTextureData(), std::as_const(*t).GetRawTextureData()));
}

TEST_F(QRCodeEncoderTest, UnsetParametersLeaveTheChoiceToTheWriter) {
  // Version 0, no level and mask -1 each mean that the writer decides.
  auto t = Encode("https://example.test/free.glb", 0, std::nullopt, -1, 1);
  // States what the free choice has to amount to: level LOW, the smallest of versions 1 to 40 that
  // fits, and an automatic mask. The final false keeps qrcodegen from raising the level, which
  // would change the symbol.
  qrcodegen::QrCode expected = qrcodegen::QrCode::encodeSegments(
      {qrcodegen::QrSegment::makeBytes(qr::QrWriter::ByteModeBytes("https://example.test/free.glb"))},
      qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false);
  ExpectSameModules(FromQrcodegen(expected), *t);
}

TEST_F(QRCodeEncoderTest, TextThatDoesNotFitAnEmptyTextAndAZeroScaleFail) {
  // At level H a version 1 symbol holds 7 bytes, far fewer than 200. The error appears once the
  // task has been pumped, not from the call.
  auto tooLong = encoder.CreateQRCodeImageTexture(std::string(200, 'a'), 1, ErrorCorrectionLevel::H, 0, 10);
  ASSERT_TRUE(PumpUntilDone(tooLong));
  EXPECT_THROW(tooLong.GetResult(), qr::QrEncodeError);
  auto empty = encoder.CreateQRCodeImageTexture("", 1, ErrorCorrectionLevel::L, 0, 10);
  ASSERT_TRUE(PumpUntilDone(empty));
  EXPECT_THROW(empty.GetResult(), qr::QrEncodeError);
  auto zero = encoder.CreateQRCodeImageTexture("a", 1, ErrorCorrectionLevel::L, 0, 0);
  // No pumping here: a scale of 0 has already failed the task when the call returns.
  ASSERT_TRUE(zero.IsFaulted());
  EXPECT_THROW(zero.GetResult(), std::invalid_argument);
  // None of the three failures leaves a texture behind.
  EXPECT_EQ(encoder.resultTexture, nullptr);
}
