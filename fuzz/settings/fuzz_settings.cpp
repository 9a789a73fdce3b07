// Loads arbitrary bytes as the settings file; whatever it holds, reads, writes and saves must work, a
// saved store must read back unchanged, and nothing may crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/Debug.h"
#include "engine/platform/PlayerPrefs.h"

namespace fs = std::filesystem;
using engine::PlayerPrefs;

namespace {

fs::path g_dir;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetConsoleEnabled(false);
  std::string tmpl = (fs::temp_directory_path() / "fuzz_settings-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
  // buffer.
  Check(::mkdtemp(tmpl.data()) != nullptr);
  g_dir = tmpl;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  // Whatever the previous input left goes first, so that each run starts from its own bytes alone.
  for (const auto& e : fs::directory_iterator(g_dir, ec)) fs::remove_all(e.path(), ec);
  fs::path file = g_dir / "prefs.json";
  {
    // The inner scope closes the stream, so the bytes are written out before the store is pointed
    // at the file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  PlayerPrefs::UseFile(file.string());

  const std::string fromInput(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
  for (const std::string& key : {std::string("a"), std::string("Quillora_SaveDataVersion"), fromInput}) {
    (void)PlayerPrefs::GetString(key, "d");
    (void)PlayerPrefs::GetInt(key, 1);
    (void)PlayerPrefs::GetFloat(key, 2.0f);
    (void)PlayerPrefs::HasKey(key);
  }

  float f = 0.0f;
  // The raw bits may form a NaN or an infinity; inputs under four bytes keep 0.
  if (size >= sizeof f) std::memcpy(&f, data, sizeof f);
  int i = static_cast<int>(size);
  // The store may refuse these bytes, so the result is kept and not checked; only an accepted
  // string is compared below.
  bool keyOk = PlayerPrefs::SetString(fromInput, fromInput);
  Check(PlayerPrefs::SetInt("fuzz_int", i));
  Check(PlayerPrefs::SetFloat("fuzz_float", f));
  Check(PlayerPrefs::Save());

  // Reloading makes the checks below test what Save wrote.
  PlayerPrefs::Reload();
  Check(PlayerPrefs::GetInt("fuzz_int", -1) == i);
  float back = PlayerPrefs::GetFloat("fuzz_float", -1.0f);
  // NaN compares unequal even to itself, so it needs its own test.
  Check(std::isnan(f) ? std::isnan(back) : back == f);
  // An input spelling one of these two keys had its string replaced by the number set after it.
  if (keyOk && fromInput != "fuzz_int" && fromInput != "fuzz_float")
    Check(PlayerPrefs::GetString(fromInput) == fromInput);
  return 0;
}
