#pragma once

#include <string>
#include <vector>

namespace engine {
class Display;
}

namespace quillora {

// Taps, keys and typing from the command line, fed into the display's event path at their times, so they meet
// the same hit tests and controls as a person's mouse and keyboard.
//   tap:  "X,Y@SECONDS" (screen pixels, origin top left as in a capture) or "LABEL@SECONDS" (the centre of the
//         visible control with that text or name);
//   key:  "NAME@SECONDS" (the window's key names: "escape", "return", "f12", "a", ...);
//   type: "TEXT@SECONDS" (printable ASCII, one character a frame, into the focused field).
class ScriptedInput {
 public:
  enum class Kind { TapAt, TapLabel, Key, Type };
  struct Step {
    Kind kind = Kind::TapAt;
    double time = 0;
    float x = 0, y = 0;  // TapAt, top-left origin
    std::string text;    // TapLabel, Key, Type
  };

  // False with `error` set when a value does not parse.
  bool Add(Kind kind, const std::string& value, std::string* error);
  bool empty() const { return steps_.empty(); }
  const std::vector<Step>& steps() const { return steps_; }

  // Feeds what is due by `time` (the run's time at the start of the coming frame) into the display's events.
  // Call once a frame, before the events are polled into the input.
  void Run(double time, engine::Display& display);

 private:
  struct Queued {
    long frame;          // the Run call that feeds it
    int type;            // engine::DisplayEventType
    std::string key;     // keys
    float x = 0, y = 0;  // pointer, bottom-left origin
    std::string label;   // a pointer down still to be placed on this control
  };
  void Start(const Step& step);
  std::vector<Step> steps_;
  size_t next_ = 0;
  long frame_ = 0;
  std::vector<Queued> queue_;
};

}  // namespace quillora
