#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/EventInterfaces.h"
#include "engine/ui/Text.h"

namespace re2 {
class RE2;
}

namespace engine {

// A text whose parts matching registered patterns (RE2 syntax) are drawn in a colour and can be tapped: a click on
// a character of a match passes the matched text to that pattern's handler. Earlier patterns win where matches
// overlap.
class LinkText : public Text, public IPointerClickHandler {
 public:
  using Handler = std::function<void(const std::string&)>;
  LinkText() = default;
  LinkText(const LinkText& o);
  ~LinkText() override;

  // False (and an error in the log) when the pattern does not compile.
  bool AddLink(const std::string& pattern, const Color& color, Handler onClick);
  void ClearLinks();
  // The matches in the current text, in order.
  struct Match {
    int begin = 0, end = 0;  // code points of text()
    std::string text;
    size_t link = 0;
  };
  std::vector<Match> FindLinks() const;
  // The link under a screen point (overlay canvases), empty when none.
  std::string LinkAt(Vector2 screenPoint);
  // The same as a match; false when none.
  bool MatchAt(Vector2 screenPoint, Match& match);

  void OnPointerClick(PointerEventData& eventData) override;

 protected:
  std::string TextForDrawing() override;

 private:
  struct Link {
    std::shared_ptr<re2::RE2> re;
    Color color;
    Handler handler;
  };
  std::vector<Link> links_;
  std::vector<int> displayToSource_;  // code point of the drawn text → code point of text() (−1 inside tags)
};

}  // namespace engine
