/*
 * Makes quoted file bytes fit for a message: Printable walks the text once, copies printable ASCII
 * and whole UTF-8 sequences, and writes each other byte as \xNN.
 */
#include "engine/vrm/VrmFormatException.h"

#include <fmt/format.h>

namespace engine::vrm {
namespace {

// Length of the well-formed UTF-8 sequence at s[i] (2 to 4), 0 when there is none.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  unsigned cp = 0;
  if ((c & 0xE0) == 0xC0)
    len = 2, cp = c & 0x1Fu;
  else if ((c & 0xF0) == 0xE0)
    len = 3, cp = c & 0x0Fu;
  else if ((c & 0xF8) == 0xF0)
    len = 4, cp = c & 0x07u;
  else
    return 0;
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3Fu);
  }
  static constexpr unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates, values past U+10FFFF and the control range U+0080 to
  // U+009F. C0 AF decodes to 0x2F, below the 0x80 a two-byte form must reach, so both bytes end up
  // escaped.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0)) return 0;
  return len;
}

}  // namespace

std::string VrmFormatException::Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (const size_t len = c >= 0x80 ? Utf8Length(text, i) : 0) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      // Skips one byte only, so a valid sequence right after a broken lead byte is still
      // recognised.
      out += fmt::format("\\x{:02x}", c);
      ++i;
    }
  }
  return out;
}

}  // namespace engine::vrm
