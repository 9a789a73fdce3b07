/*
 * Parses, prints, orders and hashes version values. A string is split by one regular expression,
 * and its digit runs are converted with a range check, so bad shape and overflow end in the same
 * exception. Ordering goes field by field and stops at the first difference. It returns 0 exactly
 * when Equals is true, which keeps the comparison operators consistent with each other in sorted
 * containers.
 */
#include "src/common/AppVersion.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <system_error>
#include <utility>

#include <re2/re2.h>

namespace quillora {

namespace {

// RE2's \d is ASCII only, and FullMatch anchors at both ends (no trailing newline slips through).
const RE2& VersionPattern() {
  static const RE2 pattern(R"((?P<major>\d+)\.(?P<minor>\d+)\.(?P<rev>\d+)((?P<ext>[a-zA-Z]+)(?P<extRev>\d*))?)");
  return pattern;
}

// from_chars reports overflow through ec instead of throwing, and ignores the locale. Leading
// zeros are dropped, so "1.02.3" prints back as "1.2.3".
int ParseNumber(std::string_view digits) {
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) throw VersionFormatException();
  return value;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

int Sign(int v) { return (v > 0) - (v < 0); }

// Mixes in shifted copies of the running seed, so the order in which fields are added affects the
// result.
void HashCombine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

AppVersion::AppVersion(std::string_view versionString) {
  re2::StringPiece input(versionString.data(), versionString.size());
  re2::StringPiece major, minor, rev, extGroup, ext, extRev;
  if (!RE2::FullMatch(input, VersionPattern(), &major, &minor, &rev, &extGroup, &ext, &extRev)) {
    throw VersionFormatException();
  }
  majorVersion_ = ParseNumber({major.data(), major.size()});
  minerVersion_ = ParseNumber({minor.data(), minor.size()});
  revision_ = ParseNumber({rev.data(), rev.size()});
  // RE2 gives a null piece for a group that took no part in the match, which tells a missing
  // extension apart. For "1.2.3b" extRev did take part but is empty, so the extension revision
  // stays unset rather than 0.
  if (ext.data() != nullptr) {
    extension_ = std::string(ext.data(), ext.size());
    if (!extRev.empty()) extensionRevision_ = ParseNumber({extRev.data(), extRev.size()});
  }
}

AppVersion::AppVersion(int majorVersion, int minerVersion, int revision, std::optional<std::string> extension,
                       std::optional<int> extensionRevision)
    : majorVersion_(majorVersion),
      minerVersion_(minerVersion),
      revision_(revision),
      extension_(std::move(extension)),
      extensionRevision_(extensionRevision) {
  if (!extension_ && extensionRevision_) throw VersionFormatException();
}

std::string AppVersion::ToString() const {
  std::string s = std::to_string(majorVersion_) + '.' + std::to_string(minerVersion_) + '.' + std::to_string(revision_);
  if (extension_) s += *extension_;
  if (extensionRevision_) s += std::to_string(*extensionRevision_);
  return s;
}

// The first pass ignores case and the length check follows, so "RC" sorts before "rcx". Case
// matters only once both agree: "rc" then sorts before "RC".
int AppVersion::CompareExtensions(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char la = LowerAscii(a[i]), lb = LowerAscii(b[i]);
    if (la != lb) return la < lb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    // Here the characters differ only in case, so looking at a[i] alone settles which one is upper
    // case.
    if (a[i] != b[i]) return IsUpperAscii(a[i]) ? 1 : -1;
  }
  return 0;
}

// Numbers compare as integers, not text, giving 2.3.0 < 2.3.0b < 2.3.0b2 < 2.3.0b12.
int AppVersion::CompareTo(const AppVersion& other) const {
  if (majorVersion_ != other.majorVersion_) return majorVersion_ < other.majorVersion_ ? -1 : 1;
  if (minerVersion_ != other.minerVersion_) return minerVersion_ < other.minerVersion_ ? -1 : 1;
  if (revision_ != other.revision_) return revision_ < other.revision_ ? -1 : 1;

  // Without an extension the extension revisions are not looked at.
  if (!extension_) return other.extension_ ? -1 : 0;
  if (!other.extension_) return 1;
  if (int c = Sign(CompareExtensions(*extension_, *other.extension_)); c != 0) return c;

  if (!extensionRevision_) return other.extensionRevision_ ? -1 : 0;
  if (!other.extensionRevision_) return 1;
  if (*extensionRevision_ != *other.extensionRevision_) return *extensionRevision_ < *other.extensionRevision_ ? -1 : 1;
  return 0;
}

// Extensions must match in case too, as in CompareTo: 1.0.0b and 1.0.0B are different versions.
bool AppVersion::Equals(const AppVersion& other) const {
  return majorVersion_ == other.majorVersion_ && minerVersion_ == other.minerVersion_ && revision_ == other.revision_ &&
         extension_ == other.extension_ && extensionRevision_ == other.extensionRevision_;
}

// Uses the same five fields as Equals, so equal versions hash alike; keep the two in step when
// adding a field.
std::size_t AppVersion::GetHashCode() const {
  std::size_t seed = 0;
  HashCombine(seed, std::hash<int>{}(majorVersion_));
  HashCombine(seed, std::hash<int>{}(minerVersion_));
  HashCombine(seed, std::hash<int>{}(revision_));
  HashCombine(seed, extension_ ? std::hash<std::string>{}(*extension_) : 0);
  // A missing extension revision hashes like 0, so 1.0.0b and 1.0.0b0 collide; Equals still
  // separates them.
  HashCombine(seed, std::hash<int>{}(extensionRevision_.value_or(0)));
  return seed;
}

}  // namespace quillora
