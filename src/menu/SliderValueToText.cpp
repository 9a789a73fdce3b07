/*
 * Scales a slider value, formats it and writes it to a label between prefix and suffix. SetValue
 * calls FormatNumber, which reads a letter and an optional precision and returns nullopt for a
 * format it doesn't know.
 */
#include "src/menu/SliderValueToText.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "engine/core/Debug.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

namespace {

// Digits of the format's precision; -1 when none is given, nullopt when it is not a number below 100.
std::optional<int> Precision(const std::string& format) {
  // -1 lets each letter choose its own default, while an explicit 0, as in "N0", stays 0.
  if (format.size() == 1) return -1;
  if (format.size() > 3) return std::nullopt;
  int p = 0;
  for (size_t i = 1; i < format.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(format[i]))) return std::nullopt;
    p = p * 10 + (format[i] - '0');
  }
  return p;
}

// Adds a comma wherever a multiple of three integer digits remains; sign and fraction are copied
// unchanged. "-1234567.50" becomes "-1,234,567.50".
std::string Grouped(const std::string& fixed) {
  size_t start = fixed[0] == '-' ? 1 : 0;
  size_t dot = fixed.find('.');
  size_t end = dot == std::string::npos ? fixed.size() : dot;
  std::string out = fixed.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    out += fixed[i];
    size_t left = end - i - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out + fixed.substr(end);
}

}  // namespace

std::optional<std::string> SliderValueToText::FormatNumber(double v, const std::string& format) {
  // Handled before Precision and format[0], which both expect at least the letter.
  if (format.empty()) return fmt::format("{}", v);
  std::optional<int> precision = Precision(format);
  if (!precision) return std::nullopt;
  const char kind = format[0];
  const bool upper = std::isupper(static_cast<unsigned char>(kind)) != 0;
  // Must come before the switch: "inf" has no exponent for the E case to split.
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
  switch (std::toupper(static_cast<unsigned char>(kind))) {
    case 'F': return fmt::format("{:.{}f}", v, *precision < 0 ? 2 : *precision);
    case 'N': return Grouped(fmt::format("{:.{}f}", v, *precision < 0 ? 2 : *precision));
    case 'E': {
      // Three exponent digits and a sign, as the standard format writes them.
      std::string s = fmt::format("{:.{}e}", v, *precision < 0 ? 6 : *precision);
      // Splits at the exponent to pad it: 1500 with "e2" is first "1.50e+03" and leaves as
      // "1.50e+003".
      size_t e = s.find('e');
      std::string mantissa = s.substr(0, e);
      char sign = s[e + 1];
      std::string digits = s.substr(e + 2);
      while (digits.size() < 3) digits = "0" + digits;
      return mantissa + (upper ? "E" : "e") + sign + digits;
    }
    case 'G': {
      // Without a precision, or with 0, the shortest text that reads back as the same double is
      // used.
      if (*precision <= 0) return fmt::format("{}", v);
      std::string s = fmt::format("{:.{}g}", v, *precision);
      if (upper)
        for (char& c : s)
          if (c == 'e') c = 'E';
      return s;
    }
    default: return std::nullopt;
  }
}

void SliderValueToText::SetValue(float v) {
  engine::Text* label = menu_detail::Require(text, "SliderValueToText", "text");
  std::optional<std::string> number = FormatNumber(static_cast<double>(scale * v), format);
  if (!number) {
    // Runs inside the slider's change event: a bad format leaves the label as it is.
    engine::Debug::LogError("SliderValueToText: unknown number format \"" + format + "\"");
    return;
  }
  label->setText(prefix + *number + suffix);
}

}  // namespace quillora
