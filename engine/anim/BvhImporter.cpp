/*
 * Reads BVH text into a BvhMotion and samples poses from it. ParseBvh pulls words from a Lexer in
 * one forward pass, the joint tree first and the frame values after it, and the first mismatch
 * throws a BvhError carrying the line of the word concerned. Joints claim consecutive runs of
 * channels in file order, so a frame is one flat row of floats in which LocalPose finds a joint's
 * values through firstChannel. Sample blends two such poses.
 */
#include "engine/anim/BvhImporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

// The joint limit counts End Sites as well. The frame limit keeps the count within an int, which
// frameCount needs.
constexpr int kMaxJoints = 4096;
constexpr int kMaxChannelsPerJoint = 6;
constexpr long kMaxFrames = 10'000'000;

// The text is a view into the parsed source, so a token must not outlive it. Joint names are
// copied into strings for that reason.
struct Token {
  std::string_view text;
  int line = 0;
};

// Only whitespace separates words, so a brace must stand alone: "Hips{" is read as a single word.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // Next word; an empty token at the end (its line the last one).
  Token Next() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') ++line_;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
        ++pos_;
      else
        break;
    }
    size_t start = pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') break;
      ++pos_;
    }
    // The end of the file is reported on the last line that held anything.
    if (start == pos_) return {{}, last_};
    last_ = line_;
    return {s_.substr(start, pos_ - start), line_};
  }
  // Reading from a copy leaves this lexer's position and line counts unmoved.
  Token Peek() {
    Lexer copy = *this;
    return copy.Next();
  }
  int line() const { return line_; }

 private:
  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
  int last_ = 1;
};

// At most 40 characters of the word are quoted, which bounds the message when the input is one
// huge word.
[[noreturn]] void Fail(const Token& t, const std::string& what) {
  throw BvhError(t.line, what + (t.text.empty() ? std::string(", found the end of the file")
                                                : ", found \"" + std::string(t.text.substr(0, 40)) + "\""));
}

void Expect(Lexer& lx, std::string_view word) {
  Token t = lx.Next();
  if (t.text != word) Fail(t, "expected " + std::string(word));
}

// The word is copied because strtof needs a terminated string. It must be used up entirely, so
// "1.5x" fails, and "nan" or an overflowing "1e99" fails the finiteness test.
float Number(Lexer& lx, const char* what) {
  Token t = lx.Next();
  std::string s(t.text);
  char* end = nullptr;
  float v = s.empty() ? 0.0f : std::strtof(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) Fail(t, std::string("expected ") + what);
  return v;
}

// Accepts plain non-negative whole numbers: "30.0" fails because parsing stops at the point, and
// "-1" parses but is refused by the sign test.
long Integer(Lexer& lx, const char* what) {
  Token t = lx.Next();
  long v = 0;
  auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
  if (t.text.empty() || r.ec != std::errc() || r.ptr != t.text.data() + t.text.size() || v < 0)
    Fail(t, std::string("expected ") + what);
  return v;
}

// Matching is case-sensitive, and c is left untouched when nothing matches.
bool ChannelOf(std::string_view s, BvhChannel& c) {
  static constexpr std::pair<std::string_view, BvhChannel> kNames[] = {
      {"Xposition", BvhChannel::Xposition}, {"Yposition", BvhChannel::Yposition}, {"Zposition", BvhChannel::Zposition},
      {"Xrotation", BvhChannel::Xrotation}, {"Yrotation", BvhChannel::Yrotation}, {"Zrotation", BvhChannel::Zrotation}};
  for (auto& [n, v] : kNames)
    if (n == s) {
      c = v;
      return true;
    }
  return false;
}

Vector3 Offset(Lexer& lx) {
  Expect(lx, "OFFSET");
  float x = Number(lx, "an OFFSET number");
  float y = Number(lx, "an OFFSET number");
  float z = Number(lx, "an OFFSET number");
  return {x, y, z};
}

}  // namespace

BvhError::BvhError(int line, const std::string& what)
    : std::runtime_error("BVH line " + std::to_string(line) + ": " + what), line_(line) {}

BvhMotion ParseBvh(std::string_view text) {
  Lexer lx(text);
  BvhMotion m;
  Expect(lx, "HIERARCHY");
  Token root = lx.Next();
  if (root.text != "ROOT") Fail(root, "expected ROOT");

  // Iterative descent: the stack holds the open joints, so deep nesting cannot overflow the call stack.
  std::vector<int> open;
  // Called once ROOT, JOINT or End has been consumed; reads up to the joint's last channel name
  // and leaves the joint open. A root with 6 channels followed by a child with 3 gives
  // firstChannel 0 and 6, and a channelCount of 9.
  auto beginJoint = [&](bool endSite) {
    Token name = lx.Next();
    BvhJoint j;
    j.parent = open.empty() ? -1 : open.back();
    j.endSite = endSite;
    if (endSite) {
      if (name.text != "Site") Fail(name, "expected Site after End");
      // End is only accepted while a joint is open, so the parent index is valid here.
      j.name = m.joints[static_cast<size_t>(j.parent)].name + "_End";
    } else {
      if (name.text.empty() || name.text == "{") Fail(name, "expected a joint name");
      j.name = std::string(name.text);
    }
    if (static_cast<int>(m.joints.size()) >= kMaxJoints) Fail(name, "too many joints");
    Expect(lx, "{");
    j.offset = Offset(lx);
    if (!endSite) {
      // The peeked token is kept so that an excessive count is reported at the CHANNELS word.
      Token ct = lx.Peek();
      if (ct.text != "CHANNELS") Fail(ct, "expected CHANNELS");
      lx.Next();
      long n = Integer(lx, "a channel count");
      if (n > kMaxChannelsPerJoint) Fail(ct, "expected at most 6 channels");
      for (long i = 0; i < n; ++i) {
        Token c = lx.Next();
        BvhChannel ch;
        if (!ChannelOf(c.text, ch)) Fail(c, "expected a channel name (Xposition ... Zrotation)");
        j.channels.push_back(ch);
      }
      j.firstChannel = m.channelCount;
      m.channelCount += static_cast<int>(n);
    }
    // Storing the joint before any child is read is what puts parents before children in the list.
    m.joints.push_back(std::move(j));
    open.push_back(static_cast<int>(m.joints.size()) - 1);
  };

  beginJoint(false);
  // Ends when the root's own brace closes. A second ROOT would then fail the check for MOTION.
  while (!open.empty()) {
    Token t = lx.Next();
    if (t.text == "}") {
      open.pop_back();
    } else if (t.text == "JOINT" || t.text == "End") {
      if (m.joints[static_cast<size_t>(open.back())].endSite) Fail(t, "an End Site has no children");
      beginJoint(t.text == "End");
    } else {
      Fail(t, "expected JOINT, End Site or }");
    }
  }

  Expect(lx, "MOTION");
  Expect(lx, "Frames:");
  Token ft = lx.Peek();
  long frames = Integer(lx, "a frame count");
  if (frames > kMaxFrames) Fail(ft, "too many frames");
  Expect(lx, "Frame");
  Expect(lx, "Time:");
  Token tt = lx.Peek();
  m.frameTime = Number(lx, "a frame time");
  if (m.frameTime <= 0.0f) Fail(tt, "expected a frame time above 0");
  m.frameCount = static_cast<int>(frames);
  // Grows as values arrive, so a huge declared count cannot allocate ahead of the data.
  const size_t total = static_cast<size_t>(frames) * static_cast<size_t>(m.channelCount);
  // Too few values run into the end of the text and fail in Number, so a returned motion holds
  // exactly frameCount rows.
  for (size_t i = 0; i < total; ++i) m.values.push_back(Number(lx, "a channel value"));
  Token rest = lx.Next();
  if (!rest.text.empty()) Fail(rest, "expected the end of the file after " + std::to_string(frames) + " frames");
  return m;
}

// Binary mode passes carriage returns through, and the lexer skips them as whitespace.
BvhMotion LoadBvhFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw BvhError(0, "cannot read " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ParseBvh(ss.str());
}

int BvhMotion::FindJoint(std::string_view name) const {
  for (size_t i = 0; i < joints.size(); ++i)
    if (joints[i].name == name) return static_cast<int>(i);
  return -1;
}

// An unknown joint gives a default pose, a motion without frames gives the bare offset, and a
// frame out of range is clamped to the nearest one.
BvhLocalPose BvhMotion::LocalPose(int joint, int frame) const {
  BvhLocalPose p;
  if (joint < 0 || joint >= static_cast<int>(joints.size())) return p;
  const BvhJoint& j = joints[static_cast<size_t>(joint)];
  p.position = j.offset;
  if (frameCount <= 0) return p;
  if (frame < 0) frame = 0;
  if (frame >= frameCount) frame = frameCount - 1;
  // With 9 channels per frame, frame 2 of a joint whose firstChannel is 6 starts at value 2 * 9 +
  // 6 = 24.
  const float* v = values.data() + static_cast<size_t>(frame) * channelCount + j.firstChannel;
  for (size_t i = 0; i < j.channels.size(); ++i) {
    float a = v[i];
    switch (j.channels[i]) {
      // A position channel adds to the offset, and an axis without a channel keeps its offset.
      case BvhChannel::Xposition: p.position.x = j.offset.x + a; break;
      case BvhChannel::Yposition: p.position.y = j.offset.y + a; break;
      case BvhChannel::Zposition: p.position.z = j.offset.z + a; break;
      // Multiplying on the right keeps file order: channels Z, X, Y give Rz * Rx * Ry, so the last
      // one listed acts first on a point.
      case BvhChannel::Xrotation: p.rotation = p.rotation * Quaternion::AngleAxis(a, Vector3(1, 0, 0)); break;
      case BvhChannel::Yrotation: p.rotation = p.rotation * Quaternion::AngleAxis(a, Vector3(0, 1, 0)); break;
      case BvhChannel::Zrotation: p.rotation = p.rotation * Quaternion::AngleAxis(a, Vector3(0, 0, 1)); break;
    }
  }
  return p;
}

BvhLocalPose BvhMotion::Sample(int joint, float t, bool loop) const {
  // With fewer than two frames there is nothing to blend, and a non-finite time could not be
  // turned into a frame index.
  if (frameCount <= 1 || !(frameTime > 0.0f) || !std::isfinite(t)) return LocalPose(joint, 0);
  const float span = static_cast<float>(frameCount - 1) * frameTime;
  float f;
  if (loop) {
    // The last frame joins back to the first over one frame time.
    const float period = static_cast<float>(frameCount) * frameTime;
    // fmod keeps the sign of t, so negative times are shifted up by a period. With 4 frames of 0.5
    // s, t = -0.25 becomes 1.75 and f = 3.5, halfway from frame 3 back to frame 0.
    float u = std::fmod(t, period);
    if (u < 0) u += period;
    f = u / frameTime;
  } else {
    f = std::clamp(t, 0.0f, span) / frameTime;
  }
  // Rounding can bring f up to frameCount itself; the clamps here and on w then land on the end of
  // the last interval instead of past the data.
  int a = std::min(static_cast<int>(std::floor(f)), frameCount - 1);
  int b = loop ? (a + 1) % frameCount : std::min(a + 1, frameCount - 1);
  float w = std::clamp(f - static_cast<float>(a), 0.0f, 1.0f);
  BvhLocalPose pa = LocalPose(joint, a), pb = LocalPose(joint, b);
  BvhLocalPose out;
  out.position = pa.position + (pb.position - pa.position) * w;
  out.rotation = Quaternion::Slerp(pa.rotation, pb.rotation, w);
  return out;
}

}  // namespace engine
