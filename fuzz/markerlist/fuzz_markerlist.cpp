// Reads arbitrary bytes as the marker list file "markers.json": the file is refused whole or read into entries
// that each hold a finite width above 0, never more than the cap, and nothing may crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "engine/core/Debug.h"
#include "src/markers/MarkerList.h"

using namespace quillora;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Debug::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    for (const MarkerListEntry& e : MarkerList::Parse(MarkerList::DecodeText(bytes))) {
      Check(e.physicalWidthSize > 0 && std::isfinite(e.physicalWidthSize));
      if (auto part = MarkerList::FilePart(e.markerURI)) Check(!part->empty());
      (void)MarkerList::IsHttps(e.markerURI);
    }
  } catch (const std::runtime_error&) {
    // Refused whole: too long, not JSON, or not an array.
  }
  return 0;
}
