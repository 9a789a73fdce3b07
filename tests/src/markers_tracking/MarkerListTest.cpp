/*
 * Tests the marker list from its text up to registered image markers. The first tests hand strings
 * to the parser, which throws when the text as a whole is unusable but skips a bad element with a
 * warning and reads on. The file tests write a list and a picture into the Items folder before
 * building the scene, since the tracker reads them by its first frame, and then follow the events
 * collected in seen. The last test replaces the tracker's downloader and settles the download by
 * hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/Debug.h"
#include "engine/platform/Paths.h"
#include "engine/render/ImageCodec.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "src/markers/MarkerList.h"
#include "tests/src/markers_tracking/TrackingFixture.h"

using namespace quillora;

using namespace engine;
using namespace tracking_test;
namespace fs = std::filesystem;

namespace {

// Elements 0 to 6 are bad, each in its own way: zero width, no model, null marker, not an object,
// a width that is no number, a width of 1e39 that overflows a float (largest about 3.4e38), and an
// array where text belongs. Elements 7 and 8 are good despite spaces around the number, an unknown
// key and a numeric URI.
const char* kBadElementsThenGood = R"([
  {"modelURI": "https://example.test/zero.glb", "markerURI": "file:/p.png", "physicalWidthSize": 0},
  {"markerURI": "file:/p.png", "physicalWidthSize": 0.3},
  {"modelURI": "https://example.test/n.glb", "markerURI": null, "physicalWidthSize": 0.3},
  "not an object",
  {"modelURI": "https://example.test/w.glb", "markerURI": "file:/p.png", "physicalWidthSize": "wide"},
  {"modelURI": "https://example.test/big.glb", "markerURI": "file:/p.png", "physicalWidthSize": 1e39},
  {"modelURI": ["x"], "markerURI": "file:/p.png", "physicalWidthSize": 0.3},
  {"modelURI": "https://example.test/s.glb", "markerURI": "file:/p.png", "physicalWidthSize": " 0.25 ", "other": 1},
  {"modelURI": 12, "markerURI": "https://example.test/p.png", "physicalWidthSize": 2}
])";

}  // namespace

// Every bad element is refused with a warning naming it; the good ones after them are still read.
TEST(MarkerList, BadElementsAreRefusedWithALogLineAndTheRestAreRead) {
  LogCapture log;
  std::vector<MarkerListEntry> entries = MarkerList::Parse(kBadElementsThenGood);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].modelURI, "https://example.test/s.glb");
  EXPECT_FLOAT_EQ(entries[0].physicalWidthSize, 0.25f);
  EXPECT_EQ(entries[1].modelURI, "12") << "a scalar is read as its text";
  // Indices count from zero over the whole array, refused elements included, and each one is
  // reported exactly once.
  for (int i : {0, 1, 2, 3, 4, 5, 6})
    EXPECT_EQ(log.Count(LogLevel::Warning, "element " + std::to_string(i) + " skipped"), 1u) << i;
}

TEST(MarkerList, AFileThatIsNoArrayIsRefusedWhole) {
  // In turn: an object as root, an array that is never closed, empty text, and a bare string as
  // root.
  for (const char* text :
       {R"({"modelURI": "https://a", "markerURI": "file:/p.png", "physicalWidthSize": 1})", "[{", "", "\"text\""}) {
    EXPECT_THROW(MarkerList::Parse(text), std::runtime_error) << text;
  }
  EXPECT_THROW(MarkerList::Parse(std::string(MarkerList::kMaxFileBytes + 1, ' ')), std::runtime_error);
  // Caught by hand because the message matters too: it shows that the depth limit stopped the
  // parser, not some other error.
  try {
    MarkerList::Parse(std::string(200000, '[') + std::string(200000, ']'));
    ADD_FAILURE() << "deep nesting accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper than 64 levels"), std::string::npos) << e.what();
  }
}

TEST(MarkerList, EntriesPastTheCapAreIgnored) {
  std::string text = "[";
  // Five elements too many, with a comma before each but the first. The surplus is reported in one
  // line with its number, not element by element.
  for (size_t i = 0; i < MarkerList::kMaxEntries + 5; ++i)
    text +=
        std::string(i ? "," : "") + R"({"modelURI": "https://m", "markerURI": "https://p", "physicalWidthSize": 1})";
  text += "]";
  LogCapture log;
  EXPECT_EQ(MarkerList::Parse(text).size(), MarkerList::kMaxEntries);
  EXPECT_EQ(log.Count(LogLevel::Warning, "5 more elements ignored"), 1u);
}

TEST(MarkerList, ByteOrderMarksAndUriForms) {
  EXPECT_EQ(MarkerList::DecodeText("\xEF\xBB\xBF[1]"), "[1]");
  // The explicit length is needed because the text contains zero bytes, at which a plain C string
  // would end. After the little-endian mark, E9 00 is U+00E9, which becomes the two UTF-8 bytes C3
  // A9.
  EXPECT_EQ(MarkerList::DecodeText(std::string("\xFF\xFE[\0\xE9\0]\0", 8)), "[\xC3\xA9]");
  EXPECT_EQ(MarkerList::DecodeText(std::string("\xFE\xFF\0[\0]", 6)), "[]");
  // Exactly "file:/" is cut off and the rest is kept as it stands, so a second slash survives into
  // the result; with nothing left there is no value.
  EXPECT_EQ(MarkerList::FilePart("file:/pics/a.png"), std::optional<std::string>("pics/a.png"));
  EXPECT_EQ(MarkerList::FilePart("file://abs/a.png"), std::optional<std::string>("/abs/a.png"));
  EXPECT_EQ(MarkerList::FilePart("file:/"), std::nullopt);
  EXPECT_EQ(MarkerList::FilePart("File:/a.png"), std::nullopt) << "case-sensitive";
  EXPECT_TRUE(MarkerList::IsHttps("https://example.test/p.png"));
  EXPECT_FALSE(MarkerList::IsHttps("http://example.test/p.png"));
  EXPECT_FALSE(MarkerList::IsHttps("https://"));
}

namespace {

// The tracker reading the marker list from the private data folder, in an AR scene with nothing printed.
class MarkerListFileTest : public TrackerScene {
 protected:
  fs::path Items() {
    // Creates the folder when needed, so the writers below can be called in any order.
    fs::path items = fs::path(Paths::persistentDataPath()) / "Items";
    fs::create_directories(items);
    return items;
  }
  void TearDown() override {
    // Clears the list and the picture so that the next test's tracker does not find them.
    fs::remove_all(Items());
    TrackerScene::TearDown();
  }
  // A noisy picture the platform's library accepts.
  void WritePicture(const fs::path& path) {
    // The fixed seed makes the same picture on every run. Each pixel takes one random bit and
    // writes 230 or 20 to all three channels, which gives grey noise.
    std::mt19937 random(5);
    std::vector<uint8_t> pixels(64 * 64 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = pixels[i + 1] = pixels[i + 2] = (random() & 1) ? 230 : 20;
    std::vector<uint8_t> png = ImageCodec::EncodePNG(pixels.data(), 64, 64, 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  void WriteList(const std::string& text) { std::ofstream(Items() / "markers.json") << text; }
  static std::string Nothing() { return FloorWorld(""); }
};

}  // namespace

// A picture by file registers a marker at once; the library add follows three seconds later, then the
// tracked event. A bad element before it changes nothing for it.
TEST_F(MarkerListFileTest, APictureInTheItemsFolderIsRegisteredAndAddedAfterThreeSeconds) {
  // Both files must exist before Build and the first Frame, by which time the list has been read.
  WritePicture(Items() / "marker.png");
  WriteList(R"([{"modelURI": "https://example.test/m.glb", "markerURI": null, "physicalWidthSize": 0.3},
                {"modelURI": "https://example.test/m.glb", "markerURI": "file:/missing.png", "physicalWidthSize": 0.3},
                {"modelURI": "https://example.test/m.glb", "markerURI": "file:/dev/zero", "physicalWidthSize": 0.3},
                {"modelURI": "https://example.test/m.glb", "markerURI": "file:/marker.png", "physicalWidthSize": "0.25"}])");
  LogCapture log;
  Build(Nothing());
  Frame();
  // Just the two events of the one usable entry; the three refused ones raise none.
  ASSERT_EQ(seen.size(), 2u);
  const std::string id = seen[0].id;
  // The prefix has 12 characters, which leaves 36 for the part that tells markers apart.
  EXPECT_EQ(id.size(), 48u);
  EXPECT_EQ(id.rfind("ImageMarker:", 0), 0u);
  EXPECT_EQ(EventsOf(id), (std::vector<std::string>{"detected", "positioned"}));
  EXPECT_EQ(seen[0].info->ModelURI(), "https://example.test/m.glb");
  EXPECT_EQ(seen[1].info, seen[0].info);
  // Element 0 is refused for its null URI, while elements 1 and 2 are well-formed and are skipped
  // only when their picture is looked for.
  EXPECT_EQ(log.Count(LogLevel::Warning, "element 0 skipped"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "missing.png does not exist"), 1u);
  // Each unusable entry alone is skipped, named by the list file and the entry's element.
  const std::string list = (Items() / "markers.json").string();
  EXPECT_EQ(log.Count(LogLevel::Warning, "Marker list " + list + ": element 1 (\"file:/missing.png\") skipped"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Marker list " + list + ": element 2 (\"file:/dev/zero\") skipped"), 1u);

  auto runtime = std::dynamic_pointer_cast<MutableRuntimeReferenceImageLibrary>(manager->referenceLibrary());
  // The stops at 2.9 and 3.5 enclose the three-second wait: nothing may be added by the first, and
  // one image must be there by the second.
  RunUntil(2.9f);
  EXPECT_EQ(runtime->count(), 0) << "the add waits three seconds";
  RunUntil(3.5f);
  ASSERT_EQ(runtime->count(), 1);
  EXPECT_EQ((*runtime)[0].name(), id);
  EXPECT_FLOAT_EQ((*runtime)[0].size().x, 0.25f);
  EXPECT_EQ(EventsOf(id), (std::vector<std::string>{"detected", "positioned", "tracked"}));
}

TEST_F(MarkerListFileTest, AFileWhoseRootIsAnObjectRegistersNothingAndIsLogged) {
  WritePicture(Items() / "marker.png");
  WriteList(R"({"modelURI": "https://example.test/m.glb", "markerURI": "file:/marker.png", "physicalWidthSize": 0.3})");
  LogCapture log;
  Build(Nothing());
  Frame();
  EXPECT_TRUE(seen.empty());
  // A list that fails as a whole is logged once as an error, whereas single bad elements only give
  // warnings.
  EXPECT_EQ(log.Count(LogLevel::Error, "Failed to read the marker list"), 1u);
}

// Downloads: only https is tried; a failed request logs its error and registers nothing.
TEST_F(MarkerListFileTest, RegisterImageMarkerDownloadsOnlyHttpsAndReportsAFailedDownload) {
  Build(Nothing());
  std::vector<std::string> requested;
  // Lets the test decide when and how the download ends; the downloader below returns this task
  // and notes each URL it is asked for.
  TaskCompletionSource<std::shared_ptr<Texture2D>> response;
  tracker->markerImageDownloader = [&](std::string url) {
    requested.push_back(url);
    return response.Task();
  };
  LogCapture log;
  auto plain = tracker->RegisterImageMarker("https://example.test/m.glb", "http://example.test/p.png", 0.2f);
  // Plain http is turned down before the downloader is asked, so the task is finished on return,
  // with false and no log line.
  ASSERT_TRUE(plain.IsCompleted());
  EXPECT_FALSE(plain.GetResult());
  EXPECT_TRUE(requested.empty());
  EXPECT_EQ(log.Lines().size(), 0u);

  auto failing = tracker->RegisterImageMarker("https://example.test/m.glb", "https://example.test/p.png", 0.2f);
  // Failing the download finishes the registration at once, with no frame in between. The
  // exception turns into a warning and a false result and does not reach the caller.
  response.TrySetException(std::make_exception_ptr(std::runtime_error("HTTP/1.1 404 Not Found")));
  ASSERT_TRUE(failing.IsCompleted());
  EXPECT_FALSE(failing.GetResult());
  EXPECT_EQ(requested, (std::vector<std::string>{"https://example.test/p.png"}));
  EXPECT_EQ(log.Count(LogLevel::Warning, "Failed to download marker image: HTTP/1.1 404 Not Found"), 1u);
  EXPECT_TRUE(seen.empty());
}
