#pragma once
// The repository's GitHub Pages site and its "github-pages" deployment
// environment: the reads the Pages preflight makes before anything is
// written (the repository with the token's proved access, the site, the
// environment and its branch policies) and the two apply calls that make
// the site a workflow build with its domain and HTTPS, and let the Pages
// branch deploy. Work GitHub finishes in its own time (domain
// verification, certificates) comes back as ErrPagesPending.

#include <optional>
#include <string>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/operations.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The repository facts the Pages steps need.
struct PagesRepositoryState {
  bool Private = false;
  std::string DefaultBranch;
  std::string Homepage;
  /// The token may change the Pages setup: scope "repo" and the role admin
  /// or maintain.
  bool WriteAccess = false;
  /// Scope "repo" and the role admin.
  bool AdminAccess = false;

  bool operator==(const PagesRepositoryState&) const = default;
};

struct PagesCertificate {
  std::string State;
  std::vector<std::string> Domains;

  bool operator==(const PagesCertificate&) const = default;
};

/// The Pages site; a null or missing text reads as empty.
struct PagesState {
  /// The site was read (it exists).
  bool Exists = false;
  std::string BuildType;
  std::string CNAME;
  std::string HTMLURL;
  bool HTTPSEnforced = false;
  std::string ProtectedDomainState;
  std::optional<PagesCertificate> HTTPSCertificate;

  bool operator==(const PagesState&) const = default;
};

/// What the preflight found of the environment, handed back to
/// ApplyPagesEnvironment.
struct PagesEnvironmentState {
  bool Missing = false;
  /// A branch policy for `Branch` must be added.
  bool AddBranch = false;
  std::string Branch;
  /// The state comes from a completed read.
  bool verified = false;
  /// Admin access to the repository is proved.
  bool access = false;

  /// An ErrInsufficientScope when a write is needed and admin access is not
  /// proved (kind 44 for a missing environment, else 45); else none.
  Error checkWriteAccess() const;
};

/// A read that may return its state beside a refusal.
using PagesRepositoryRead = Partial<std::optional<PagesRepositoryState>>;

/// GET the repository. A private repository gives the state with
/// ErrSetupSkipped "not available"; unproved write access the state with
/// ErrInsufficientScope.
PagesRepositoryRead ReadPagesRepository(RESTClient& client, const std::string& owner, const std::string& repo);

/// GET the site. With `absentOn404` a 404 is a site that does not exist.
Result<PagesState> ReadPages(RESTClient& client, const std::string& owner, const std::string& repo, bool absentOn404);

/// What an apply call wrote and skipped, and the state it left.
struct [[nodiscard]] PagesApplyOutcome {
  ApplyResult result;
  PagesState site;
  Error err;
};

/// Makes the site a workflow build (creating it when missing), sets the
/// declared domain when it differs (`cname` absent: not declared; empty:
/// cleared) and enforces HTTPS once the domain is verified and a
/// certificate covers it; otherwise ErrPagesPending.
PagesApplyOutcome ApplyPages(RESTClient& client, const std::string& owner, const std::string& repo,
                             const PagesState* site, const std::optional<std::string>& cname);

/// Reads the environment for the Pages branch: whether it is missing and
/// whether a branch policy must be added.
Result<PagesEnvironmentState> ReadPagesEnvironment(RESTClient& client, const std::string& owner,
                                                   const std::string& repo, const std::string& branch, bool access);

/// Creates the environment and adds the branch policy as the preflight's
/// state asks, after reading it again.
using PagesEnvironmentApply = Partial<ApplyResult>;
PagesEnvironmentApply ApplyPagesEnvironment(RESTClient& client, const std::string& owner, const std::string& repo,
                                            const PagesEnvironmentState* state);

/// Whether a certificate domain covers `host`: equal ignoring case, or
/// "*." and the host's part after its first dot.
bool pagesCertificateCovers(const std::vector<std::string>& domains, const std::string& host);

}  // namespace vestak::gh
