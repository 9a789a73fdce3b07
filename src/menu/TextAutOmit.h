#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace quillora {

// Keeps a text on one line: shows the longest prefix that fits the width of baseTrans, followed by "...",
// fitted again in the layout pass whenever the text or that width changes.
class TextAutOmit : public engine::Behaviour, public engine::ILayoutController {
 public:
  TextAutOmit() = default;
  TextAutOmit(const TextAutOmit& o)
      : engine::Behaviour(o),
        textField(o.textField),
        baseTrans(o.baseTrans),
        lastWidth(o.lastWidth),
        fullText(o.fullText) {}

  engine::Ref<engine::Text> textField;
  engine::Ref<engine::RectTransform> baseTrans;
  bool dirty = true;
  float lastWidth = 0;
  std::string fullText;

  // The text as shown (possibly shortened).
  std::string text() const;
  // Shows the whole value now; the next layout pass shortens it.
  void setText(const std::string& value);

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override {}
  // Editor set-up: the text on this object.
  void Reset();
};

}  // namespace quillora
