/*
 * Reads a repository's variables into one list and brings them in line with a declared list. A
 * read asks for numbered pages, validates and collects the entries until an answer has no next
 * link, then compares the count with the reported total. A write indexes the live list by name
 * key, walks the declared list in order and sends a request where the value is absent or differs.
 * Both sides compare names through nameKey, so a name cannot count as a duplicate in one and as
 * new in the other.
 */
#include "internal/gh/variables.hpp"

#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "internal/gh/errors.hpp"
#include "internal/gh/json_decode.hpp"
#include "internal/gh/labels.hpp"
#include "internal/gh/paging.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::gh {

namespace {

using model::VariableEntry;

// The decoder fills the first two fields from the body; next stays false until readVariablesPage
// sets it from the response headers.
struct variablesPage {
  std::vector<VariableEntry> variables;
  int64_t total_count = 0;
  bool next = false;
};

// One bad entry refuses the whole page, so a caller does not get a shortened list that looks
// complete.
Result<variablesPage> decodeVariablesPage(const std::string& body) {
  Result<nlohmann::json> decoded = DecodeJSON(body);
  if (!decoded.ok()) return Error::Wrap("decoding variables: ", decoded.error());
  const nlohmann::json& parsed = *decoded;
  if (!parsed.is_object()) return Error::New("decoding variables: not a JSON object");
  auto total = parsed.find("total_count");
  auto list = parsed.find("variables");
  // The type is tested before the number is read, so a total written as 2.0 or "2" is refused
  // rather than converted.
  if (total == parsed.end() || !total->is_number_integer() || total->get<int64_t>() < 0 || list == parsed.end() ||
      !list->is_array()) {
    return Error::New("decoding variables: missing or invalid total_count or variables");
  }
  if (list->size() > size_t(kVariablesPerPage)) {
    return Error::New(fmt::format("decoding variables: a page of {} variables, more than the {} asked for",
                                  list->size(), kVariablesPerPage));
  }
  variablesPage page;
  page.total_count = total->get<int64_t>();
  for (const auto& item : *list) {
    // Entries that are not objects get end iterators, and the test below rejects them before
    // either iterator is dereferenced. An empty value passes, an empty name does not.
    auto name = item.is_object() ? item.find("name") : item.end();
    auto value = item.is_object() ? item.find("value") : item.end();
    if (!item.is_object() || name == item.end() || !name->is_string() || name->get<std::string>().empty() ||
        value == item.end() || !value->is_string()) {
      return Error::New("decoding variables: missing or invalid name or value");
    }
    page.variables.push_back(VariableEntry{name->get<std::string>(), value->get<std::string>()});
  }
  return page;
}

// The budget is charged before the body is parsed, so its error comes back ahead of any decoding
// error.
Result<variablesPage> readVariablesPage(RESTClient& client, const std::string& owner, const std::string& repo,
                                        int page, PageBudget& budget) {
  auto answer = client.Request(
      "GET", RepoPath(owner, repo, fmt::format("/actions/variables?per_page={}&page={}", kVariablesPerPage, page)), std::nullopt);
  if (!answer.ok()) return boundedHTTPError(answer.error());
  if (Error err = budget.Take(*answer)) return err;
  auto decoded = decodeVariablesPage(answer->body);
  if (!decoded.ok()) return decoded.error();
  decoded->next = hasNextPage(answer->headers);
  return decoded;
}

// The map points into the given list, which must outlive it and must not be resized meanwhile. If
// two names share a key, the later entry wins.
std::map<std::string, const VariableEntry*> byNameKey(const std::vector<VariableEntry>& live) {
  std::map<std::string, const VariableEntry*> out;
  for (const VariableEntry& variable : live) out[nameKey(variable.Name)] = &variable;
  return out;
}

bool variableNeedsWrite(const std::map<std::string, const VariableEntry*>& live, const VariableEntry& declared) {
  auto found = live.find(nameKey(declared.Name));
  return found == live.end() || found->second->Value != declared.Value;
}

// Counts from the given index, that entry included. The live map is not updated after a write, so
// starting at 0 would count finished entries again.
int remainingVariableChanges(const std::map<std::string, const VariableEntry*>& live,
                             const std::vector<VariableEntry>& declared, size_t from) {
  int remaining = 0;
  for (size_t i = from; i < declared.size(); i++) remaining += variableNeedsWrite(live, declared[i]) ? 1 : 0;
  return remaining;
}

/// Creates the variable, or updates the live one (addressed by its live
/// name, which keeps its letter case) with the declared value only.
Error writeVariable(RESTClient& client, const std::string& owner, const std::string& repo,
                    const VariableEntry& declared, const VariableEntry* live) {
  const std::string path = RepoPath(owner, repo, "/actions/variables");
  // Both values are dereferenced unchecked; ApplyVariables has already refused a declared entry
  // without one.
  Error err = live ? sendJSON(client, "PATCH", path + "/" + PathEscape(live->Name), {{"value", *declared.Value}})
                   : sendJSON(client, "POST", path, {{"name", declared.Name}, {"value", *declared.Value}});
  if (err) return Error::Wrap("writing variable " + platform::Quote(declared.Name) + ": ", err);
  return Error();
}

}  // namespace

// The result is all or nothing: an error on a later page discards the entries collected so far.
Result<std::vector<VariableEntry>> ReadVariables(RESTClient& client, const std::string& owner,
                                                 const std::string& repo) {
  std::vector<VariableEntry> variables;
  std::set<std::string> seen;
  PageBudget budget("fetching variables");
  // The loop ends only through a return. The limit is tested before the request, so page 1001 is
  // refused without being fetched.
  for (int number = 1;; number++) {
    if (number > kMaxVariablePages) {
      return Error::New(fmt::format("fetching variables: pagination limit of {} pages exceeded", kMaxVariablePages));
    }
    auto page = readVariablesPage(client, owner, repo, number, budget);
    if (!page.ok()) {
      // This error is about the read as a whole, so it passes without a page number or
      // classification.
      if (page.error().Is<ErrPagesTooLarge>()) return page.error();
      return Error::Wrap(fmt::format("fetching variables page {}: ", number),
                         classifyHTTPError(page.error(), Op(OperationKind::kFetchVariables)));
    }
    for (VariableEntry& variable : page->variables) {
      // The set spans all pages, so TOKEN_HINT on page 1 and token_hint on page 2 collide.
      if (!seen.insert(nameKey(variable.Name)).second) {
        return Error::New("decoding variables: duplicate name " + platform::Quote(variable.Name));
      }
      variables.push_back(std::move(variable));
    }
    if (page->next) {
      // Moving the entries out above leaves the vector's size as it was, so this still tells
      // whether the page held any.
      if (page->variables.empty()) return Error::New("fetching variables: empty page with next link");
      continue;
    }
    // The total of the last page is the one compared: 30 and 5 entries against a total of 36 fail
    // as 35 of 36.
    if (int64_t(variables.size()) != page->total_count) {
      return Error::New(
          fmt::format("fetching variables: received {} of {} entries", variables.size(), page->total_count));
    }
    return variables;
  }
}

VariablesApplied ApplyVariables(RESTClient& client, const std::string& owner, const std::string& repo,
                                const std::vector<VariableEntry>& declared, const std::vector<VariableEntry>* live) {
  VariablesApplied out;
  // This comes before the check of the live list, so with nothing declared a null list is no
  // error.
  if (declared.empty()) return out;
  if (!live) {
    out.err = Error::New("applying variables: current collection is unavailable");
    return out;
  }
  // Both lists are checked in full before the first request, so a missing value cannot leave the
  // repository half updated.
  for (const VariableEntry& variable : *live) {
    if (!variable.Value) {
      out.err = Error::New("applying variables: current value is missing for " + platform::Quote(variable.Name));
      return out;
    }
  }
  for (const VariableEntry& variable : declared) {
    if (!variable.Value) {
      out.err = Error::New("applying variables: desired value is missing for " + platform::Quote(variable.Name));
      return out;
    }
  }
  const auto liveByKey = byNameKey(*live);
  for (size_t i = 0; i < declared.size(); i++) {
    const VariableEntry& want = declared[i];
    auto found = liveByKey.find(nameKey(want.Name));
    const VariableEntry* current = found == liveByKey.end() ? nullptr : found->second;
    // An equal value sends nothing and appears in neither the applied nor the skipped operations.
    if (current && current->Value == want.Value) continue;
    Operation op;
    op.kind = current ? OperationKind::kUpdateVariable : OperationKind::kCreateVariable;
    op.variable = want.Name;
    Error err = writeVariable(client, owner, repo, want, current);
    if (!err) {
      out.value.applied.push_back(op);
      continue;
    }
    if (recordAccessError(out.value, op, err)) continue;
    // Counting starts at the failed entry itself. With four new variables, the first written, the
    // second refused and the third failing, this reads 1 applied, 2 remaining; the refused one is
    // in neither number.
    out.err = Error::Wrap(fmt::format("applying variables: {} applied, {} remaining: ", out.value.applied.size(),
                                      remainingVariableChanges(liveByKey, declared, i)),
                          classifyHTTPError(err, op));
    return out;
  }
  return out;
}

}  // namespace vestak::gh
