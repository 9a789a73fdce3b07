// Parses arbitrary bytes as an app version; accepted versions must survive format, compare and hash round trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/common/AppVersion.h"

using namespace quillora;

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Split at the first '|' so pairs of versions get compared too.
  const auto bar = text.find('|');
  const std::string_view first = text.substr(0, bar);
  try {
    const AppVersion v(first);
    const AppVersion again(v.ToString());
    Check(again == v && !(again != v));
    Check(again.CompareTo(v) == 0 && v.CompareTo(again) == 0);
    Check(again.GetHashCode() == v.GetHashCode());
    Check(!v.extension() ? !v.extensionRevision() : true);
    if (bar != std::string_view::npos) {
      try {
        const AppVersion w(text.substr(bar + 1));
        Check(Sign(v.CompareTo(w)) == -Sign(w.CompareTo(v)));
        Check((v.CompareTo(w) == 0) == (v == w));
        if (v == w) Check(v.GetHashCode() == w.GetHashCode());
      } catch (const VersionFormatException&) {}
    }
  } catch (const VersionFormatException&) {}
  return 0;
}
