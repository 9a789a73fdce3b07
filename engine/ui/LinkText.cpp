/*
 * Finds pattern matches in a text, colours them with rich text tags and maps a click back to the
 * match under it. Inserting tags shifts character positions, so TextForDrawing records for each
 * drawn code point where it came from, and MatchAt uses that table to return to source positions.
 * Matches are searched afresh on each use, not cached, so they follow the current text and links.
 */
#include "engine/ui/LinkText.h"

#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Debug.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

// Links are registered at run time by their owners (as event handlers are), so a copy starts without any.
LinkText::LinkText(const LinkText& o) : Text(o) {}
LinkText::~LinkText() = default;

bool LinkText::AddLink(const std::string& pattern, const Color& color, Handler onClick) {
  // Quiet stops RE2 from logging the error itself; it is reported through Debug below.
  auto re = std::make_shared<re2::RE2>(pattern, re2::RE2::Quiet);
  if (!re->ok()) {
    Debug::LogError("LinkText: bad pattern " + pattern + ": " + re->error());
    return false;
  }
  links_.push_back({std::move(re), color, std::move(onClick)});
  SetVerticesDirty();
  return true;
}

void LinkText::ClearLinks() {
  links_.clear();
  SetVerticesDirty();
}

std::vector<LinkText::Match> LinkText::FindLinks() const {
  // RE2 reports byte offsets, while drawing works in code points. For "aéb" the table is 0, 1, 2,
  // 2, 3, so a match on é at bytes 1 to 3 becomes code points 1 to 2. The extra last entry serves
  // matches that reach the end of the text.
  const std::string& s = text();
  // Byte offset → code point index.
  std::vector<int> cpAt(s.size() + 1, 0);
  int cp = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    cpAt[i] = cp;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++cp;
  }
  cpAt[s.size()] = cp;
  for (size_t i = s.size(); i-- > 0;)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) cpAt[i] = cpAt[i + 1];
  std::vector<Match> out;
  for (size_t li = 0; li < links_.size(); ++li) {
    re2::StringPiece input(s);
    re2::StringPiece m;
    size_t pos = 0;
    while (pos <= s.size() && links_[li].re->Match(input, pos, s.size(), re2::RE2::UNANCHORED, &m, 1)) {
      size_t b = static_cast<size_t>(m.data() - s.data()), e = b + m.size();
      // An empty match has nothing to colour or click; stepping one byte on keeps the loop from
      // finding it again forever.
      if (m.empty()) {
        pos = b + 1;
        continue;
      }
      Match match{cpAt[b], cpAt[e], std::string(m), li};
      // Ranges are half open, so [0, 4) and [4, 6) may both stay. Patterns run in the order they
      // were added, which is why the earlier one keeps a contested range.
      bool overlaps = std::any_of(out.begin(), out.end(),
                                  [&](const Match& o) { return match.begin < o.end && o.begin < match.end; });
      if (!overlaps) out.push_back(match);
      pos = e;
    }
  }
  // Matches were collected pattern by pattern, but TextForDrawing walks them with a single index
  // and needs them in text order.
  std::sort(out.begin(), out.end(), [](const Match& a, const Match& b) { return a.begin < b.begin; });
  return out;
}

// For the text "hi" matched whole in opaque red, the output is <color=#ff0000ff>hi</color> and the
// table holds 17 times -1, then 0, 1, then 8 times -1.
std::string LinkText::TextForDrawing() {
  std::u32string src = DecodeUtf8(text());
  std::vector<Match> matches = FindLinks();
  std::u32string out;
  displayToSource_.clear();
  auto emitTag = [&](const std::string& tag) {
    for (char32_t c : DecodeUtf8(tag)) {
      out.push_back(c);
      displayToSource_.push_back(-1);
    }
  };
  size_t mi = 0;
  // Runs one step past the last character so that a match ending there is closed. Closing comes
  // before opening, so adjacent matches do not nest.
  for (int i = 0; i <= static_cast<int>(src.size()); ++i) {
    if (mi < matches.size() && matches[mi].end == i) {
      if (supportRichText()) emitTag("</color>");
      ++mi;
    }
    if (i == static_cast<int>(src.size())) break;
    if (mi < matches.size() && matches[mi].begin == i && supportRichText()) {
      const Color& c = links_[matches[mi].link].color;
      char hex[16];
      // Clamping keeps each channel to two hex digits, so the string fits the buffer; 0.5 becomes
      // 127.5, rounded to 128 and written as 80.
      auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
      emitTag(std::string("<color=") + hex + ">");
    }
    out.push_back(src[i]);
    displayToSource_.push_back(i);
  }
  return EncodeUtf8(out);
}

std::string LinkText::LinkAt(Vector2 screenPoint) {
  Match m;
  return MatchAt(screenPoint, m) ? m.text : std::string();
}

bool LinkText::MatchAt(Vector2 screenPoint, Match& match) {
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint, nullptr, local))
    return false;
  TextGenerationSettings s = GetGenerationSettings(rectTransform()->rect().size());
  // Drawing the text again also refreshes displayToSource_, so the table fits the string handed to
  // the generator.
  std::string drawn = TextForDrawing();
  TextGenerator& g = cachedTextGenerator();
  g.Populate(drawn, s);
  int di = g.SourceIndexAt(local);
  if (di < 0 || di >= static_cast<int>(displayToSource_.size())) return false;
  // Inside a tag this is -1, which lies in no match because begin is at least 0.
  int si = displayToSource_[di];
  for (const Match& m : FindLinks())
    if (si >= m.begin && si < m.end) {
      match = m;
      return true;
    }
  return false;
}

void LinkText::OnPointerClick(PointerEventData& eventData) {
  Match m;
  if (!MatchAt(eventData.position, m)) return;
  // Copy: the handler may clear the links.
  Handler h = links_[m.link].handler;
  if (h) h(m.text);
}

}  // namespace engine
