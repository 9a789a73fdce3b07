/*
 * Turns the text of a graph into a GraphConfig. Lexer cuts the text into tokens, and
 * ParseGraphConfig reads them as name, colon and quoted value, or as a node block in braces; each
 * value goes to the graph or to the open node. When the text ends, the config is checked as a
 * whole for stream producers, readers and side packets. The first problem ends the parse with
 * InvalidArgument, and syntax errors name their line.
 */
#include "engine/pose/GraphConfig.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <fmt/format.h>

namespace engine::pose {
namespace {

struct Token {
  enum Kind { Name, String, Colon, Open, Close, End } kind = End;
  std::string text;
  int line = 0;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // False with `error` set on a malformed token.
  bool Next(Token& t, std::string& error) {
    SkipSpace();
    t = Token{};
    t.line = line_;
    // The end of the text is a token of kind End, the default, and not an error.
    if (pos_ >= text_.size()) return true;
    char c = text_[pos_];
    if (c == ':' || c == '{' || c == '}') {
      ++pos_;
      t.kind = c == ':' ? Token::Colon : c == '{' ? Token::Open : Token::Close;
      return true;
    }
    if (c == '"') {
      ++pos_;
      t.kind = Token::String;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        char d = text_[pos_++];
        if (d == '\n') break;
        // A backslash takes the next character as it stands: \" puts in a quote, and \n the letter
        // n, not a line break.
        if (d == '\\' && pos_ < text_.size()) d = text_[pos_++];
        t.text.push_back(d);
      }
      if (pos_ >= text_.size() || text_[pos_] != '"') {
        error = fmt::format("line {}: unterminated string", t.line);
        return false;
      }
      ++pos_;
      return true;
    }
    // The cast matters: the character tests are undefined for negative char values, which bytes
    // past ASCII can be.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      t.kind = Token::Name;
      while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
        t.text.push_back(text_[pos_++]);
      return true;
    }
    error = fmt::format("line {}: unexpected character '{}'", t.line, c);
    return false;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // Stops at the line break and leaves it to the next round, so that the line is counted.
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        break;
      }
    }
  }
  // Only a view: the text must outlive the lexer.
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

TaggedName SplitTag(const std::string& s) {
  // The first colon splits: "IMAGE:frame" gives tag IMAGE and name frame, "frame" an empty tag,
  // and "A:b:c" the name b:c.
  size_t colon = s.find(':');
  if (colon == std::string::npos) return {"", s};
  return {s.substr(0, colon), s.substr(colon + 1)};
}

Status Invalid(std::string message) { return {StatusCode::InvalidArgument, std::move(message)}; }

}  // namespace

Status ParseGraphConfig(std::string_view text, GraphConfig& out) {
  // Cleared first, then filled while parsing, so after an error it may hold part of a graph.
  out = GraphConfig{};
  Lexer lex(text);
  std::string error;
  Token t;
  // The node block being read, or null at the top level. It points into out.nodes and stays valid
  // because the vector grows only when no block is open.
  NodeConfig* node = nullptr;
  int nodeLine = 0;
  for (;;) {
    if (!lex.Next(t, error)) return Invalid(error);
    if (t.kind == Token::End) break;
    if (t.kind == Token::Close) {
      if (!node) return Invalid(fmt::format("line {}: unexpected '}}'", t.line));
      if (node->calculator.empty()) return Invalid(fmt::format("line {}: node without a calculator", nodeLine));
      node = nullptr;
      continue;
    }
    if (t.kind != Token::Name) return Invalid(fmt::format("line {}: expected a field name", t.line));
    const std::string field = t.text;
    const int line = t.line;
    if (!lex.Next(t, error)) return Invalid(error);
    if (field == "node" && !node) {
      if (t.kind != Token::Open) return Invalid(fmt::format("line {}: expected '{{' after node", line));
      out.nodes.emplace_back();
      node = &out.nodes.back();
      nodeLine = line;
      continue;
    }
    if (t.kind != Token::Colon) return Invalid(fmt::format("line {}: expected ':'", line));
    if (!lex.Next(t, error)) return Invalid(error);
    if (t.kind != Token::String) return Invalid(fmt::format("line {}: expected a quoted value", line));
    const std::string& v = t.text;
    if (v.empty()) return Invalid(fmt::format("line {}: empty value", line));
    if (!node) {
      if (field == "input_stream")
        out.inputStreams.push_back(v);
      else if (field == "output_stream")
        out.outputStreams.push_back(v);
      else if (field == "input_side_packet")
        out.inputSidePackets.push_back(v);
      else
        return Invalid(fmt::format("line {}: unknown field '{}'", line, field));
    } else {
      // A second calculator field overrides the first; the other fields add up.
      if (field == "calculator")
        node->calculator = v;
      else if (field == "input_stream")
        node->inputStreams.push_back(SplitTag(v));
      else if (field == "output_stream")
        node->outputStreams.push_back(SplitTag(v));
      else if (field == "input_side_packet")
        node->inputSidePackets.push_back(SplitTag(v));
      else if (field == "model")
        node->models.push_back(v);
      else
        return Invalid(fmt::format("line {}: unknown node field '{}'", line, field));
    }
  }
  if (node) return Invalid(fmt::format("line {}: node not closed", nodeLine));
  if (out.nodes.empty()) return Invalid("the graph has no node");

  // Every stream has one producer, and every stream a node reads is produced.
  std::set<std::string> produced(out.inputStreams.begin(), out.inputStreams.end());
  // The set drops doubles: a, a, b leaves 2 names against 3 declared.
  if (produced.size() != out.inputStreams.size()) return Invalid("an input stream is declared twice");
  // All producers are collected before any reader is checked, so a node may read a stream of a
  // node listed after it.
  for (const NodeConfig& n : out.nodes)
    for (const TaggedName& s : n.outputStreams)
      if (!produced.insert(s.name).second) return Invalid(fmt::format("stream \"{}\" has two producers", s.name));
  for (const NodeConfig& n : out.nodes) {
    for (const TaggedName& s : n.inputStreams)
      if (!produced.count(s.name)) return Invalid(fmt::format("stream \"{}\" is read but never produced", s.name));
    for (const TaggedName& s : n.inputSidePackets)
      if (std::find(out.inputSidePackets.begin(), out.inputSidePackets.end(), s.name) == out.inputSidePackets.end())
        return Invalid(fmt::format("side packet \"{}\" is not a graph input", s.name));
  }
  // A graph input cannot serve as an output stream, even though it counts as produced above.
  for (const std::string& s : out.outputStreams)
    if (!produced.count(s) || std::find(out.inputStreams.begin(), out.inputStreams.end(), s) != out.inputStreams.end())
      return Invalid(fmt::format("output stream \"{}\" is not produced by a node", s));
  return Status::OkStatus();
}

}  // namespace engine::pose
