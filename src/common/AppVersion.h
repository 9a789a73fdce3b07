#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillora {

// Thrown for a version string that does not have the form major.minor.revision[letters[number]],
// and for parts with an extension revision but no extension.
class VersionFormatException : public std::invalid_argument {
 public:
  VersionFormatException() : std::invalid_argument("Version format is wrong.") {}
};

// A release version such as "1.2.3", "2.2.2b" or "2.3.0rc12".
// Order: the three numbers, then no extension before any extension, then the extensions by the
// collation below, then no extension revision before any, then the extension revisions.
// Extensions are compared with a fixed collation, independent of the machine's locale:
// ASCII letters case-insensitively first; on a tie, the first position whose case differs
// decides, lower case before upper case ("a" < "A" < "b").
class AppVersion {
 public:
  // 0.0.0, as a value type's default.
  AppVersion() = default;
  // Parses; throws VersionFormatException (also for a number that does not fit in an int).
  explicit AppVersion(std::string_view versionString);
  // Throws VersionFormatException when extensionRevision has a value but extension has none.
  AppVersion(int majorVersion, int minerVersion, int revision, std::optional<std::string> extension = std::nullopt,
             std::optional<int> extensionRevision = std::nullopt);

  int majorVersion() const { return majorVersion_; }
  int minerVersion() const { return minerVersion_; }
  int revision() const { return revision_; }
  const std::optional<std::string>& extension() const { return extension_; }
  std::optional<int> extensionRevision() const { return extensionRevision_; }

  std::string ToString() const;
  // Negative, zero or positive as this version sorts before, with or after `other`.
  int CompareTo(const AppVersion& other) const;
  bool Equals(const AppVersion& other) const;
  std::size_t GetHashCode() const;

  friend bool operator==(const AppVersion& a, const AppVersion& b) { return a.Equals(b); }
  friend bool operator!=(const AppVersion& a, const AppVersion& b) { return !a.Equals(b); }
  friend bool operator<(const AppVersion& a, const AppVersion& b) { return a.CompareTo(b) < 0; }
  friend bool operator>(const AppVersion& a, const AppVersion& b) { return a.CompareTo(b) > 0; }
  friend bool operator<=(const AppVersion& a, const AppVersion& b) { return a.CompareTo(b) <= 0; }
  friend bool operator>=(const AppVersion& a, const AppVersion& b) { return a.CompareTo(b) >= 0; }

  // The extension collation described above, as a negative, zero or positive result.
  static int CompareExtensions(std::string_view a, std::string_view b);

 private:
  int majorVersion_ = 0;
  int minerVersion_ = 0;
  int revision_ = 0;
  std::optional<std::string> extension_;
  std::optional<int> extensionRevision_;
};

}  // namespace quillora

template <>
struct std::hash<quillora::AppVersion> {
  std::size_t operator()(const quillora::AppVersion& v) const noexcept { return v.GetHashCode(); }
};
