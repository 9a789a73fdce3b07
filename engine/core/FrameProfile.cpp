/*
 * Measures exclusive time per section with a stack of open sections and a single time mark.
 * Opening or closing a Scope charges the time since the mark to the innermost open section and
 * moves the mark. If A opens at 0 ms, B opens inside it at 3, B closes at 5 and A at 9, then B
 * gets 2 ms and A gets 3 + 4 = 7.
 */
#include "engine/core/FrameProfile.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// Both vectors reserve this many entries up front and Section refuses more, so Charge can index
// seconds without the lock while another thread registers a name.
constexpr size_t kMaxSections = 64;

struct ProfileState {
  ProfileState() {
    names.reserve(kMaxSections);
    seconds.reserve(kMaxSections);
  }
  std::mutex sectionsMutex;  // sections may be first named on any thread; the timed thread only adds to its own
  std::atomic<bool> enabled{false};
  std::thread::id thread;
  std::vector<std::string> names;
  std::vector<double> seconds;
  std::vector<int> stack;  // open sections, innermost last
  Clock::time_point mark;
  std::function<int(const Component&)> classifier;
  std::unordered_map<std::type_index, int> classes;
};

ProfileState& State() {
  static ProfileState s;
  return s;
}

bool OnProfiledThread(const ProfileState& s) {
  return s.enabled.load(std::memory_order_relaxed) && std::this_thread::get_id() == s.thread;
}

// Charges the time since the last mark to the innermost open section.
void Charge(ProfileState& s, Clock::time_point now) {
  // With no section open the time is dropped and only the mark moves.
  if (!s.stack.empty()) s.seconds[s.stack.back()] += std::chrono::duration<double>(now - s.mark).count();
  s.mark = now;
}

}  // namespace

int FrameProfile::Section(std::string_view name) {
  ProfileState& s = State();
  std::lock_guard lock(s.sectionsMutex);
  for (size_t i = 0; i < s.names.size(); ++i)
    if (s.names[i] == name) return static_cast<int>(i);
  // Scope ignores a negative id, so sections past the limit simply go untimed.
  if (s.names.size() >= kMaxSections) return -1;  // never reallocated under a running scope
  s.names.emplace_back(name);
  s.seconds.push_back(0);
  return static_cast<int>(s.names.size() - 1);
}

// The calling thread becomes the timed one, even when disabling. Totals are kept; only Reset
// zeroes them.
void FrameProfile::SetEnabled(bool enabled) {
  ProfileState& s = State();
  s.thread = std::this_thread::get_id();
  s.stack.clear();
  s.enabled.store(enabled);
}

bool FrameProfile::enabled() { return State().enabled.load(std::memory_order_relaxed); }

std::vector<std::pair<std::string, double>> FrameProfile::Totals() {
  ProfileState& s = State();
  std::lock_guard lock(s.sectionsMutex);
  std::vector<std::pair<std::string, double>> out;
  for (size_t i = 0; i < s.names.size(); ++i) out.emplace_back(s.names[i], s.seconds[i]);
  return out;
}

double FrameProfile::Seconds(std::string_view name) {
  ProfileState& s = State();
  std::lock_guard lock(s.sectionsMutex);
  for (size_t i = 0; i < s.names.size(); ++i)
    if (s.names[i] == name) return s.seconds[i];
  return 0;
}

void FrameProfile::Reset() {
  ProfileState& s = State();
  for (double& v : s.seconds) v = 0;
  // Moving the mark keeps time from before the reset out of a section that is still open.
  s.mark = Clock::now();
}

void FrameProfile::SetComponentClassifier(std::function<int(const Component&)> classifier) {
  ProfileState& s = State();
  s.classifier = std::move(classifier);
  // Cached answers came from the previous classifier.
  s.classes.clear();
}

int FrameProfile::SectionOf(const Component& component) {
  ProfileState& s = State();
  if (!s.classifier) return -1;
  auto [it, added] = s.classes.try_emplace(std::type_index(typeid(component)), -1);
  if (added) it->second = s.classifier(component);
  return it->second;
}

FrameProfile::Scope::Scope(int section) {
  ProfileState& s = State();
  if (section < 0 || !OnProfiledThread(s)) return;
  Charge(s, Clock::now());
  s.stack.push_back(section);
  active_ = true;
}

FrameProfile::Scope::~Scope() {
  // Tests its own flag rather than the enabled switch, so a scope that was pushed still closes
  // after profiling is turned off.
  if (!active_) return;
  ProfileState& s = State();
  Charge(s, Clock::now());
  if (!s.stack.empty()) s.stack.pop_back();
}

}  // namespace engine
