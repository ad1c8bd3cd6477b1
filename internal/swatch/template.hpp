#pragma once
// A small text template for catalogue files whose own syntax uses "{{" and
// "${{": actions stand between "[[" and "]]", everything else is copied as
// it is. An action is a field (`.Path`), a string literal, or a call of a
// known function with its arguments, where an argument may itself be a
// parenthesised call: `[[quote (printf "%s/public" .Path)]]`.
//
// Built-in functions: `printf` (the verbs %s and %%) and whatever the
// caller adds (`quote`). Every value is a text.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::swatch {

using TemplateFunc = std::function<Result<std::string>(const std::vector<std::string>& args)>;
using TemplateFuncs = std::map<std::string, TemplateFunc, std::less<>>;
using TemplateFields = std::map<std::string, std::string, std::less<>>;

class Template {
 public:
  /// Parses `text` under `name` (used in messages as "name:line: ...").
  /// A call of a function that is neither built in nor in `funcs`, an
  /// unclosed action or string, or an empty action is an error.
  static Result<Template> Parse(std::string name, std::string_view text, TemplateFuncs funcs);

  /// Fills the actions from `fields`; a field that `fields` lacks, a wrong
  /// number of arguments or a failing function is an error.
  Result<std::string> Execute(const TemplateFields& fields) const;

  struct Node;

 private:
  std::string name_;
  TemplateFuncs funcs_;
  std::vector<std::shared_ptr<const Node>> nodes_;
};

}  // namespace vestak::swatch
