#include "app/ScriptedInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <regex>

#include "app/UiInspector.h"
#include "engine/core/Debug.h"
#include "engine/platform/Screen.h"
#include "engine/render/Display.h"

namespace quillora {
namespace {

using engine::DisplayEventType;

constexpr const char* kUnshifted = "1234567890-=[]\\;',./`";
constexpr const char* kShifted = "!@#$%^&*()_+{}|:\"<>?~";

// The unshifted key that gives `c`, and whether shift is held for it (a US keyboard, as the input fields read).
bool KeyFor(char c, char* key, bool* shift) {
  if (c < 32 || c > 126) return false;
  *shift = false;
  *key = c;
  if (c >= 'A' && c <= 'Z') {
    *shift = true;
    *key = static_cast<char>(c - 'A' + 'a');
  } else if (const char* p = std::strchr(kShifted, c)) {
    *shift = true;
    *key = kUnshifted[p - kShifted];
  }
  return true;
}

}  // namespace

bool ScriptedInput::Add(Kind kind, const std::string& value, std::string* error) {
  const size_t at = value.rfind('@');
  double time = -1;
  if (at != std::string::npos) {
    try {
      size_t used = 0;
      time = std::stod(value.substr(at + 1), &used);
      if (used != value.size() - at - 1) time = -1;
    } catch (const std::exception&) {
      time = -1;
    }
  }
  if (at == std::string::npos || at == 0 || !(time >= 0) || !std::isfinite(time)) {
    *error = "'" + value + "': expected WHAT@SECONDS with SECONDS a number from 0";
    return false;
  }
  Step step;
  step.kind = kind;
  step.time = time;
  step.text = value.substr(0, at);
  if (kind == Kind::TapAt || kind == Kind::TapLabel) {
    std::smatch m;
    static const std::regex point(R"(\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*)");
    if (std::regex_match(step.text, m, point)) {
      step.kind = Kind::TapAt;
      step.x = std::stof(m[1]);
      step.y = std::stof(m[2]);
    } else {
      step.kind = Kind::TapLabel;
    }
  }
  if (kind == Kind::Type) {
    for (char c : step.text) {
      char key = c;
      bool shift = false;
      if (!KeyFor(c, &key, &shift)) {
        *error = "'" + value + "': only printable ASCII can be typed";
        return false;
      }
    }
  }
  // Stable: steps of the same time keep the order they were given in.
  auto pos = std::upper_bound(steps_.begin() + static_cast<std::ptrdiff_t>(next_), steps_.end(), time,
                              [](double t, const Step& s) { return t < s.time; });
  steps_.insert(pos, std::move(step));
  return true;
}

void ScriptedInput::Start(const Step& step) {
  auto push = [&](long frame, DisplayEventType type, std::string key = {}) {
    Queued q;
    q.frame = frame;
    q.type = static_cast<int>(type);
    q.key = std::move(key);
    queue_.push_back(std::move(q));
  };
  switch (step.kind) {
    case Kind::TapAt:
    case Kind::TapLabel: {
      // Pressed for one frame, released the next, as a click.
      Queued down;
      down.frame = frame_;
      down.type = static_cast<int>(DisplayEventType::PointerDown);
      if (step.kind == Kind::TapLabel) {
        down.label = step.text;
      } else {
        // The pixel's centre; the capture's rows count from the top.
        down.x = step.x + 0.5f;
        down.y = static_cast<float>(engine::Screen::height()) - (step.y + 0.5f);
      }
      Queued up = down;
      up.frame = frame_ + 1;
      up.type = static_cast<int>(DisplayEventType::PointerUp);
      queue_.push_back(std::move(down));
      queue_.push_back(std::move(up));
      break;
    }
    case Kind::Key:
      push(frame_, DisplayEventType::KeyDown, step.text);
      push(frame_ + 1, DisplayEventType::KeyUp, step.text);
      break;
    case Kind::Type: {
      // One character a frame, with its shift held over the frame: a field reads each key once.
      long f = frame_;
      for (char c : step.text) {
        char key = c;
        bool shift = false;
        KeyFor(c, &key, &shift);
        const std::string name = key == ' ' ? "space" : std::string(1, key);
        if (shift) push(f, DisplayEventType::KeyDown, "left shift");
        push(f, DisplayEventType::KeyDown, name);
        push(f + 1, DisplayEventType::KeyUp, name);
        if (shift) push(f + 1, DisplayEventType::KeyUp, "left shift");
        f += 2;
      }
      break;
    }
  }
}

void ScriptedInput::Run(double time, engine::Display& display) {
  while (next_ < steps_.size() && steps_[next_].time <= time + 1e-9) Start(steps_[next_++]);
  // A label's place is looked up as the tap lands, so it finds the control where it is drawn now.
  float lastX = 0, lastY = 0;
  bool placed = false;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->frame > frame_) {
      ++it;
      continue;
    }
    engine::DisplayEvent e;
    e.type = static_cast<DisplayEventType>(it->type);
    e.key = it->key;
    e.x = it->x;
    e.y = it->y;
    bool feed = true;
    if (!it->label.empty()) {
      if (e.type == DisplayEventType::PointerDown) {
        std::optional<engine::Vector2> centre = UiInspector::LabelCentre(it->label);
        if (centre) {
          e.x = centre->x;
          e.y = centre->y;
          lastX = e.x;
          lastY = e.y;
          placed = true;
          engine::Debug::LogFormat("Scripted tap on \"{}\" at {:.0f},{:.0f}", it->label, e.x,
                                   static_cast<float>(engine::Screen::height()) - e.y);
        } else {
          engine::Debug::LogWarning("Scripted tap: no visible control reads \"" + it->label + "\"");
          feed = false;
        }
        // Its release goes where the press went, or nowhere.
        for (Queued& q : queue_)
          if (&q != &*it && q.label == it->label && q.type == static_cast<int>(DisplayEventType::PointerUp) &&
              q.frame == it->frame + 1) {
            q.x = lastX;
            q.y = lastY;
            q.label = placed ? std::string() : "\x01";
          }
      } else {
        feed = false;  // a release whose press found nothing
      }
    }
    if (feed) display.Inject(e);
    it = queue_.erase(it);
  }
  ++frame_;
}

}  // namespace quillora
