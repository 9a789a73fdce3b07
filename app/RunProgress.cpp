/*
 * Reports how far a run has come: Frame decides whether an update is due and prints the text from
 * Line, and Finish, which the destructor also calls, removes the console hook and ends an open
 * line.
 */
#include "app/RunProgress.h"

#include "engine/core/Debug.h"

namespace quillora {

using Clock = std::chrono::steady_clock;

// lastDraw_ starts at the clock's epoch so that a terminal shows the first frame at once, while
// lastLine_ starts at the present, so a log gets its first line only after kLineInterval or at the
// last frame.
RunProgress::RunProgress(int frames, std::FILE* out, bool terminal)
    : frames_(frames), out_(out), terminal_(terminal), start_(Clock::now()), lastLine_(start_), lastDraw_() {
  // A log line clears the progress line first; the next frame draws it again below the log line.
  if (terminal_ && out_ == stderr) engine::Debug::SetBeforeConsoleLine([] { std::fputs("\r\x1b[K", stderr); });
}

RunProgress::~RunProgress() { Finish(); }

std::string RunProgress::Line(int frame, const std::string& step) const {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  char head[96];
  std::snprintf(head, sizeof head, "frame %d/%d (%.0f s)", frame + 1, frames_, elapsed);
  std::string line = head;
  if (!step.empty()) line += ": " + step;
  return line;
}

void RunProgress::Frame(int frame, const std::string& step) {
  if (frames_ <= 0 || !out_) return;
  const auto now = Clock::now();
  const bool last = frame + 1 >= frames_;
  if (terminal_) {
    // Redrawing costs a write; ten times a second is smooth enough.
    if (!last && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    std::string line = Line(frame, step);
    // The escape after the text erases what is left of a longer previous line.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
    open_ = true;
    return;
  }
  if (!last && std::chrono::duration<double>(now - lastLine_).count() < kLineInterval) return;
  lastLine_ = now;
  std::fprintf(out_, "%s\n", Line(frame, step).c_str());
  std::fflush(out_);
}

// A repeated call prints nothing more, since open_ is cleared.
void RunProgress::Finish() {
  if (terminal_ && out_ == stderr) engine::Debug::SetBeforeConsoleLine(nullptr);
  if (open_ && out_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  open_ = false;
}

}  // namespace quillora
