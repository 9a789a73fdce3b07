#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace quillora {

// Progress of a run with a frame budget, on stderr: on a terminal one line rewritten in place, elsewhere (a log,
// a pipe) a line every few seconds, so a long headless run is never silent.
class RunProgress {
 public:
  RunProgress(int frames, std::FILE* out, bool terminal);
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;
  // After frame `frame` (0-based) ran.
  void Frame(int frame, const std::string& step);
  // Ends the rewritten line before other output follows it.
  void Finish();

  static constexpr double kLineInterval = 3.0;  // seconds between lines when not on a terminal

 private:
  std::string Line(int frame, const std::string& step) const;

  int frames_;
  std::FILE* out_;
  bool terminal_;
  bool open_ = false;  // a rewritten line is on the terminal
  std::chrono::steady_clock::time_point start_, lastLine_, lastDraw_;
};

}  // namespace quillora
