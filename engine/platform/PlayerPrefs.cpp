/*
 * Keeps settings in one process-wide map behind a mutex and stores them as a JSON file. Calls that
 * touch values go through Loaded, which takes the lock and reads the file on first use; setters
 * and deletes then change memory alone, and Save writes the whole map out. A damaged file is
 * renamed aside while any readable values stay in memory; one that cannot be read or renamed
 * blocks saving until the state is reset. Reload and UseFile do that reset, and the next access
 * loads again.
 */
#include "engine/platform/PlayerPrefs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/JsonReader.h"
#include "engine/platform/Paths.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace engine {
namespace {

using Value = std::variant<std::string, int, float>;

// Written by Serialize and demanded by Parse. A file with another number counts as corrupt and is
// moved aside, so raising this without teaching Parse the old number would drop existing settings.
constexpr int kFormat = 1;

struct Store {
  // Guards all the fields below. Functions ending in Locked expect the caller to hold it, and as
  // it is not recursive they must not call the public PlayerPrefs methods.
  std::mutex mutex;
  bool loaded = false;
  // Set when the file on disk could not be read or kept aside: saving then would destroy it.
  std::string saveBlockedReason;
  std::map<std::string, Value> values;
  std::string overridePath;
};

Store& S() {
  static Store store;
  return store;
}

std::string PathLocked(const Store& s) {
  if (!s.overridePath.empty()) return s.overridePath;
  return (fs::path(Paths::configPath()) / "prefs.json").string();
}

// Setters check with this because the JSON library's dump throws on malformed UTF-8, which would
// make every later Save fail over one bad string. Strings loaded from the file were already
// checked by the JSON parser.
bool ValidUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    size_t len;
    unsigned min;
    unsigned cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the string is refused here, which also keeps the loop below
    // inside the buffer.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. E2 82 AC starts with cp = 0x02, becomes 0x82, then
      // 0x20AC, which is above the three-byte minimum of 0x800.
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), surrogates (ED A0 80 gives 0xD800)
    // and anything past the last code point.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// JSON has no NaN or infinities; they are kept as these strings so that no float is lost.
json FloatToJson(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // Widening to double is exact, so casting back in FloatFromJson gives the same float.
  return static_cast<double>(f);
}

std::optional<float> FloatFromJson(const json& j) {
  if (j.is_number()) {
    double d = j.get<double>();
    // Converting a double outside float's range is undefined behavior, so 1e39 is refused before
    // the cast. Whole numbers such as 1 are accepted as floats.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
  }
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<float>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
  }
  return std::nullopt;
}

// One stored {type, value} record; empty with the reason when it cannot be read.
std::optional<Value> ReadValue(const json& entry, std::string& why) {
  if (!entry.is_object() || entry.size() != 2 || !entry.contains("type") || !entry.contains("value")) {
    why = "not a {type, value} record";
    return std::nullopt;
  }
  const json& type = entry["type"];
  const json& v = entry["value"];
  if (!type.is_string()) {
    why = "type is not a string";
    return std::nullopt;
  }
  const auto& t = type.get_ref<const std::string&>();
  if (t == "string") {
    if (v.is_string()) return v.get<std::string>();
    why = "not a string";
  } else if (t == "int") {
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // too, so this test must come first. Read as long long, 18446744073709551615 would turn into
    // -1 and pass the range check below.
    if (v.is_number_unsigned()) {
      if (v.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<int>::max()))
        return static_cast<int>(v.get<unsigned long long>());
      why = "int out of range";
    } else if (v.is_number_integer()) {
      const long long i = v.get<long long>();
      if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return static_cast<int>(i);
      why = "int out of range";
    } else {
      why = "not an int";
    }
  } else if (t == "float") {
    if (auto f = FloatFromJson(v)) return *f;
    why = "not a float";
  } else {
    why = "unknown type";
  }
  return std::nullopt;
}

// Reads the store out of the file's text; an empty optional and a reason when it is not a settings file. A value
// that cannot be read is left out and named in `skipped` (with why), so one bad value costs only itself.
std::optional<std::map<std::string, Value>> Parse(const std::string& text, std::string& reason,
                                                  std::vector<std::string>& skipped) {
  bool tooDeep = false;
  json doc = JsonReader::TryParse(text, &tooDeep);
  if (doc.is_discarded()) {
    reason = text.empty() ? "the file is empty" : tooDeep ? JsonReader::TooDeepMessage() : "not valid JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    reason = "the top level is not an object";
    return std::nullopt;
  }
  // Serialize writes just these two fields, so an extra one would vanish at the next save.
  // Refusing the file makes LoadLocked keep it aside whole.
  for (const auto& [name, _] : doc.items()) {
    if (name != "format" && name != "values") {
      reason = "unexpected field \"" + name + "\"";
      return std::nullopt;
    }
  }
  auto format = doc.find("format");
  if (format == doc.end() || !format->is_number_integer() || format->get<long long>() != kFormat) {
    reason = "missing or unsupported format";
    return std::nullopt;
  }
  auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) {
    reason = "missing values";
    return std::nullopt;
  }
  std::map<std::string, Value> out;
  for (auto it = values->begin(); it != values->end(); ++it) {
    std::string why;
    if (auto v = ReadValue(it.value(), why))
      out[it.key()] = std::move(*v);
    else
      skipped.push_back("\"" + it.key() + "\": " + why);
  }
  return out;
}

// The type tag restores what JSON alone would lose: a float NaN and the string "NaN" both have the
// value "NaN" and differ only in their tag.
std::string Serialize(const std::map<std::string, Value>& values) {
  json entries = json::object();
  for (const auto& [key, value] : values) {
    json entry;
    if (const auto* s = std::get_if<std::string>(&value)) {
      entry = {{"type", "string"}, {"value", *s}};
    } else if (const auto* i = std::get_if<int>(&value)) {
      entry = {{"type", "int"}, {"value", *i}};
    } else {
      entry = {{"type", "float"}, {"value", FloatToJson(std::get<float>(value))}};
    }
    entries[key] = std::move(entry);
  }
  json doc = {{"format", kFormat}, {"values", std::move(entries)}};
  return doc.dump(2) + "\n";
}

// Renames without ever replacing an existing file; false with errno set on failure.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EEXIST must reach the caller untouched, since MoveAside takes it as the sign to try the next
  // number. Only the two errors that mean the flag is unsupported lead to the fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Keeps a corrupt file as <path>.corrupt-<n> with the first free n.
std::optional<std::string> MoveAside(const std::string& path) {
  for (int n = 1; n < 100000; ++n) {
    std::string target = path + ".corrupt-" + std::to_string(n);
    if (RenameNoReplace(path, target)) return target;
    if (errno != EEXIST) return std::nullopt;
  }
  // Callers print errno when no name is returned, so it is set for the case of every number being
  // taken as well.
  errno = EEXIST;
  return std::nullopt;
}

enum class ReadResult { Ok, Missing, Failed };

// Missing is kept apart from Failed because a first run without a file is normal and may save,
// while an unreadable file must not be overwritten. The text is appended to out, so pass an empty
// string.
ReadResult ReadFile(const std::string& path, std::string& out, int& err) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return err == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  }
  struct stat st {};
  // open succeeds on a directory with O_RDONLY, so this case is caught here and reported as
  // EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    err = EISDIR;
    return ReadResult::Failed;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

void LoadLocked(Store& s) {
  // Set before reading, so a failed load is not retried and logged again on each access. Reload or
  // UseFile clears it for another try.
  s.loaded = true;
  s.values.clear();
  s.saveBlockedReason.clear();
  std::string path = PathLocked(s);
  // Saves killed between write and rename leave their temporaries; nothing reads them.
  const fs::path file(path);
  if (int n = AtomicFile::RemoveStaleTemporaries(file.parent_path().empty() ? "." : file.parent_path().string(),
                                                 file.filename().string()))
    Debug::Log(fmt::format("PlayerPrefs: removed {} unfinished save(s) of {}", n, path));
  std::string text;
  int err = 0;
  switch (ReadFile(path, text, err)) {
    case ReadResult::Missing: return;
    case ReadResult::Failed:
      s.saveBlockedReason = std::string("the settings file could not be read: ") + std::strerror(err);
      Debug::LogErrorFormat("PlayerPrefs: cannot read {}: {}; starting empty and not saving over it", path,
                            std::strerror(err));
      return;
    case ReadResult::Ok: break;
  }
  std::string reason;
  std::vector<std::string> skipped;
  auto parsed = Parse(text, reason, skipped);
  if (parsed && skipped.empty()) {
    s.values = std::move(*parsed);
    return;
  }
  if (parsed) {
    // The readable values stay; the file is kept aside whole so the unreadable ones are not lost at the next save.
    s.values = std::move(*parsed);
    std::string names;
    for (const auto& k : skipped) names += (names.empty() ? "" : ", ") + k;
    if (auto aside = MoveAside(path)) {
      Debug::LogWarningFormat("PlayerPrefs: {} is corrupt in {} of its values ({}); kept the other {} and a copy as {}",
                              path, skipped.size(), names, s.values.size(), *aside);
    } else {
      // The values read so far can still be used and changed in memory, but SaveLocked refuses
      // while this reason is set.
      s.saveBlockedReason = "the corrupt settings file could not be kept aside";
      Debug::LogErrorFormat(
          "PlayerPrefs: {} is corrupt in {} of its values ({}) and could not be moved aside: {}; "
          "not saving over it",
          path, skipped.size(), names, std::strerror(errno));
    }
    return;
  }
  if (auto aside = MoveAside(path)) {
    Debug::LogWarningFormat("PlayerPrefs: {} is corrupt ({}); kept it as {} and started empty", path, reason, *aside);
  } else {
    s.saveBlockedReason = "the corrupt settings file could not be kept aside";
    Debug::LogErrorFormat(
        "PlayerPrefs: {} is corrupt ({}) and could not be moved aside: {}; starting empty "
        "and not saving over it",
        path, reason, std::strerror(errno));
  }
}

// The lock belongs to the caller, so it is still held while the returned store is in use and is
// released when the caller's scope ends.
Store& Loaded(std::unique_lock<std::mutex>& lock) {
  Store& s = S();
  lock = std::unique_lock(s.mutex);
  if (!s.loaded) LoadLocked(s);
  return s;
}

// write may take fewer bytes than asked: if 60 of 100 go out, off becomes 60 and the next round
// sends the other 40. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

// Runs with the lock held through the disk syncs, so other threads' calls wait until it finishes.
bool SaveLocked(Store& s) {
  std::string path = PathLocked(s);
  if (!s.saveBlockedReason.empty()) {
    Debug::LogErrorFormat("PlayerPrefs: not saved to {}: {}", path, s.saveBlockedReason);
    return false;
  }
  std::string data = Serialize(s.values);
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    Debug::LogErrorFormat("PlayerPrefs: save failed, cannot create {}: {}", dir.string(), ec.message());
    return false;
  }
  // The temporary sits in the target's own folder because rename cannot cross file systems.
  // mkostemp fills in the X's in place, so tmp then holds the real name.
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    Debug::LogErrorFormat("PlayerPrefs: save failed, cannot create a temporary file in {}: {}", dir.string(),
                          std::strerror(errno));
    return false;
  }
  const char* step = nullptr;
  if (!WriteAll(fd, data)) {
    step = "write";
  } else if (::fsync(fd) != 0) {
    step = "fsync";
  }
  // Saved at once because close may overwrite errno. close runs in either case, but its error
  // counts only if no earlier step failed.
  int err = errno;
  if (::close(fd) != 0 && !step) {
    step = "close";
    err = errno;
  }
  // Reached only with the data written, synced and closed, so an incomplete file never replaces
  // the old one.
  if (!step && ::rename(tmp.c_str(), path.c_str()) != 0) {
    step = "rename";
    err = errno;
  }
  if (step) {
    ::unlink(tmp.c_str());
    Debug::LogErrorFormat("PlayerPrefs: save to {} failed ({}: {}); the previous file is unchanged", path, step,
                          std::strerror(err));
    return false;
  }
  // The rename is durable only once the folder is synced.
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Only a warning, and the result stays true, because the new file is already in place under its
  // final name.
  if (dirFd < 0 || ::fsync(dirFd) != 0) {
    Debug::LogWarningFormat("PlayerPrefs: saved {}, but syncing its folder failed: {}", path, std::strerror(errno));
  }
  if (dirFd >= 0) ::close(dirFd);
  return true;
}

template <class T>
T GetTyped(const std::string& key, T defaultValue) {
  std::unique_lock<std::mutex> lock;
  Store& s = Loaded(lock);
  // find rather than operator[], so reading an unknown key does not add it to the store and to the
  // next save.
  auto it = s.values.find(key);
  if (it == s.values.end()) return defaultValue;
  // No conversion between types: a key holding int 3 gives GetFloat its default, not 3.0.
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return defaultValue;
}

// Both checks come before Loaded, so a refused call leaves the store alone and does not trigger a
// load. An accepted value replaces the old one even when the type differs.
bool SetTyped(const std::string& key, Value value) {
  if (!ValidUtf8(key)) {
    Debug::LogError("PlayerPrefs: refused a key that is not valid UTF-8");
    return false;
  }
  if (const auto* str = std::get_if<std::string>(&value); str && !ValidUtf8(*str)) {
    Debug::LogErrorFormat("PlayerPrefs: refused the value of \"{}\": not valid UTF-8", key);
    return false;
  }
  std::unique_lock<std::mutex> lock;
  Store& s = Loaded(lock);
  s.values[key] = std::move(value);
  return true;
}

}  // namespace

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return GetTyped<std::string>(key, defaultValue);
}
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return GetTyped<int>(key, defaultValue); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return GetTyped<float>(key, defaultValue); }

bool PlayerPrefs::SetString(const std::string& key, const std::string& value) { return SetTyped(key, value); }
bool PlayerPrefs::SetInt(const std::string& key, int value) { return SetTyped(key, value); }
bool PlayerPrefs::SetFloat(const std::string& key, float value) { return SetTyped(key, value); }

// Ignores the type, so this can be true while a getter for another type still returns its default.
bool PlayerPrefs::HasKey(const std::string& key) {
  std::unique_lock<std::mutex> lock;
  return Loaded(lock).values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  std::unique_lock<std::mutex> lock;
  Loaded(lock).values.erase(key);
}

// Loads first even though everything is dropped: otherwise the next access would load the file and
// bring the old values back. The file itself keeps them until Save.
void PlayerPrefs::DeleteAll() {
  std::unique_lock<std::mutex> lock;
  Loaded(lock).values.clear();
}

bool PlayerPrefs::Save() {
  std::unique_lock<std::mutex> lock;
  // Going through Loaded matters when Save is the first call: the existing settings are read in
  // before being written, not replaced by an empty store.
  return SaveLocked(Loaded(lock));
}

// Discards unsaved changes and reads nothing itself; the file is opened at the next access. A path
// set by UseFile stays in force.
void PlayerPrefs::Reload() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  s.loaded = false;
  s.values.clear();
  s.saveBlockedReason.clear();
}

// Unsaved changes meant for the previous file are dropped, not carried over to the new one.
void PlayerPrefs::UseFile(const std::string& path) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  s.overridePath = path;
  s.loaded = false;
  s.values.clear();
  s.saveBlockedReason.clear();
}

// Takes the lock directly instead of through Loaded, so asking for the path never reads the file
// or moves it aside.
std::string PlayerPrefs::FilePath() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  return PathLocked(s);
}

}  // namespace engine
