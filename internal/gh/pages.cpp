/*
 * Reads and writes a repository's GitHub Pages site and its github-pages deployment environment.
 * The read functions check an answer and decode it into a state; the apply functions take such a
 * state, send the writes it still needs and record each success at once, so a result that carries
 * an error still tells what was written. ApplyPages goes through creation, build type, domain and
 * HTTPS in that order, reading the site again before the last step. ApplyPagesEnvironment demands
 * a verified state and reads the environment afresh before it writes.
 */
#include "internal/gh/pages.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "internal/gh/json_decode.hpp"
#include "internal/gh/json_members.hpp"
#include "internal/gh/paging.hpp"
#include "internal/gh/read_reuse.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::gh {

namespace {

// Serves both as the path segment and as the name the environment answer must carry.
constexpr const char* kEnvironment = "github-pages";
// With 100 entries a page, this ends a listing after 100,000 entries at most.
constexpr int kPolicyPageLimit = 1000;
constexpr int kPolicyPageSize = 100;

std::string pagesPath(const std::string& owner, const std::string& repo) { return RepoPath(owner, repo, "/pages"); }

std::string pagesEnvironmentPath(const std::string& owner, const std::string& repo) {
  return RepoPath(owner, repo, std::string("/environments/") + kEnvironment);
}

const HTTPError* httpErrorOf(const Error& err) { return err.As<HTTPError>(); }

// Zero means that the error carries no HTTP status, so callers can compare with 404 or 409 without
// a separate test.
int statusOf(const Error& err) {
  const HTTPError* http = httpErrorOf(err);
  return http ? http->status_code : 0;
}

/// A failed site request: bounded, classified, then named by its step.
Error pagesError(const Error& err, OperationKind kind) {
  // One operation supplies both the words in front of the message and the step recorded by the
  // classification.
  Operation op = Op(kind);
  return Error::Wrap(op.String() + ": ", classifyHTTPError(boundedHTTPError(err), op));
}

/// A failed environment request: bounded and classified, not wrapped.
Error environmentError(const Error& err, OperationKind kind) {
  return classifyHTTPError(boundedHTTPError(err), Op(kind));
}

/// A 409, or a 422 saying that the thing already exists.
bool creationConflict(const Error& err) {
  // ApplyPages passes an error that pagesError has already wrapped, ApplyPagesEnvironment a raw
  // one, so HTTPError has to stay reachable through the wrapping.
  const HTTPError* http = httpErrorOf(err);
  if (!http) return false;
  if (http->status_code == 409) return true;
  // GitHub uses 422 for other invalid input too, so the message decides. It is lowered first so
  // that its case does not matter.
  return http->status_code == 422 && platform::LowerASCII(http->message).find("already exists") != std::string::npos;
}

/// A refused domain or HTTPS write that means GitHub is not done yet.
Error pagesDomainError(const Error& err) {
  const HTTPError* http = httpErrorOf(err);
  // Anything but a 422 goes back unchanged, with its step name still in front.
  if (!http || http->status_code != 422) return err;
  std::string message = platform::LowerASCII(http->message);
  for (const char* phrase : {"certificate is not yet available", "certificate has not been issued",
                             "domain does not resolve", "domain is not verified", "domain verification is required"}) {
    if (message.find(phrase) != std::string::npos) {
      // The text comes from the original message, not from the lowered copy used for matching, and
      // is cut to the given bound.
      return Error::Make<ErrPagesPending>(boundedSanitisedText(http->message, 240));
    }
  }
  return err;
}

Result<PagesState> decodePages(const nlohmann::json& answer) {
  PagesState site;
  // An answer to decode means that there is a site; absence is settled earlier, in ReadPages.
  site.Exists = true;
  MemberReader members(answer, "pages site");
  site.BuildType = members.Text("build_type");
  site.CNAME = members.Text("cname");
  site.HTMLURL = members.Text("html_url");
  site.HTTPSEnforced = members.Flag("https_enforced");
  site.ProtectedDomainState = members.Text("protected_domain_state");
  const nlohmann::json* cert = members.Object("https_certificate");
  // The reader's error is asked for once, after all members are read and before cert is followed.
  if (members.err()) return members.err();
  if (cert) {
    MemberReader certMembers(*cert, "pages site https_certificate");
    PagesCertificate c;
    c.State = certMembers.Text("state");
    c.Domains = certMembers.TextList("domains");
    if (certMembers.err()) return certMembers.err();
    site.HTTPSCertificate = std::move(c);
  }
  return site;
}

/// Sends one site write and checks its status.
Error writePages(RESTClient& client, const std::string& owner, const std::string& repo, std::string_view method,
                 const nlohmann::json& body, int expected, OperationKind kind) {
  Result<RawResponse> answer = client.Request(method, pagesPath(owner, repo), body.dump());
  if (!answer.ok()) return pagesError(answer.error(), kind);
  // Creation must answer 201 and changes 204. Another status is an error without an HTTPError
  // inside, so neither creationConflict nor pagesDomainError reinterprets it.
  if (answer->status_code != expected) {
    return Error::New(fmt::format("{}: unexpected HTTP status {}", Op(kind).String(), answer->status_code));
  }
  return Error();
}

/// The host of an https address, without user information or port.
Result<std::string> hostOf(const std::string& url) {
  // The bytes are read as unsigned because a signed char would make UTF-8 bytes negative, and they
  // would then count as control characters.
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f || c == ' ')
      return Error::New("parse pages url: invalid character in " + platform::Quote(url));
  }
  size_t scheme = url.find("://");
  std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
  // For "me@site:8443/docs" this leaves "me@site:8443"; the steps below cut it to "site:8443" and
  // then to "site". Without a slash, question mark or hash the whole rest is kept.
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  // An IPv6 host stands in brackets and holds colons itself, so it must be taken out before the
  // cut at the first colon.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return Error::New("parse pages url: missing \"]\" in " + platform::Quote(url));
    return authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

// Switches HTTPS on when the certificate is ready and otherwise returns ErrPagesPending. On
// success it updates the caller's site and result along with the server.
Error ensurePagesHTTPS(RESTClient& client, const std::string& owner, const std::string& repo, PagesState& site,
                       ApplyResult& result) {
  if (site.HTTPSEnforced) return Error();
  std::string host;
  if (!site.CNAME.empty()) {
    // An empty state raises no objection; a state other than "verified" means that the domain's
    // ownership is still open.
    if (!site.ProtectedDomainState.empty() && site.ProtectedDomainState != "verified") {
      return Error::Make<ErrPagesPending>("domain ownership verification pending");
    }
    host = site.CNAME;
  } else {
    // Without a custom domain, the certificate has to cover the host of the site's own address.
    Result<std::string> parsed = hostOf(site.HTMLURL);
    if (!parsed.ok()) return parsed.error();
    host = *parsed;
  }
  const std::optional<PagesCertificate>& cert = site.HTTPSCertificate;
  // The state alone is not enough: after a domain change, an approved certificate may still name
  // the old domain.
  if (cert && (cert->State == "approved" || cert->State == "uploaded") && pagesCertificateCovers(cert->Domains, host)) {
    Error err =
        writePages(client, owner, repo, "PUT", {{"https_enforced", true}}, 204, OperationKind::kEnforcePagesHTTPS);
    // GitHub can still refuse although the certificate looks ready; a refusal that speaks of
    // waiting is then reported as pending.
    if (err) return pagesDomainError(err);
    result.applied.push_back(Op(OperationKind::kEnforcePagesHTTPS));
    site.HTTPSEnforced = true;
    return Error();
  }
  return Error::Make<ErrPagesPending>("https certificate pending");
}

// Returns the name and type of each branch policy, and only if the collection is complete. A
// partial list could make a listed branch look absent and lead to a needless write.
Result<std::vector<std::pair<std::string, std::string>>> readPagesEnvironmentPolicies(RESTClient& client,
                                                                                      const std::string& owner,
                                                                                      const std::string& repo) {
  std::vector<std::pair<std::string, std::string>> policies;
  // Kept across pages, so an entry that turns up again on a later page is noticed.
  std::set<int64_t> ids;
  PageBudget budget("reading github-pages branch policies");
  for (int page = 1;; ++page) {
    if (page > kPolicyPageLimit) return Error::New("reading github-pages branch policies: pagination limit exceeded");
    Result<RawResponse> answer = client.Request(
        "GET",
        pagesEnvironmentPath(owner, repo) + "/deployment-branch-policies?per_page=" + std::to_string(kPolicyPageSize) + "&page=" + std::to_string(page),
        std::nullopt);
    if (!answer.ok()) return environmentError(answer.error(), OperationKind::kListPagesEnvironmentPolicies);
    if (Error err = budget.Take(*answer)) return err;
    Result<nlohmann::json> decoded = DecodeJSON(answer->body);
    if (!decoded.ok()) {
      // A nesting error keeps its cause for the caller; other parse failures get a fixed text.
      if (decoded.error().Is<ErrJSONNesting>()) {
        return Error::Wrap("decoding github-pages branch policies: ", decoded.error());
      }
      return Error::New("decoding github-pages branch policies: invalid JSON answer");
    }
    const nlohmann::json& body = *decoded;
    auto total = body.is_object() ? body.find("total_count") : body.end();
    auto list = body.is_object() ? body.find("branch_policies") : body.end();
    // The order of these tests matters: the iterators are followed only once the body is known to
    // be an object with that member, and the number is converted only once it is known to be an
    // integer.
    if (!body.is_object() || total == body.end() || !total->is_number_integer() || total->get<int64_t>() < 0 ||
        list == body.end() || !list->is_array()) {
      return Error::New("decoding github-pages branch policies: incomplete response");
    }
    if (list->size() > size_t(kPolicyPageSize)) {
      return Error::New(fmt::format("decoding github-pages branch policies: a page of {} entries, more than the {} "
                                    "asked for",
                                    list->size(), kPolicyPageSize));
    }
    for (const auto& entry : *list) {
      // A missing or non-integer id becomes 0, which the check below rejects. The contains test
      // must come first, since reading an absent key of a const object is undefined.
      int64_t id =
          entry.is_object() && entry.contains("id") && entry["id"].is_number_integer() ? entry["id"].get<int64_t>() : 0;
      std::string name = LenientText(entry, "name");
      std::string type = LenientText(entry, "type");
      // The insert stands last, so an id is recorded only for an otherwise valid entry; it reports
      // false when the id was seen before.
      if (id <= 0 || name.empty() || (type != "branch" && type != "tag") || !ids.insert(id).second) {
        return Error::New("decoding github-pages branch policies: invalid or duplicate entry");
      }
      policies.emplace_back(name, type);
    }
    int64_t count = total->get<int64_t>();
    bool next = hasNextPage(answer->headers);
    // With a total of 150, page 1 holds 100 and the loop goes on; page 2 brings 150 and no next
    // link, so the list is returned. This test precedes the one for an empty page so that a total
    // of 0 counts as complete.
    if (!next && count == int64_t(policies.size())) return policies;
    // If the total is still ahead but no next link is given, the loop asks for the next page
    // anyway; an empty page or more entries than the total ends the read.
    if (list->empty() || count < int64_t(policies.size())) {
      return Error::New("reading github-pages branch policies: incomplete collection");
    }
  }
}

}  // namespace

// Passes if access was proved or if nothing needs writing. The error names the step that would
// have come first, which is creation when the environment is missing.
Error PagesEnvironmentState::checkWriteAccess() const {
  if (access || (!Missing && !AddBranch)) return Error();
  auto scope = std::make_shared<ErrInsufficientScope>();
  scope->message = "github-pages environment writes require proved admin access";
  scope->operation =
      Op(Missing ? OperationKind::kCreatePagesEnvironment : OperationKind::kCreatePagesEnvironmentBranchPolicy);
  return Error(scope);
}

bool pagesCertificateCovers(const std::vector<std::string>& domains, const std::string& host) {
  // An empty host is covered by no certificate, so a site without a usable address stays pending.
  if (host.empty()) return false;
  std::string wanted = platform::LowerASCII(host);
  size_t dot = wanted.find('.');
  // For docs.example.org the parent is example.org, so "*.example.org" covers it. For
  // a.docs.example.org the parent is docs.example.org and the same wildcard does not: it stands
  // for exactly one label.
  std::string parent = dot == std::string::npos ? std::string() : wanted.substr(dot + 1);
  for (const std::string& domain : domains) {
    std::string d = platform::LowerASCII(domain);
    if (d == wanted) return true;
    // The test for a dot keeps a bare "*." from matching a host without dots, whose parent is
    // empty.
    if (d.starts_with("*.") && dot != std::string::npos && d.substr(2) == parent) return true;
  }
  return false;
}

// Value and error are not exclusive here: a private repository, or one without proved write
// access, returns the decoded state together with an error.
PagesRepositoryRead ReadPagesRepository(RESTClient& client, const std::string& owner, const std::string& repo) {
  PagesRepositoryRead out;
  Result<RawResponse> answer = client.Request("GET", RepoPath(owner, repo), std::nullopt);
  if (!answer.ok()) {
    out.err = pagesError(answer.error(), OperationKind::kFetchPagesRepository);
    return out;
  }
  Result<nlohmann::json> decoded = DecodeJSON(answer->body);
  if (!decoded.ok()) {
    out.err = Error::Wrap("decode pages repository: ", decoded.error());
    return out;
  }
  const nlohmann::json& body = *decoded;
  if (!body.is_object()) {
    out.err = Error::New("decode pages repository: the answer is not an object");
    return out;
  }
  PagesRepositoryState state;
  MemberReader members(body, "pages repository");
  state.Private = members.Flag("private");
  state.DefaultBranch = members.Text("default_branch");
  state.Homepage = members.Text("homepage");
  const nlohmann::json* permissions = members.Object("permissions");
  bool admin = false;
  bool maintain = false;
  // If the answer has no permissions object, both flags stay false and access counts as not
  // proved.
  if (permissions && !members.err()) {
    MemberReader flags(*permissions, "pages repository permissions");
    admin = flags.Flag("admin");
    maintain = flags.Flag("maintain");
    if (flags.err()) {
      out.err = Error::Wrap("decode pages repository: ", flags.err());
      return out;
    }
  }
  if (members.err()) {
    out.err = Error::Wrap("decode pages repository: ", members.err());
    return out;
  }
  std::vector<std::string> scopes = parseCSVScopes(answer->headers.Get("X-OAuth-Scopes"));
  bool repoScope = std::find(scopes.begin(), scopes.end(), "repo") != scopes.end();
  // Token scope and repository role must both allow the write. The "repo" scope with the maintain
  // role gives WriteAccess but not AdminAccess.
  state.WriteAccess = repoScope && (admin || maintain);
  state.AdminAccess = repoScope && admin;

  // Tested before access, so a private repository is reported as skipped whatever the token may
  // do.
  if (state.Private) {
    auto skipped = std::make_shared<ErrSetupSkipped>();
    skipped->reason = kSetupNotAvailable;
    skipped->operation = Op(OperationKind::kFetchPagesRepository);
    out.value = state;
    out.err = Error(skipped);
    return out;
  }
  if (state.WriteAccess) {
    // The branch name is demanded only here, where the state is returned without an error.
    if (state.DefaultBranch.empty()) {
      out.err = Error::New("pages repository response is missing default_branch");
      return out;
    }
    out.value = state;
    return out;
  }
  auto scope = std::make_shared<ErrInsufficientScope>();
  scope->message = "pages write access is not proved by granted token scopes and repository role";
  scope->operation = Op(OperationKind::kFetchPagesRepository);
  out.value = state;
  out.err = Error(scope);
  return out;
}

Result<PagesState> ReadPages(RESTClient& client, const std::string& owner, const std::string& repo, bool absentOn404) {
  nlohmann::json answer;
  Error err = client.Do("GET", pagesPath(owner, repo), std::nullopt, &answer);
  if (err) {
    // A 404 means "no site" only when the caller asks for that reading. ApplyPages passes false,
    // because by then the site should exist.
    if (absentOn404 && statusOf(err) == 404) return PagesState{};
    return pagesError(err, OperationKind::kFetchPages);
  }
  Result<PagesState> site = decodePages(answer);
  if (!site.ok()) return Error::Wrap(Op(OperationKind::kFetchPages).String() + ": ", site.error());
  return site;
}

// An unset cname leaves the domain as it is, while an empty one removes it. The returned site and
// result show the progress made, even when err is set.
PagesApplyOutcome ApplyPages(RESTClient& client, const std::string& owner, const std::string& repo,
                             const PagesState* site, const std::optional<std::string>& cname) {
  PagesApplyOutcome out;
  if (!site) {
    out.err = Error::New("pages state is required");
    return out;
  }
  out.site = *site;
  // A reference into the result, so each early return hands back the state reached so far.
  PagesState& work = out.site;
  const nlohmann::json workflowBody = {{"build_type", "workflow"}};

  if (!work.Exists) {
    Error err = writePages(client, owner, repo, "POST", workflowBody, 201, OperationKind::kCreatePages);
    if (!err) {
      out.result.applied.push_back(Op(OperationKind::kCreatePages));
      work.Exists = true;
      work.BuildType = "workflow";
    } else if (creationConflict(err)) {
      // The site came into being between the earlier read and this POST. Its real state is taken
      // over, nothing is recorded as applied, and the steps below bring it into line.
      Result<PagesState> again = ReadPages(client, owner, repo, false);
      if (!again.ok()) {
        out.err = Error::Wrap("re-read pages after creation conflict: ", again.error());
        return out;
      }
      work = *again;
    } else {
      out.err = err;
      return out;
    }
  }
  // Skipped after a creation above, which already asked for "workflow"; it matters for a site that
  // existed before or was found through the conflict.
  if (work.BuildType != "workflow") {
    if (Error err = writePages(client, owner, repo, "PUT", workflowBody, 204, OperationKind::kSetPagesBuildType)) {
      out.err = err;
      return out;
    }
    out.result.applied.push_back(Op(OperationKind::kSetPagesBuildType));
    work.BuildType = "workflow";
  }
  if (cname && *cname != work.CNAME) {
    // GitHub expects a JSON null to remove the domain, so an empty name is not sent as an empty
    // string.
    nlohmann::json body = {{"cname", cname->empty() ? nlohmann::json() : nlohmann::json(*cname)}};
    if (Error err = writePages(client, owner, repo, "PUT", body, 204, OperationKind::kSetPagesDomain)) {
      out.err = pagesDomainError(err);
      return out;
    }
    out.result.applied.push_back(Op(OperationKind::kSetPagesDomain));
    work.CNAME = *cname;
    // The HTTPS setting known so far belonged to the old domain. The caller sees this value only
    // if the read below fails, since that read replaces the whole state.
    work.HTTPSEnforced = false;
  }
  // Runs even when nothing was written, because the HTTPS step needs the current certificate and
  // domain state.
  Result<PagesState> fresh = ReadPages(client, owner, repo, false);
  if (!fresh.ok()) {
    out.err = fresh.error();
    return out;
  }
  work = *fresh;
  // A pending certificate ends up in err although the writes before it succeeded; those remain
  // listed in the result.
  out.err = ensurePagesHTTPS(client, owner, repo, work, out.result);
  return out;
}

// Decides whether the branch may deploy to the environment and what is missing for it. Missing
// asks for creation, AddBranch for a policy entry, and neither means that nothing has to be
// written.
Result<PagesEnvironmentState> ReadPagesEnvironment(RESTClient& client, const std::string& owner,
                                                   const std::string& repo, const std::string& branch, bool access) {
  if (branch.empty()) return Error::New("checking github-pages environment: branch is empty");
  PagesEnvironmentState state;
  state.Branch = branch;
  // ApplyPagesEnvironment refuses a state without this mark, so its writes always rest on a check
  // made here.
  state.verified = true;
  state.access = access;
  nlohmann::json answer;
  if (Error err = client.Do("GET", pagesEnvironmentPath(owner, repo), std::nullopt, &answer)) {
    // GitHub also answers 404 for things a token may not see, so the environment counts as missing
    // only when access was proved. A new one starts without branch policies, hence AddBranch as
    // well.
    if (statusOf(err) == 404 && access) {
      state.Missing = true;
      state.AddBranch = true;
      return state;
    }
    return environmentError(err, OperationKind::kFetchPagesEnvironment);
  }
  // The policy key must be present: null is a valid value with its own meaning, whereas an absent
  // key leaves the question open.
  if (!answer.is_object() || LenientText(answer, "name") != kEnvironment ||
      !answer.contains("deployment_branch_policy")) {
    return Error::New("checking github-pages environment: incomplete response");
  }
  const nlohmann::json& policy = answer["deployment_branch_policy"];
  // A null policy means that deployments are not limited by branch, so there is nothing to add.
  if (policy.is_null()) return state;
  if (!policy.is_object()) {
    return Error::Wrap("decoding github-pages branch policy: ", Error::New("the policy is not an object"));
  }
  auto isFlag = [&](const char* key) { return policy.contains(key) && policy[key].is_boolean(); };
  // Both flags are checked for being booleans first, because get<bool>() throws on another type.
  if (!isFlag("protected_branches") || !isFlag("custom_branch_policies")) {
    return Error::New("checking github-pages environment: incompatible branch protection");
  }
  bool protectedOnly = policy["protected_branches"].get<bool>();
  bool custom = policy["custom_branch_policies"].get<bool>();
  if (protectedOnly && custom) return Error::New("checking github-pages environment: incompatible branch protection");
  // Here the branch's own protection decides. A policy entry could not help, so an unprotected
  // branch is an error and not a pending write.
  if (protectedOnly) {
    nlohmann::json branchAnswer;
    if (Error err =
            client.Do("GET", RepoPath(owner, repo, "/branches/" + PathEscape(branch)), std::nullopt, &branchAnswer)) {
      return environmentError(err, OperationKind::kFetchPagesBranch);
    }
    MemberReader branchMembers(branchAnswer, "branch");
    const bool isProtected = branchMembers.Flag("protected");
    if (branchMembers.err()) {
      return Error::Wrap(Op(OperationKind::kFetchPagesBranch).String() + ": ", branchMembers.err());
    }
    if (isProtected) return state;
    return Error::New("github-pages environment requires a protected branch: " + platform::Quote(branch) +
                      " is not eligible");
  }
  if (custom) {
    Result<std::vector<std::pair<std::string, std::string>>> policies =
        readPagesEnvironmentPolicies(client, owner, repo);
    if (!policies.ok()) return policies.error();
    state.AddBranch = std::none_of(policies->begin(), policies->end(),
                                   [&](const auto& p) { return p.first == branch && p.second == "branch"; });
    // Reports lacking access during the read, so that a state which needs a policy entry is not
    // returned to a caller who may not write it.
    if (Error err = state.checkWriteAccess()) return err;
  }
  return state;
}

PagesEnvironmentApply ApplyPagesEnvironment(RESTClient& client, const std::string& owner, const std::string& repo,
                                            const PagesEnvironmentState* state) {
  PagesEnvironmentApply out;
  if (!state || !state->verified) {
    out.err = Error::New("applying github-pages environment: preflight is unavailable");
    return out;
  }
  // Returns without sending a request when the earlier read found nothing to change.
  if (!state->Missing && !state->AddBranch) return out;
  if (Error err = state->checkWriteAccess()) {
    out.err = err;
    return out;
  }
  // The environment is read again, past any answer the run keeps, right
  // before it is written.
  ForgetRead(client, pagesEnvironmentPath(owner, repo));
  // ReadPagesEnvironment asks for the branch when the policy admits only protected ones, so that
  // kept answer has to go too.
  ForgetRead(client, RepoPath(owner, repo, "/branches/" + PathEscape(state->Branch)));
  Result<PagesEnvironmentState> fresh = ReadPagesEnvironment(client, owner, repo, state->Branch, state->access);
  if (!fresh.ok()) {
    out.err = fresh.error();
    return out;
  }
  // From here the fresh state decides, not the one passed in: an environment created in the
  // meantime is not created again.
  PagesEnvironmentState current = *fresh;
  if (current.Missing) {
    // With custom policies on, only listed branches may deploy, and the new list is empty. The
    // policy step further down therefore has to follow before the branch can be used.
    nlohmann::json body = {
        {"deployment_branch_policy", {{"custom_branch_policies", true}, {"protected_branches", false}}}};
    Error err = sendJSON(client, "PUT", pagesEnvironmentPath(owner, repo), body);
    if (!err) {
      out.value.applied.push_back(Op(OperationKind::kCreatePagesEnvironment));
    } else if (creationConflict(err)) {
      Result<PagesEnvironmentState> again = ReadPagesEnvironment(client, owner, repo, state->Branch, state->access);
      if (!again.ok()) {
        out.err = again.error();
        return out;
      }
      // The server reported a conflict, yet the environment still reads as missing, so the error
      // of the refused write is returned.
      if (again->Missing) {
        out.err = environmentError(err, OperationKind::kCreatePagesEnvironment);
        return out;
      }
      // The environment that won the conflict may already list the branch or have no limit, so its
      // own state decides whether a policy is still needed.
      current = *again;
    } else {
      out.err = environmentError(err, OperationKind::kCreatePagesEnvironment);
      return out;
    }
  }
  // If this step fails after a creation above, the result still lists the creation next to the
  // error.
  if (current.AddBranch) {
    nlohmann::json body = {{"name", state->Branch}, {"type", "branch"}};
    Error err = sendJSON(client, "POST", pagesEnvironmentPath(owner, repo) + "/deployment-branch-policies", body);
    if (!err) {
      out.value.applied.push_back(Op(OperationKind::kCreatePagesEnvironmentBranchPolicy));
      return out;
    }
    int status = statusOf(err);
    // Any 422 is accepted here without a look at its message, because the read that follows
    // settles the matter.
    if (status == 409 || status == 422) {
      Result<PagesEnvironmentState> again = ReadPagesEnvironment(client, owner, repo, state->Branch, state->access);
      if (!again.ok()) {
        out.err = again.error();
        return out;
      }
      // The branch can deploy by now, so the goal is met and the call succeeds, with no applied
      // entry since this write was refused.
      if (!again->Missing && !again->AddBranch) return out;
    }
    // Reached when the read after the refusal still shows something missing, or for other
    // statuses; the error reported is that of the refused write.
    out.err = environmentError(err, OperationKind::kCreatePagesEnvironmentBranchPolicy);
  }
  return out;
}

}  // namespace vestak::gh
