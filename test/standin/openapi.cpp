/*
 * Checks HTTP requests against a REST description in the OpenAPI style. Load turns the JSON
 * document into a list of operations, Find picks the operation whose path template suits a request
 * best, and Check runs the request through route, parameters and body in that order, stopping
 * after the first stage that fails. Parameter texts and JSON bodies both end up in ValidateSchema,
 * which calls itself for nested values and collects readable problems instead of stopping at the
 * first.
 */
#include "test/standin/openapi.hpp"

#include <cctype>
#include <fstream>
#include <sstream>

namespace vestak::standin {

namespace {

// Drops one leading slash and keeps empty segments: `/a//b` gives `a`, an empty text and `b`,
// while an empty path and `/` both give a single empty segment. Find depends on this, since it
// compares segment counts.
std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> out;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      out.emplace_back(path.substr(start));
      return out;
    }
    out.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

std::string typeOf(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "boolean";
  // Integers are tested before numbers because is_number() is true for them as well.
  if (v.is_number_integer() || v.is_number_unsigned()) return "integer";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  if (v.is_array()) return "array";
  return "object";
}

bool fitsType(const std::string& type, const nlohmann::json& v) {
  if (type == "object") return v.is_object();
  if (type == "array") return v.is_array();
  if (type == "string") return v.is_string();
  if (type == "boolean") return v.is_boolean();
  if (type == "integer") return v.is_number_integer() || v.is_number_unsigned();
  if (type == "number") return v.is_number();
  if (type == "null") return v.is_null();
  // A type name not listed above puts no limit on the value.
  return true;
}

/// Checks a query or path parameter's text against its schema.
bool parameterFits(const nlohmann::json& schema, const std::string& text, std::string& why) {
  std::string type = schema.value("type", "string");
  nlohmann::json value;
  if (type == "integer") {
    // Only digits pass, so a signed text such as `-1` is refused here, before any minimum is
    // looked at.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
      why = "not an integer";
      return false;
    }
    // Every 18-digit number fits a long long, so the cut keeps std::stoll from throwing. A text of
    // 20 digits is therefore compared with the schema's bounds by its first 18.
    value = std::stoll(text.size() > 18 ? text.substr(0, 18) : text);
  } else if (type == "boolean") {
    if (text != "true" && text != "false") {
      why = "not a boolean";
      return false;
    }
    value = text == "true";
  } else {
    value = text;
  }
  std::vector<std::string> problems;
  ValidateSchema(schema, value, "value", false, problems);
  if (!problems.empty()) {
    why = problems.front();
    return false;
  }
  return true;
}

}  // namespace

// Turns each `%XX` into its byte and leaves everything else alone, `+` included. On false, `out`
// holds what was decoded before the bad escape.
bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < in.size(); i++) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    // Two characters must follow the percent sign: in `ab%4`, i is 2 and the size 4, so 2 + 2 >= 4
    // refuses it.
    if (i + 2 >= in.size()) return false;
    int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    // For `%2F` this is 2 * 16 + 15 = 47, the slash.
    out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Body properties GitHub accepts that are newer than the copied REST
// description. Their objects do not close their properties, so GitHub's
// own schema allows them; the strict check of unlisted properties lets
// them through by name.
static bool newerThanDescription(const std::string& key) {
  return key == "require_extra_approval_for_unattributed_changes";
}

// Appends one text for each problem and never clears the list, so callers can gather several
// checks in it. `where` grows with the depth, as in `body.rules[0].type`. A keyword the schema
// does not have is not checked.
void ValidateSchema(const nlohmann::json& schema, const nlohmann::json& value, const std::string& where, bool strict,
                    std::vector<std::string>& problems) {
  if (!schema.is_object()) return;
  // Null is settled here alone, because OpenAPI's `nullable` overrides the type that the later
  // checks would insist on. A schema without a type accepts null unless its enum leaves it out.
  if (value.is_null()) {
    bool nullable = schema.value("nullable", false);
    if (schema.contains("type") && schema["type"].is_string() && schema["type"] != "null" && !nullable) {
      problems.push_back(where + ": null is not allowed");
    }
    if (schema.contains("enum") && !nullable) {
      bool listed = false;
      for (const auto& e : schema["enum"]) listed = listed || e.is_null();
      if (!listed) problems.push_back(where + ": null is not one of " + schema["enum"].dump());
    }
    return;
  }
  if (schema.contains("type") && schema["type"].is_string()) {
    std::string type = schema["type"];
    if (!fitsType(type, value)) {
      problems.push_back(where + ": expected " + type + ", got " + typeOf(value));
      // With the wrong type, the remaining checks would only add follow-on problems.
      return;
    }
  }
  if (schema.contains("enum") && schema["enum"].is_array()) {
    bool listed = false;
    for (const auto& e : schema["enum"]) listed = listed || e == value;
    if (!listed) problems.push_back(where + ": " + value.dump() + " is not one of " + schema["enum"].dump());
  }
  if (value.is_number()) {
    // Both bounds are inclusive: a value equal to the minimum or the maximum passes.
    if (schema.contains("minimum") && value.get<double>() < schema["minimum"].get<double>()) {
      problems.push_back(where + ": " + value.dump() + " is below the minimum " + schema["minimum"].dump());
    }
    if (schema.contains("maximum") && value.get<double>() > schema["maximum"].get<double>()) {
      problems.push_back(where + ": " + value.dump() + " is above the maximum " + schema["maximum"].dump());
    }
  }
  if (value.is_object()) {
    if (schema.contains("required") && schema["required"].is_array()) {
      for (const auto& r : schema["required"]) {
        if (r.is_string() && !value.contains(r.get<std::string>())) {
          problems.push_back(where + ": required property \"" + r.get<std::string>() + "\" is missing");
        }
      }
    }
    const nlohmann::json* props = schema.contains("properties") && schema["properties"].is_object() ? &schema["properties"] : nullptr;
    // An absent `additionalProperties` becomes null here, which is neither a boolean nor an
    // object, so the strict test at the end of the chain below decides.
    const nlohmann::json additional = schema.contains("additionalProperties") ? schema["additionalProperties"] : nlohmann::json();
    for (const auto& [key, v] : value.items()) {
      std::string child = where + "." + key;
      // The order decides which rule applies: a listed property uses its own schema, then
      // `additionalProperties` either refuses the rest or gives them a schema, and only keys left
      // over by both reach the strict test. A schema that lists no properties has nothing to be
      // strict about.
      if (props && props->contains(key)) {
        ValidateSchema((*props)[key], v, child, strict, problems);
      } else if (additional.is_boolean() && !additional.get<bool>()) {
        problems.push_back(child + ": unknown property");
      } else if (additional.is_object()) {
        ValidateSchema(additional, v, child, strict, problems);
      } else if (strict && props && !newerThanDescription(key)) {
        problems.push_back(child + ": unknown property");
      }
    }
  }
  if (value.is_array() && schema.contains("items")) {
    for (size_t i = 0; i < value.size(); i++) {
      ValidateSchema(schema["items"], value[i], where + "[" + std::to_string(i) + "]", strict, problems);
    }
  }
  if (schema.contains("allOf") && schema["allOf"].is_array()) {
    // Every part has to hold, so their problems go straight into the caller's list.
    for (const auto& s : schema["allOf"]) ValidateSchema(s, value, where, strict, problems);
  }
  for (const char* key : {"oneOf", "anyOf"}) {
    if (!schema.contains(key) || !schema[key].is_array()) continue;
    size_t fits = 0;
    std::vector<std::string> first_problems;
    for (const auto& s : schema[key]) {
      // Each alternative gets its own list, since a failed one is no problem as long as another
      // fits.
      std::vector<std::string> p;
      ValidateSchema(s, value, where, strict, p);
      if (p.empty()) {
        fits++;
      } else if (first_problems.empty() || p.size() < first_problems.size()) {
        // Keeps the shortest list as the closest alternative: after one with three problems, one
        // with a single problem replaces it, and a tie keeps the earlier.
        first_problems = p;
      }
    }
    bool one = std::string(key) == "oneOf";
    if (fits == 0) {
      std::string detail = first_problems.empty() ? std::string() : " (closest: " + first_problems.front() + ")";
      problems.push_back(where + ": fits none of the " + key + " alternatives" + detail);
    } else if (one && fits > 1) {
      // Two fitting alternatives break `oneOf`, while `anyOf` is content with one or more.
      problems.push_back(where + ": fits " + std::to_string(fits) + " of the oneOf alternatives");
    }
  }
}

Result<RestDescription> RestDescription::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error::New("reading REST description \"" + path + "\"");
  std::stringstream ss;
  ss << in.rdbuf();
  auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
  if (doc.is_discarded() || !doc.contains("operations") || !doc["operations"].is_array()) {
    return Error::New("parsing REST description \"" + path + "\"");
  }
  RestDescription d;
  for (const auto& op : doc["operations"]) {
    Operation o;
    o.method = op.value("method", "");
    // Find upper-cases its method too, so the two compare exactly. The cast is needed because
    // std::toupper is undefined for negative char values.
    for (char& c : o.method) c = char(std::toupper(static_cast<unsigned char>(c)));
    o.path = op.value("path", "");
    o.operation_id = op.value("operationId", "");
    o.parameters = op.contains("parameters") ? op["parameters"] : nlohmann::json::array();
    // Null records that the operation takes no body; Check relies on this to refuse one.
    o.request_body = op.contains("requestBody") ? op["requestBody"] : nlohmann::json();
    o.responses = op.contains("responses") ? op["responses"] : nlohmann::json::object();
    d.operations_.push_back(std::move(o));
  }
  return d;
}

// The match points into `operations_`, so it must not outlive this description. Without a fitting
// template its operation stays null.
Match RestDescription::Find(std::string_view method, std::string_view raw_path) const {
  std::string m(method);
  for (char& c : m) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Splitting comes before decoding, so an escaped slash stays inside its segment: `a%2Fb` is one
  // segment with the value `a/b`.
  std::vector<std::string> segments = splitPath(raw_path);
  Match best;
  // Starting below zero lets a template made only of parameters win. For `/a/b`, the template
  // `/a/b` scores 2 and beats `/a/{x}` with 1; on equal scores the first one listed stays.
  int best_literals = -1;
  for (const auto& op : operations_) {
    if (op.method != m) continue;
    std::vector<std::string> tmpl = splitPath(op.path);
    if (tmpl.size() != segments.size()) continue;
    Match candidate;
    candidate.operation = &op;
    int literals = 0;
    bool fits = true;
    for (size_t i = 0; i < tmpl.size() && fits; i++) {
      std::string decoded;
      if (!PercentDecode(segments[i], decoded)) {
        fits = false;
        break;
      }
      // A parameter takes up a whole segment, and its name is stored without the braces. Any other
      // segment must equal the request's raw text, so an escaped spelling of a literal does not
      // match.
      if (tmpl[i].size() > 2 && tmpl[i].front() == '{' && tmpl[i].back() == '}') {
        // An empty segment cannot fill a parameter, so `/a/` does not match `/a/{x}`.
        if (decoded.empty()) fits = false;
        candidate.path_params[tmpl[i].substr(1, tmpl[i].size() - 2)] = decoded;
      } else if (tmpl[i] == segments[i]) {
        literals++;
      } else {
        fits = false;
      }
    }
    if (fits && literals > best_literals) {
      best = candidate;
      best_literals = literals;
    }
  }
  return best;
}

// An unknown route gives 404, bad parameters 400 and a bad body 422. When nothing is wrong, the
// status keeps the value CheckResult starts with.
CheckResult RestDescription::Check(std::string_view method, std::string_view raw_path,
                                   const std::multimap<std::string, std::string>& query,
                                   std::string_view content_type, std::string_view body, bool strict) const {
  CheckResult r;
  std::string label = std::string(method) + " " + std::string(raw_path);
  r.match = Find(method, raw_path);
  if (!r.match.operation) {
    r.violations.push_back(label + ": no such operation in the REST description");
    r.status = 404;
    return r;
  }
  const Operation& op = *r.match.operation;
  // From here on messages name the template instead of the raw path, so requests for different
  // values share one label.
  label = op.method + " " + op.path;
  // Path and query parameters.
  std::map<std::string, const nlohmann::json*> query_params;
  for (const auto& p : op.parameters) {
    std::string in = p.value("in", "");
    std::string name = p.value("name", "");
    nlohmann::json schema = p.contains("schema") ? p["schema"] : nlohmann::json::object();
    if (in == "path") {
      auto it = r.match.path_params.find(name);
      std::string why;
      if (it != r.match.path_params.end() && !parameterFits(schema, it->second, why)) {
        r.violations.push_back(label + ": path parameter " + name + "=" + it->second + ": " + why);
      }
    } else if (in == "query") {
      // The pointer leads into the operation's own parameter list, which does not change during
      // this call.
      query_params[name] = &p;
      if (p.value("required", false) && query.find(name) == query.end()) {
        r.violations.push_back(label + ": required query parameter " + name + " is missing");
      }
    }
  }
  // A name given more than once is checked for each of its values.
  for (const auto& [name, value] : query) {
    auto it = query_params.find(name);
    if (it == query_params.end()) {
      r.violations.push_back(label + ": unknown query parameter " + name);
      continue;
    }
    nlohmann::json schema = it->second->contains("schema") ? (*it->second)["schema"] : nlohmann::json::object();
    std::string why;
    if (!parameterFits(schema, value, why)) r.violations.push_back(label + ": query parameter " + name + "=" + value + ": " + why);
  }
  // All parameter problems are reported together, and the body is looked at only when there are
  // none.
  if (!r.violations.empty()) {
    r.status = 400;
    return r;
  }
  // Body.
  bool has_body = !body.empty();
  if (op.request_body.is_null()) {
    if (has_body) {
      r.violations.push_back(label + ": the operation takes no request body");
      r.status = 422;
    }
    return r;
  }
  // Leaving out a body that is not marked as required is no violation.
  if (!has_body) {
    if (op.request_body.value("required", false)) {
      r.violations.push_back(label + ": the request body is required");
      r.status = 422;
    }
    return r;
  }
  std::string ct(content_type);
  for (char& c : ct) c = char(std::tolower(static_cast<unsigned char>(c)));
  // A prefix test on the lower-cased text also accepts parameters, as in `Application/JSON;
  // charset=utf-8`.
  if (ct.rfind("application/json", 0) != 0) {
    r.violations.push_back(label + ": body sent as " + (ct.empty() ? std::string("no content type") : ct) +
                           ", not application/json");
    r.status = 422;
    return r;
  }
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) {
    r.violations.push_back(label + ": the body is not JSON");
    r.status = 422;
    return r;
  }
  const auto& content = op.request_body.contains("content") ? op.request_body["content"] : nlohmann::json::object();
  if (content.contains("application/json") && content["application/json"].contains("schema")) {
    ValidateSchema(content["application/json"]["schema"], value, "body", strict, r.violations);
    // ValidateSchema knows only the place inside the body, so the operation is put in front here.
    // The list was empty before that call, so no text gets the label twice.
    for (auto& v : r.violations) v = label + ": " + v;
  }
  if (!r.violations.empty()) r.status = 422;
  return r;
}

}  // namespace vestak::standin
