/*
 * Parses one YAML document into a tree of nodes with tags, styles, positions and line comments.
 * Parse first refuses text that checkText rejects, then Builder pulls libfyaml events one by one
 * and handle turns them into nodes, using stack_ for the open collections and anchors_ for the
 * names aliases can refer to. The nodes live in the document's shared storage and point at one
 * another there. The first error ends the run; errors of the parser itself are caught by
 * captureDiag and rewritten by diagError into the same line and column form.
 */
#include "internal/yaml/node.hpp"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <libfyaml.h>

#include "internal/platform/quote.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::yaml {

namespace {

// Deeper nesting than this is refused: no configuration needs it, and the
// recursive readers above this layer must not run out of stack.
constexpr size_t kMaxDepth = 512;

std::string at(int line, int column, std::string_view message) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + std::string(message);
}

// Refuses text the parser would drop or cut short: invalid UTF-8 and NUL.
Error checkText(std::string_view text) {
  // Positions start at 1, and the column counts characters, not bytes: a two-byte character moves
  // it by one.
  int line = 1;
  int column = 1;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) return Error::New(at(line, column, "NUL byte in YAML input"));
    platform::DecodedRune r = platform::DecodeRune(text.substr(i));
    if (!r.valid) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02x", c);
      return Error::New(at(line, column, std::string("invalid UTF-8 byte 0x") + hex + " in YAML input"));
    }
    // A line ends at a line feed or a lone carriage return. In a CRLF pair the carriage return
    // changes nothing and the line feed moves on, so the pair counts as one line end.
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      column = 1;
    } else if (c != '\r') {
      ++column;
    }
    i += r.size;
  }
  return Error();
}

bool isCoreBool(std::string_view t) {
  return t == "true" || t == "True" || t == "TRUE" || t == "false" || t == "False" || t == "FALSE";
}

bool allOf(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A sign is accepted before decimal digits only: -7 matches, but -0x1F does not and ends up as a
// string.
bool isCoreInt(std::string_view t) {
  if (t.size() > 2 && t[0] == '0' && t[1] == 'o') return allOf(t.substr(2), isOctal);
  if (t.size() > 2 && t[0] == '0' && t[1] == 'x') return allOf(t.substr(2), isHex);
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  return allOf(t, isDigit);
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isCoreFloatNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  size_t intDigits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++intDigits;
  size_t fracDigits = 0;
  bool dot = false;
  if (i < t.size() && t[i] == '.') {
    dot = true;
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++fracDigits;
  }
  // At least one digit is needed beside the dot: 1. and .5 pass, a lone dot does not.
  if (intDigits == 0 && fracDigits == 0) return false;
  if (intDigits == 0 && !dot) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == t.size();
}

bool isCoreFloat(std::string_view t) {
  if (isCoreFloatNumber(t)) return true;
  std::string_view u = t;
  // The sign may precede infinity only; NaN is compared with the unstripped text, so -.nan stays a
  // string.
  if (!u.empty() && (u[0] == '-' || u[0] == '+')) u.remove_prefix(1);
  if (u == ".inf" || u == ".Inf" || u == ".INF") return true;
  return t == ".nan" || t == ".NaN" || t == ".NAN";
}

// Copies the text out, because the token belongs to an event that Run frees right after handle. An
// absent token gives the empty text.
std::string tokenText(struct fy_token* token) {
  if (!token) return std::string();
  size_t len = 0;
  const char* text = fy_token_get_text(token, &len);
  return text ? std::string(text, len) : std::string();
}

// "tag:yaml.org,2002:str" -> "!!str"; a non-specific "!" -> the default.
std::string shortTag(const std::string& tag, std::string_view nonSpecific) {
  static constexpr std::string_view kPrefix = "tag:yaml.org,2002:";
  if (tag.empty() || tag == "!") return std::string(nonSpecific);
  if (tag.starts_with(kPrefix)) return "!!" + tag.substr(kPrefix.size());
  return tag;
}

// The first error line a libfyaml diagnostic writes:
// "<source>:L:C: error: message".
struct DiagCapture {
  std::string first;
  bool done = false;
};

void captureDiag(struct fy_diag*, void* user, const char* buf, size_t len) {
  auto* cap = static_cast<DiagCapture*>(user);
  // Later output is ignored, so the report names the first error and not those that follow it.
  if (cap->done) return;
  cap->first.assign(buf, len);
  cap->done = true;
}

bool parseInt(std::string_view s, int& out) {
  // Nine digits at most, since 999999999 fits in an int and no overflow test is then needed.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (!isDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::string ResolvePlainTag(std::string_view text) {
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return std::string(kNullTag);
  if (isCoreBool(text)) return std::string(kBoolTag);
  // Integers must be tried before floats: isCoreFloatNumber also accepts plain digits, so 42 would
  // otherwise become !!float.
  if (isCoreInt(text)) return std::string(kIntTag);
  if (isCoreFloat(text)) return std::string(kFloatTag);
  return std::string(kStrTag);
}

const std::string& Node::Tag() const {
  if (alias_) return alias_->tag_;
  return tag_;
}

// One step is enough: anchors are recorded for scalars and collections, not for alias nodes, so a
// target is never itself an alias.
const Node& Node::Resolved() const { return alias_ ? *alias_ : *this; }

bool Node::IsNull() const {
  const Node& r = Resolved();
  return r.kind_ == Kind::kScalar && r.tag_ == kNullTag;
}

Error ErrorAt(const Node& node, std::string_view message) {
  return Error::New(at(node.Line(), node.Column(), message));
}

struct Document::Storage {
  // A deque, because emplace_back leaves references to earlier elements valid; children, aliases
  // and the stack all hold raw node pointers, which a growing vector would break.
  std::deque<Node> nodes;
  const Node* root = nullptr;
};

// A document without storage shares one static empty mapping. Parse("{}") gives a document with a
// root of its own, so filling the static does not depend on this fallback.
const Node& Document::Root() const {
  if (storage_ && storage_->root) return *storage_->root;
  static const Document empty = *Parse("{}");
  return *empty.storage_->root;
}

// Builds the tree from the parser's event stream.
class Builder {
 public:
  // Only views the text, so the caller keeps it alive through Run; the nodes copy what they need.
  explicit Builder(std::string_view text) : text_(text), storage_(std::make_shared<Document::Storage>()) {}

  Result<Document> Run() {
    DiagCapture capture;
    struct fy_diag_cfg dcfg;
    fy_diag_cfg_default(&dcfg);
    // No output stream: messages go to captureDiag, which writes into capture, so capture has to
    // outlive diag.
    dcfg.fp = nullptr;
    dcfg.output_fn = captureDiag;
    dcfg.user = &capture;
    dcfg.level = FYET_ERROR;
    dcfg.colorize = false;
    struct fy_diag* diag = fy_diag_create(&dcfg);
    if (!diag) return Error::New("creating the YAML diagnostics failed");

    struct fy_parse_cfg cfg = {};
    // Duplicate keys must get past the parser, so that FirstDuplicateKey can find them and
    // MappingPairs can name both positions.
    cfg.flags = static_cast<enum fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2 | FYPCF_JSON_NONE |
                                                     FYPCF_ALLOW_DUPLICATE_KEYS);
    cfg.diag = diag;
    struct fy_parser* parser = fy_parser_create(&cfg);
    if (!parser) {
      fy_diag_destroy(diag);
      return Error::New("creating the YAML parser failed");
    }
    Error err;
    if (fy_parser_set_string(parser, text_.data(), text_.size()) != 0) {
      err = Error::New("setting the YAML parser input failed");
    }
    while (!err) {
      struct fy_event* event = fy_parser_parse(parser);
      if (!event) break;
      err = handle(event);
      fy_parser_event_free(parser, event);
    }
    // Has to be read before the parser is destroyed.
    const bool streamError = fy_parser_get_stream_error(parser);
    fy_parser_destroy(parser);
    fy_diag_destroy(diag);
    if (err) return err;
    // Events that stop with a collection still open also mean broken input, even without a stream
    // error.
    if (streamError || !stack_.empty()) return diagError(capture);

    // Input that gives no node at all reads as an empty mapping instead of failing.
    if (!storage_->root) {
      Node& empty = storage_->nodes.emplace_back();
      empty.kind_ = Kind::kMapping;
      empty.style_ = Style::kBlock;
      empty.tag_ = std::string(kMapTag);
      storage_->root = &empty;
    }
    Document doc;
    doc.storage_ = storage_;
    return doc;
  }

 private:
  Error diagError(const DiagCapture& capture) const {
    std::string line = capture.first;
    if (size_t nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
    static constexpr std::string_view kMarker = ": error: ";
    size_t pos = line.find(kMarker);
    if (pos != std::string::npos) {
      std::string_view head(line.data(), pos);
      std::string message = line.substr(pos + kMarker.size());
      size_t c = head.rfind(':');
      if (c != std::string_view::npos) {
        size_t l = head.rfind(':', c - 1);
        int ln = 0;
        int col = 0;
        if (l != std::string_view::npos && parseInt(head.substr(l + 1, c - l - 1), ln) &&
            parseInt(head.substr(c + 1), col)) {
          return Error::New(at(ln, col, message));
        }
      }
      // Without a readable position, the last one that noteEnd recorded has to serve.
      return Error::New(at(lastLine_, lastColumn_, message));
    }
    return Error::New(at(lastLine_, lastColumn_, line.empty() ? "invalid YAML" : line));
  }

  // Position of a mark, and the node's position corrected to its first
  // character (the parser marks a quoted scalar's content and an alias's
  // name).
  void place(Node& node, const struct fy_mark* mark, char before) {
    if (!mark) {
      node.line_ = lastLine_;
      node.column_ = lastColumn_;
      return;
    }
    node.line_ = mark->line + 1;
    node.column_ = mark->column + 1;
    // Steps back only if the expected sign stands just before the mark. For v: "a" the mark is on
    // the a, column 5 counted from 1, and the node gets column 4.
    if (before && mark->input_pos > 0 && mark->input_pos <= text_.size() && text_[mark->input_pos - 1] == before &&
        node.column_ > 1) {
      --node.column_;
    }
  }

  void noteEnd(const struct fy_mark* mark) {
    if (!mark) return;
    lastLine_ = mark->line + 1;
    lastColumn_ = mark->column + 1;
  }

  // The comment after `end` on the same line, from its "#" to the line end.
  std::string commentAfter(size_t end) const {
    // Only blanks may stand between the node and its #. In [a, b] # c a comma follows a and a
    // bracket follows b, so the comment goes to the list and to neither item.
    size_t i = end;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t')) ++i;
    if (i >= text_.size() || text_[i] != '#') return std::string();
    size_t stop = i;
    while (stop < text_.size() && text_[stop] != '\n' && text_[stop] != '\r') ++stop;
    return std::string(text_.substr(i, stop - i));
  }

  Error attach(Node& node) {
    if (stack_.empty()) {
      if (!storage_->root) storage_->root = &node;
      return Error();
    }
    // Appending in event order is what makes a mapping's children alternate key and value, as
    // Pairs expects.
    stack_.back()->children_.push_back(&node);
    return Error();
  }

  Error handle(struct fy_event* event) {
    const struct fy_mark* start = fy_event_start_mark(event);
    const struct fy_mark* end = fy_event_end_mark(event);
    switch (event->type) {
      case FYET_DOCUMENT_START: {
        ++documents_;
        if (documents_ > 1) {
          int line = start ? start->line + 1 : lastLine_;
          int column = start ? start->column + 1 : lastColumn_;
          return Error::New(at(line, column, "a second YAML document is not allowed; the file must hold one document"));
        }
        return Error();
      }
      case FYET_MAPPING_START:
      case FYET_SEQUENCE_START: {
        const bool mapping = event->type == FYET_MAPPING_START;
        // The stack holds the open collections, so 512 may be open at once and the 513th is
        // refused at its own start.
        if (stack_.size() >= kMaxDepth) {
          int line = start ? start->line + 1 : lastLine_;
          int column = start ? start->column + 1 : lastColumn_;
          return Error::New(at(line, column, "YAML nesting deeper than " + std::to_string(kMaxDepth) + " levels"));
        }
        Node& node = storage_->nodes.emplace_back();
        node.kind_ = mapping ? Kind::kMapping : Kind::kSequence;
        node.style_ = fy_event_get_node_style(event) == FYNS_FLOW ? Style::kFlow : Style::kBlock;
        struct fy_token* tag = mapping ? event->mapping_start.tag : event->sequence_start.tag;
        struct fy_token* anchor = mapping ? event->mapping_start.anchor : event->sequence_start.anchor;
        node.tag_ = shortTag(tokenText(tag), mapping ? kMapTag : kSeqTag);
        node.anchor_ = tokenText(anchor);
        place(node, start, 0);
        noteEnd(end);
        // Attach before push: the top of the stack is still the parent here, and after the push it
        // is the node itself.
        if (Error err = attach(node)) return err;
        stack_.push_back(&node);
        return Error();
      }
      case FYET_MAPPING_END:
      case FYET_SEQUENCE_END: {
        if (stack_.empty()) return Error();
        Node* node = stack_.back();
        stack_.pop_back();
        if (node->style_ == Style::kFlow && end) node->lineComment_ = commentAfter(end->input_pos);
        noteEnd(end);
        // An anchor is defined once its node is complete, so no alias can
        // stand inside the node it names.
        if (!node->anchor_.empty()) anchors_[node->anchor_] = node;
        return Error();
      }
      case FYET_SCALAR: {
        Node& node = storage_->nodes.emplace_back();
        node.kind_ = Kind::kScalar;
        node.text_ = tokenText(event->scalar.value);
        node.anchor_ = tokenText(event->scalar.anchor);
        char quote = 0;
        switch (fy_event_get_node_style(event)) {
          case FYNS_SINGLE_QUOTED:
            node.style_ = Style::kSingleQuoted;
            quote = '\'';
            break;
          case FYNS_DOUBLE_QUOTED:
            node.style_ = Style::kDoubleQuoted;
            quote = '"';
            break;
          case FYNS_LITERAL:
            node.style_ = Style::kLiteral;
            break;
          case FYNS_FOLDED:
            node.style_ = Style::kFolded;
            break;
          default:
            node.style_ = Style::kPlain;
            break;
        }
        const std::string tag = tokenText(event->scalar.tag);
        // An explicit tag wins. Otherwise only an untagged plain scalar is resolved by its text: 5
        // becomes !!int, while "5" and ! 5 become !!str.
        if (!tag.empty() && tag != "!") {
          node.tag_ = shortTag(tag, kStrTag);
        } else if (node.style_ == Style::kPlain && tag.empty()) {
          node.tag_ = ResolvePlainTag(node.text_);
        } else {
          node.tag_ = std::string(kStrTag);
        }
        place(node, start, quote);
        if (end && (node.style_ == Style::kPlain || quote)) {
          size_t stop = end->input_pos;
          // Where the end mark falls on the closing quote, the quote has to be skipped before
          // looking for a comment.
          if (quote && stop < text_.size() && text_[stop] == quote) ++stop;
          node.lineComment_ = commentAfter(stop);
        }
        noteEnd(end);
        // A name used again replaces the older anchor for later aliases; those already bound keep
        // their node.
        if (!node.anchor_.empty()) anchors_[node.anchor_] = &node;
        return attach(node);
      }
      case FYET_ALIAS: {
        Node& node = storage_->nodes.emplace_back();
        node.kind_ = Kind::kAlias;
        node.style_ = Style::kAlias;
        node.text_ = tokenText(event->alias.anchor);
        place(node, start, '*');
        if (end) node.lineComment_ = commentAfter(end->input_pos);
        noteEnd(end);
        auto it = anchors_.find(node.text_);
        // Also catches an alias inside the collection it names, since that anchor is recorded only
        // at the collection's end.
        if (it == anchors_.end()) {
          return Error::New(at(node.line_, node.column_, "unknown anchor " + platform::Quote(node.text_) + " referenced"));
        }
        node.alias_ = it->second;
        return attach(node);
      }
      default:
        noteEnd(end);
        return Error();
    }
  }

  std::string_view text_;
  std::shared_ptr<Document::Storage> storage_;
  // Open collections, outermost first; the last one receives the next node.
  std::vector<Node*> stack_;
  std::map<std::string, const Node*> anchors_;
  int documents_ = 0;
  // End of the latest event that had an end mark, used where a start mark or a parser position is
  // lacking.
  int lastLine_ = 1;
  int lastColumn_ = 1;
};

Result<Document> Parse(std::string_view text) {
  // Runs first, so libfyaml sees only valid UTF-8 without NUL bytes.
  if (Error err = checkText(text)) return err;
  Builder builder(text);
  return builder.Run();
}

}  // namespace vestak::yaml
