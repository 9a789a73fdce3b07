#pragma once

namespace quillora {

// A marker picture that can be shown or hidden; hidden, it is drawn depth-only, so the print still occludes
// what lies behind it.
class IHideableImage {
 public:
  virtual ~IHideableImage() = default;
  virtual bool isShown() const = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

}  // namespace quillora
