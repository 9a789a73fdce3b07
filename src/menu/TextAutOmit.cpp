#include "src/menu/TextAutOmit.h"

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "src/common/ZanthMerlis/ZanthUtils.h"

namespace quillora {

std::string TextAutOmit::text() const { return textField ? textField->text() : std::string(); }

void TextAutOmit::setText(const std::string& value) {
  fullText = value;
  dirty = true;
  if (textField) textField->setText(value);
  // The text element queues a rebuild only when its text changes; the fit is due in any case.
  engine::LayoutRebuilder::MarkLayoutForRebuild(engine::RectTransform::Of(gameObject()));
}

void TextAutOmit::SetLayoutHorizontal() {
  if (!textField || !baseTrans) return;
  const float width = baseTrans->rect().width;
  if (!dirty && width == lastWidth) return;
  textField->setText(ZanthMerlis::ZanthUtils::GetOmittedString(textField.get(), width, fullText));
  lastWidth = width;
  dirty = false;
}

void TextAutOmit::Reset() { textField = GetComponent<engine::Text>(); }

}  // namespace quillora
