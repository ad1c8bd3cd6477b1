/*
 * Implements a small template language in which `[[ ... ]]` holds one command and everything else
 * is copied literally. Template::Parse splits the text into nodes, using Parser to turn each
 * action into a Command tree, and rejects unknown functions at that point. Execute walks the nodes
 * in order and evaluates commands recursively through evalCommand and evalArg, looking up fields
 * only then. Every value is a string, and the first error ends parsing or execution without
 * partial output.
 */
#include "internal/swatch/template.hpp"

#include <variant>

#include "internal/platform/quote.hpp"

namespace vestak::swatch {

namespace {

constexpr std::string_view kOpen = "[[";
constexpr std::string_view kClose = "]]";

// Declared early because a command can hold a parenthesised command as an argument; the shared
// pointer in SubArg works with the incomplete type.
struct Command;

struct FieldArg {
  std::string name;
};
struct StringArg {
  std::string value;
};
struct FuncArg {
  std::string name;
};
struct SubArg {
  std::shared_ptr<const Command> command;
};
using Arg = std::variant<FieldArg, StringArg, FuncArg, SubArg>;

// A function name followed by its arguments, or a single value. The parser never produces one with
// an empty list, which lets evaluation take the first element unchecked.
struct Command {
  std::vector<Arg> args;
  int line = 1;
};

// Supports only `%s` and `%%`. For the arguments "%s/%s", "docs" and "_site" the result is
// "docs/_site".
Result<std::string> builtinPrintf(const std::vector<std::string>& args) {
  if (args.empty()) return Error::New("wrong number of args for printf: want at least 1 got 0");
  const std::string& format = args[0];
  std::string out;
  // Index 0 is the format itself, so the values start at 1.
  size_t next = 1;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= format.size()) return Error::New("printf: format " + platform::Quote(format) + " ends with a lone %");
    char verb = format[++i];
    if (verb == '%') {
      out.push_back('%');
    } else if (verb == 's') {
      if (next >= args.size()) return Error::New("printf: format " + platform::Quote(format) + " needs more arguments");
      out += args[next++];
    } else {
      return Error::New("printf: unsupported verb %" + std::string(1, verb));
    }
  }
  // After a full match `next` has moved past the last argument, so a smaller value means some were
  // never used.
  if (next != args.size()) return Error::New("printf: format " + platform::Quote(format) + " has too many arguments");
  return out;
}

// A cursor over the template text that Template::Parse shares: Parse moves pos_ and line_ across
// literal text, and the parser moves them through an action. It keeps references to the name and
// functions, so those must outlive it.
class Parser {
 public:
  Parser(const std::string& name, std::string_view text, const TemplateFuncs& funcs)
      : name_(name), text_(text), funcs_(funcs) {}

  Error fail(int line, const std::string& msg) const {
    return Error::New(name_ + ":" + std::to_string(line) + ": " + msg);
  }

  // Parses one action starting right after "[[" at pos_; leaves pos_ after "]]".
  Result<std::shared_ptr<const Command>> action() {
    // Saved because line_ moves on while reading, and an unclosed action should be reported where
    // it began.
    int startLine = line_;
    auto cmd = command(startLine, /*nested=*/false);
    if (!cmd.ok()) return cmd.error();
    return *cmd;
  }

  size_t pos_ = 0;
  int line_ = 1;

 private:
  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }

  static bool identChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  // Reads arguments until the closing mark, which is `]]` at the top level and `)` when nested.
  // Blanks between arguments are optional, so `quote.Path` reads as the function `quote` and the
  // field `Path`.
  Result<std::shared_ptr<const Command>> command(int startLine, bool nested) {
    auto cmd = std::make_shared<Command>();
    cmd->line = line_;
    while (true) {
      skipSpace();
      if (pos_ >= text_.size()) return fail(startLine, "unclosed action");
      std::string_view rest = text_.substr(pos_);
      // Tested only between arguments, so a `]]` inside a string literal does not end the action.
      if (!nested && rest.substr(0, kClose.size()) == kClose) {
        pos_ += kClose.size();
        break;
      }
      if (nested && rest[0] == ')') {
        ++pos_;
        break;
      }
      if (rest[0] == ')') return fail(line_, "unexpected right paren");
      if (rest[0] == '(') {
        ++pos_;
        // The recursion consumes the matching `)` itself, so the loop carries on right after it.
        auto sub = command(line_, /*nested=*/true);
        if (!sub.ok()) return sub.error();
        cmd->args.push_back(SubArg{*sub});
        continue;
      }
      if (rest[0] == '"' || rest[0] == '`') {
        auto s = stringLiteral();
        if (!s.ok()) return s.error();
        cmd->args.push_back(StringArg{*s});
        continue;
      }
      if (rest[0] == '.') {
        size_t end = 1;
        while (end < rest.size() && identChar(rest[end])) ++end;
        if (end == 1) return fail(line_, "bad field reference in action");
        cmd->args.push_back(FieldArg{std::string(rest.substr(1, end - 1))});
        pos_ += end;
        continue;
      }
      if (identChar(rest[0])) {
        size_t end = 0;
        while (end < rest.size() && identChar(rest[end])) ++end;
        std::string name(rest.substr(0, end));
        // Rejecting unknown names here is what lets evalCommand use its lookup result without a
        // check. A bare number also lands here and is refused, since digits count as identifier
        // characters.
        if (name != "printf" && funcs_.find(name) == funcs_.end()) {
          return fail(line_, "function " + platform::Quote(name) + " not defined");
        }
        cmd->args.push_back(FuncArg{name});
        pos_ += end;
        continue;
      }
      return fail(line_, "unexpected " + platform::Quote(rest.substr(0, 1)) + " in action");
    }
    if (cmd->args.empty()) return fail(startLine, nested ? "empty parenthesised command" : "missing value for action");
    return std::shared_ptr<const Command>(cmd);
  }

  // Reads both string forms. Backquoted text is taken raw and may span lines, while double-quoted
  // text ends on its line and knows the escapes `\\`, `\"`, `\n` and `\t`.
  Result<std::string> stringLiteral() {
    char quote = text_[pos_++];
    std::string out;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == quote) return out;
      if (c == '\n') {
        if (quote == '"') return fail(line_, "unterminated quoted string");
        // Keeps later error positions right after a raw string that spans lines.
        ++line_;
      }
      if (quote == '"' && c == '\\') {
        if (pos_ >= text_.size()) break;
        char e = text_[pos_++];
        switch (e) {
          case '\\': out.push_back('\\'); break;
          case '"': out.push_back('"'); break;
          case 'n': out.push_back('\n'); break;
          case 't': out.push_back('\t'); break;
          default: return fail(line_, std::string("unsupported escape \\") + e + " in string");
        }
        continue;
      }
      out.push_back(c);
    }
    return fail(line_, "unterminated quoted string");
  }

  const std::string& name_;
  std::string_view text_;
  const TemplateFuncs& funcs_;
};

}  // namespace

struct Template::Node {
  std::string text;                        // literal text, when command is null
  std::shared_ptr<const Command> command;  // an action
};

// Stored strings are copied out of the text, so the caller's buffer need not outlive the call.
Result<Template> Template::Parse(std::string name, std::string_view text, TemplateFuncs funcs) {
  Template t;
  t.name_ = std::move(name);
  t.funcs_ = std::move(funcs);
  // Built from the template's members because the parameters have already been moved from.
  Parser p(t.name_, text, t.funcs_);
  while (p.pos_ < text.size()) {
    size_t open = text.find(kOpen, p.pos_);
    std::string_view literal = text.substr(p.pos_, open == std::string_view::npos ? std::string_view::npos : open - p.pos_);
    if (!literal.empty()) {
      // Newlines in literal text are counted before the action is parsed, so its errors carry the
      // right line.
      for (char c : literal) {
        if (c == '\n') ++p.line_;
      }
      t.nodes_.push_back(std::make_shared<const Node>(Node{std::string(literal), nullptr}));
    }
    if (open == std::string_view::npos) break;
    p.pos_ = open + kOpen.size();
    auto cmd = p.action();
    if (!cmd.ok()) return cmd.error();
    t.nodes_.push_back(std::make_shared<const Node>(Node{std::string(), *cmd}));
  }
  return t;
}

namespace {

// Declared ahead because arguments and commands evaluate each other.
Result<std::string> evalCommand(const std::string& name, const TemplateFuncs& funcs, const Command& cmd,
                                const TemplateFields& fields);

Result<std::string> evalArg(const std::string& name, const TemplateFuncs& funcs, const Arg& arg, int line,
                            const TemplateFields& fields) {
  if (auto* f = std::get_if<FieldArg>(&arg)) {
    auto it = fields.find(f->name);
    // A missing field is an error, not an empty string, so a misspelt name cannot vanish from the
    // output.
    if (it == fields.end()) {
      return Error::New(name + ":" + std::to_string(line) + ": can't evaluate field " + f->name);
    }
    return it->second;
  }
  if (auto* s = std::get_if<StringArg>(&arg)) return s->value;
  if (auto* sub = std::get_if<SubArg>(&arg)) return evalCommand(name, funcs, *sub->command, fields);
  // A function named as an argument is called without arguments.
  Command call;
  // Only a function name gets this far. Wrapping it as the head of a new command makes evalCommand
  // call it with an empty list.
  call.args.push_back(arg);
  call.line = line;
  return evalCommand(name, funcs, call, fields);
}

Result<std::string> evalCommand(const std::string& name, const TemplateFuncs& funcs, const Command& cmd,
                                const TemplateFields& fields) {
  const Arg& head = cmd.args.front();
  auto* fn = std::get_if<FuncArg>(&head);
  if (!fn) {
    // A field, string or parenthesised command cannot be called, so it must stand alone.
    if (cmd.args.size() != 1) {
      return Error::New(name + ":" + std::to_string(cmd.line) + ": can't give argument to non-function");
    }
    return evalArg(name, funcs, head, cmd.line, fields);
  }
  std::vector<std::string> values;
  // Arguments are evaluated from left to right before the call, and the first failure prevents the
  // call.
  for (size_t i = 1; i < cmd.args.size(); ++i) {
    auto v = evalArg(name, funcs, cmd.args[i], cmd.line, fields);
    if (!v.ok()) return v.error();
    values.push_back(std::move(*v));
  }
  Result<std::string> out = std::string();
  // A caller's own `printf` takes precedence over the built-in one.
  if (fn->name == "printf" && funcs.find("printf") == funcs.end()) {
    out = builtinPrintf(values);
  } else {
    out = funcs.find(fn->name)->second(values);
  }
  if (!out.ok()) {
    return Error::Wrap(name + ":" + std::to_string(cmd.line) + ": error calling " + fn->name + ": ", out.error());
  }
  return out;
}

}  // namespace

// Leaves the template unchanged, so one parsed template can be executed repeatedly with different
// fields.
Result<std::string> Template::Execute(const TemplateFields& fields) const {
  std::string out;
  for (const auto& node : nodes_) {
    if (!node->command) {
      out += node->text;
      continue;
    }
    auto v = evalCommand(name_, funcs_, *node->command, fields);
    if (!v.ok()) return v.error();
    out += *v;
  }
  return out;
}

}  // namespace vestak::swatch
