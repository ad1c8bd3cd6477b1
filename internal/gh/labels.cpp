/*
 * Reads a repository's labels page by page and writes the declared ones that differ. ReadLabels
 * follows next links under a page cap and one size budget, and decodes each page strictly.
 * ApplyLabels makes no read of its own: it compares the declared labels with the live list it is
 * given, matched through nameKey, and sends one create or update for each label that needs it. A
 * failed write goes through labelWriteError, which decides whether the loop goes on.
 */
#include "internal/gh/labels.hpp"

#include <iterator>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "internal/gh/errors.hpp"
#include "internal/gh/json_decode.hpp"
#include "internal/gh/json_members.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::gh {

namespace {

using model::LabelEntry;

// A page is taken whole or refused: one bad item fails it. A label whose description is null or
// absent is still good and gets empty text.
Result<std::vector<LabelEntry>> decodeLabels(const std::string& body) {
  Result<nlohmann::json> parsed = DecodeJSON(body);
  if (!parsed.ok()) return Error::Wrap("decoding labels: ", parsed.error());
  if (!parsed->is_array()) return Error::New("decoding labels: not a list of labels");
  if (parsed->size() > size_t(kLabelsPerPage)) {
    return Error::New(fmt::format("decoding labels: a page of {} labels, more than the {} asked for", parsed->size(),
                                  kLabelsPerPage));
  }
  std::vector<LabelEntry> out;
  for (const auto& item : *parsed) {
    if (!item.is_object()) return Error::New("decoding labels: not a list of labels");
    MemberReader members(item, "labels");
    LabelEntry label{members.Text("name"), members.Text("color"), members.Text("description")};
    // One check covers the three reads above, since the reader keeps its first mismatch. They run
    // in the order written, so a label with a wrong name and a wrong color reports the name.
    if (members.err()) return members.err();
    out.push_back(std::move(label));
  }
  return out;
}

// The map holds pointers into `live`, so that vector must outlive it and stay unchanged while the
// map is in use.
std::map<std::string, const LabelEntry*> byNameKey(const std::vector<LabelEntry>& live) {
  std::map<std::string, const LabelEntry*> out;
  for (const LabelEntry& label : live) out[nameKey(label.Name)] = &label;  // a later one wins
  return out;
}

/// Whether the declared label is missing live or differs from it.
bool labelNeedsWrite(const std::map<std::string, const LabelEntry*>& live, const LabelEntry& declared) {
  auto found = live.find(nameKey(declared.Name));
  return found == live.end() || model::LabelNeedsUpdate(*found->second, declared);
}

/// The declared labels from `from` (included) to the end that need a write.
int remainingLabelChanges(const std::map<std::string, const LabelEntry*>& live,
                          const std::vector<LabelEntry>& declared, size_t from) {
  int remaining = 0;
  for (size_t i = from; i < declared.size(); i++) remaining += labelNeedsWrite(live, declared[i]) ? 1 : 0;
  return remaining;
}

Error createLabel(RESTClient& client, const std::string& owner, const std::string& repo, const LabelEntry& label) {
  nlohmann::json body = {{"name", label.Name}, {"color", label.Color}, {"description", label.Description}};
  if (Error err = sendJSON(client, "POST", RepoPath(owner, repo, "/labels"), body)) {
    return Error::Wrap("creating label " + platform::Quote(label.Name) + ": ", err);
  }
  return Error();
}

Error updateLabel(RESTClient& client, const std::string& owner, const std::string& repo, const LabelEntry& live,
                  const LabelEntry& declared) {
  // The live name addresses the label and the declared one travels as new_name. With "bug" live
  // and "Bug" declared, the request goes to /labels/bug and carries new_name "Bug". The path part
  // is escaped because a label name is free text.
  nlohmann::json body = {{"color", declared.Color}, {"description", declared.Description}, {"new_name", declared.Name}};
  if (Error err = sendJSON(client, "PATCH", RepoPath(owner, repo, "/labels/" + PathEscape(live.Name)), body)) {
    return Error::Wrap("updating label " + platform::Quote(live.Name) + ": ", err);
  }
  return Error();
}

/// The failure classified; a rate limit stays recognisable as one.
Error labelRateLimitError(const Error& err, const Operation& op) { return classifyHTTPError(err, op); }

/// A rate limit ends the call with the counts, a scope refusal is recorded
/// (no error), anything else ends the call as it came.
Error labelWriteError(ApplyResult& result, const Error& err, const Operation& op, int written, int remaining) {
  // The classified form serves the rate limit test and its message; the refusal record and the
  // final return below use the original err.
  Error classified = labelRateLimitError(err, op);
  if (isRateLimitError(classified)) {
    return Error::Wrap(fmt::format("rate limited while applying labels: {} applied, {} remaining: ", written, remaining),
                       classified);
  }
  // An empty error tells ApplyLabels to carry on with the next label.
  if (recordAccessError(result, op, err)) return Error();
  return err;
}

}  // namespace

// Live and declared names both pass through this key. Changing it changes which labels count as
// the same, and so whether a declared label is updated or created.
std::string nameKey(const std::string& name) {
  return platform::LowerASCII(name);
}

Result<std::vector<LabelEntry>> ReadLabels(RESTClient& client, const std::string& owner, const std::string& repo) {
  std::vector<LabelEntry> labels;
  // Lives outside the loop so that it adds up all pages; made anew for each page, it would bound
  // only single pages.
  PageBudget budget("fetching labels");
  for (int page = 1;; page++) {
    // Page 1000 is still fetched; only a next link on it leads here. The result is then an error,
    // not the labels gathered so far, so a caller cannot take a partial list for the full one.
    if (page > kMaxLabelPages) {
      return Error::New(fmt::format("fetching labels: pagination limit of {} pages exceeded", kMaxLabelPages));
    }
    auto answer = client.Request("GET", RepoPath(owner, repo, fmt::format("/labels?per_page={}&page={}", kLabelsPerPage, page)),
                                 std::nullopt);
    if (!answer.ok()) {
      return Error::Wrap(fmt::format("fetching labels page {}: ", page), boundedHTTPError(answer.error()));
    }
    // Charged before decoding, so a page that exceeds the budget is not parsed.
    if (Error err = budget.Take(*answer)) return err;
    auto decoded = decodeLabels(answer->body);
    if (!decoded.ok()) return decoded.error();
    labels.insert(labels.end(), std::make_move_iterator(decoded->begin()), std::make_move_iterator(decoded->end()));
    // The next link decides, not the number of labels, so a short or empty page in the middle does
    // not end the read.
    if (!hasNextPage(answer->headers)) return labels;
  }
}

LabelsApplied ApplyLabels(RESTClient& client, const std::string& owner, const std::string& repo,
                          const std::vector<LabelEntry>& declared, const std::vector<LabelEntry>& live) {
  LabelsApplied out;
  ApplyResult& result = out.value;
  // Built once and not updated by the writes below, so both the choice between create and update
  // and the remaining count rest on the state before the call.
  const auto liveByKey = byNameKey(live);
  for (size_t i = 0; i < declared.size(); i++) {
    const LabelEntry& want = declared[i];
    auto found = liveByKey.find(nameKey(want.Name));
    Operation op;
    Error err;
    if (found != liveByKey.end()) {
      // A label that already matches costs no request and is not listed as applied.
      if (!model::LabelNeedsUpdate(*found->second, want)) continue;
      op = UpdateLabelOp(want.Name);
      err = updateLabel(client, owner, repo, *found->second, want);
    } else {
      op = CreateLabelOp(want.Name);
      err = createLabel(client, owner, repo, want);
    }
    if (!err) {
      result.applied.push_back(op);
      continue;
    }
    // Counting starts at i, so the label that just failed is among the remaining. With five labels
    // that all need a write and a rate limit on the third, the message says 2 applied, 3
    // remaining.
    out.err = labelWriteError(result, err, op, int(result.applied.size()),
                              remainingLabelChanges(liveByKey, declared, i));
    // The operations applied before the failure go back together with the error.
    if (out.err) return out;
  }
  return out;
}

}  // namespace vestak::gh
