/*
 * Feeds the text through the library's SAX parser into a handler that counts open arrays and
 * objects and passes events on to the library's tree builder. Once the count exceeds the limit the
 * handler answers false, which stops the parser, and a flag records that nesting was the cause.
 * Both entry points check that flag as well as the parser's result; one throws, the other returns
 * a discarded value.
 */
#include "engine/platform/JsonReader.h"

#include <string>

namespace engine {
namespace {

using json = nlohmann::json;

// The library's own tree builder with a count of open arrays and objects in front.
class DepthLimitedSax {
 public:
  // The true lets the builder throw on a syntax error, so Parse passes on the library's own
  // message.
  DepthLimitedSax(json& out, int maxDepth) : dom_(out, true), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
  bool key(json::string_t& v) { return dom_.key(v); }
  bool end_object() { return --depth_, dom_.end_object(); }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() { return --depth_, dom_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& last, const Exception& e) {
    return dom_.parse_error(position, last, e);
  }

  bool tooDeep() const { return tooDeep_; }

 private:
  // Runs before the builder sees the opening bracket. With a limit of 2, the third bracket of
  // "[[[" raises the count to 3, so that array is never added.
  bool Enter() {
    if (++depth_ > maxDepth_) tooDeep_ = true;
    return !tooDeep_;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int maxDepth_;
  int depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

json JsonReader::Parse(std::string_view text, int maxDepth) {
  json out;
  DepthLimitedSax sax(out, maxDepth);
  const bool ok = json::sax_parse(text.begin(), text.end(), &sax);
  if (sax.tooDeep()) {
    // Nothing deeper than the limit was built, so dropping the part read is cheap.
    out = nullptr;
    throw json::parse_error::create(101, 0, TooDeepMessage(maxDepth), static_cast<const json*>(nullptr));
  }
  if (!ok) throw json::parse_error::create(101, 0, "not valid JSON", static_cast<const json*>(nullptr));
  return out;
}

json JsonReader::TryParse(std::string_view text, bool* tooDeep, int maxDepth) {
  if (tooDeep) *tooDeep = false;
  json out;
  DepthLimitedSax sax(out, maxDepth);
  bool ok = false;
  // The base class is caught because a number such as 1e999 raises out_of_range, not parse_error.
  try {
    ok = json::sax_parse(text.begin(), text.end(), &sax);
  } catch (const json::exception&) {
    ok = false;
  }
  if (tooDeep) *tooDeep = sax.tooDeep();
  if (!ok || sax.tooDeep()) return json(json::value_t::discarded);
  return out;
}

std::string JsonReader::TooDeepMessage(int maxDepth) {
  return "nested deeper than " + std::to_string(maxDepth) + " levels";
}

}  // namespace engine
