#pragma once

#include <optional>
#include <string>

#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"

namespace ZanthMerlis {

// Fitting a menu text to a width, measured with the text element's own layout generator so the result matches
// what the element draws. ZanthUtils offers these as its own members.
class ZanthUtilsTextFitting {
 public:
  // The largest font size, counting down from the element's own (or nsettings' fontSize), at which the
  // element's text wraps into at most maxlineCount lines at `width`; 1 when even size 1 needs more, and a
  // starting size below 2 as it is. With nsettings its extents are used as given and `width` is ignored.
  // The element is not changed.
  static int CalculateFontSize(engine::Text* textField, float width, int maxlineCount,
                               const std::optional<engine::TextGenerationSettings>& nsettings = std::nullopt);
  // `text` (the element's text when none) when it lays out on one line at `width`; else its longest prefix
  // (lengths in UTF-16 units, from the full length down) that fits on one line followed by "..."; else "...".
  static std::string GetOmittedString(engine::Text* textField, float width,
                                      const std::optional<std::string>& text = std::nullopt);
  // One "name: value" line per settings field (debug aid).
  static std::string GetParamText(const engine::TextGenerationSettings& settings);
};

}  // namespace ZanthMerlis
