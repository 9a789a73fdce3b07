/*
 * Checks the text of the marker form's fields, hands a good set to the tracker as one
 * registration, and swaps the form with the hint popup. The button handler reads the fields first,
 * then passes them through ParseWidth and verifyURL, and a single refusal ends the call with
 * nothing registered. Both checks are static and keep no state, so their order matters only for
 * which one stops the call.
 */
#include "src/markers/LoadMarkerMenuManager.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace quillora {

namespace {

// Plain ASCII ranges keep the result independent of the locale, and a byte above 127, negative
// where char is signed, simply matches nothing.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Characters a URI may hold as they are: unreserved, reserved and the percent of an escape.
bool IsUriChar(char c) {
  if (IsAlpha(c) || IsDigit(c)) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case ':':
    case '/':
    case '?':
    case '#':
    case '[':
    case ']':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool LoadMarkerMenuManager::verifyURL(std::string_view url) {
  // The first colon ends the scheme, so "model.glb" fails for having none and ":x" for an empty
  // one. Later colons belong to the body.
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAlpha(url[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  const std::string_view body = url.substr(colon + 1);
  if (body.empty()) return false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '%') {
      // Both hex digits must lie inside the body: "a%20" passes with i = 1 and i + 2 = 3 below the
      // size 4, while "a%2" fails.
      if (i + 2 >= body.size() || !IsHex(body[i + 1]) || !IsHex(body[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!IsUriChar(c)) return false;
  }
  // With an authority ("//host"), the host must be there.
  if (body.starts_with("//")) {
    const std::string_view rest = body.substr(2);
    const size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    // The last '@' ends any user part, so "user:pw@host:80" leaves "host:80" and then "host".
    const size_t at = authority.rfind('@');
    const std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    // A bracketed host holds colons itself, so it is cut after ']': "[::1]:80" gives "[::1]". With
    // no ']', npos + 1 wraps to 0 and the host comes out empty, which is refused below.
    const std::string_view host =
        hostPort.substr(0, hostPort.starts_with('[') ? hostPort.find(']') + 1 : hostPort.find(':'));
    if (host.empty()) return false;
  }
  return true;
}

std::optional<float> LoadMarkerMenuManager::ParseWidth(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // Plain decimal notation only: strtof would also take hexadecimal, "inf" and "nan".
  bool digit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digit = true;
    } else if (!(c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // strtof needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const float value = std::strtof(copy.c_str(), &end);
  // The whole text must be consumed: "12-3" passes the character filter but stops at the minus.
  // "1e99" overflows to infinity and is refused too. Zero and negative numbers pass.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void LoadMarkerMenuManager::OnLoadModelButton() {
  // An unset field reads as empty text, which then fails its check.
  const std::string modelURL = modelURLInputField ? modelURLInputField->text() : std::string();
  const std::string markerURL = markerURLInputField ? markerURLInputField->text() : std::string();
  const std::string widthText = physicalWidthSizeInputField ? physicalWidthSizeInputField->text() : std::string();
  const std::optional<float> width = ParseWidth(widthText);
  if (!width) return;
  if (!verifyURL(modelURL) || !verifyURL(markerURL)) return;
  QRCodeTracker* tracker = qrCodeTracker.get();
  if (!tracker) return;
  // Millimetres on the form, metres for the platform; the tracker checks the rest.
  tracker->RegisterImageMarker(modelURL, markerURL, *width / 1000.0f).Forget();
}

void LoadMarkerMenuManager::ShowLoadMarkerMenu() {
  if (engine::GameObject* hint = HintPopupMenuRoot.get()) hint->SetActive(false);
  if (engine::GameObject* form = LoadMarkerMenuRoot.get()) form->SetActive(true);
}

void LoadMarkerMenuManager::HideLoadMarkerMenu() {
  if (engine::GameObject* form = LoadMarkerMenuRoot.get()) form->SetActive(false);
  if (engine::GameObject* hint = HintPopupMenuRoot.get()) hint->SetActive(true);
}

}  // namespace quillora
