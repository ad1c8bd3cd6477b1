// The fixed layout of `.vestak.yml`: sections in a fixed order, each with
// its explanatory comments, lists and nested mappings written line by line,
// and every value through the scalar emitter.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/load.hpp"
#include "internal/config/scalar_emitter.hpp"
#include "internal/config/setting_values.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/config/writer.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::config {

namespace {

using model::SettingField;

// Pairs a role number with its label for the hint printed above `bypass_actors`. The table is read
// for that comment text alone, so it neither limits nor checks the actor ids a configuration
// holds.
struct RepositoryRole {
  int id;
  std::string_view name;
};
// rulesetLines joins these as "2 maintain, 4 write, 5 admin", in this order, and a test compares
// that exact text.
constexpr RepositoryRole kRepositoryRoles[] = {{2, "maintain"}, {4, "write"}, {5, "admin"}};

// Goes into a comment of the ruleset section, not into a value that is read back.
constexpr std::string_view kRulesetName = "Vestak";

std::string flag(bool v) { return v ? "true" : "false"; }

// Lines collected so far and the first encoding error met.
class Lines {
 public:
  // Text is taken as it stands, without escaping, so a caller must encode values first and pass a
  // single line. The indent must not be negative, because it becomes an unsigned count of spaces.
  void line(int indent, std::string_view text) { lines_.push_back(std::string(indent, ' ') + std::string(text)); }
  void boolean(int indent, std::string_view key, bool v) { line(indent, std::string(key) + ": " + flag(v)); }
  // The prefix stands between indentation and key: "- " opens a list item and "  " lines up its
  // later keys. So indent 4, "- ", "actor_id" and 4 give "    - actor_id: 4".
  void integer(int indent, std::string_view prefix, std::string_view key, int64_t v) {
    line(indent, std::string(prefix) + std::string(key) + ": " + std::to_string(v));
  }
  // If the value can't be encoded, the line is still added with nothing after the colon. That is
  // harmless only because the error is kept and RenderConfig then returns it instead of the text.
  void scalar(int indent, std::string_view prefix, std::string_view key, std::string_view value) {
    line(indent, std::string(prefix) + std::string(key) + ": " + encode(value));
  }
  // Uses YAMLQuoted where scalar uses YAMLValue, so text that could stand plain is quoted too:
  // eu-west-2 becomes "eu-west-2". Errors are kept in the same way as for scalar.
  void quoted(int indent, std::string_view prefix, std::string_view key, std::string_view value) {
    auto v = YAMLQuoted(value);
    if (!v.ok()) keep(v.error());
    line(indent, std::string(prefix) + std::string(key) + ": " + (v.ok() ? *v : std::string()));
  }
  void list(int indent, std::string_view key, const std::vector<std::string>& items) {
    if (items.empty()) {
      // A bare "key:" would be null in YAML, so an empty list has to be spelled out.
      line(indent, std::string(key) + ": []");
      return;
    }
    line(indent, std::string(key) + ":");
    // Items sit two columns deeper than the key, so a list at indent 2 has its dashes at column 4.
    for (const auto& item : items) line(indent + 2, "- " + encode(item));
  }
  // A list of records: "key: []" when it is empty, otherwise "key:" and
  // the lines that writeItem adds for each item.
  template <class T, class WriteItem>
  void records(int indent, std::string_view key, const std::vector<T>& items, WriteItem writeItem) {
    if (items.empty()) {
      line(indent, std::string(key) + ": []");
      return;
    }
    line(indent, std::string(key) + ":");
    // writeItem gets only the item. It has to reach the Lines object itself, usually by capture,
    // and choose an indentation deeper than the key.
    for (const auto& item : items) writeItem(item);
  }
  // The nested lines under "key:", or "key: {}" when there are none.
  void appendSubSection(int indent, std::string_view key, Lines&& nested) {
    // The test counts value lines, not lines, because a body may hold nothing but hints. For an
    // empty actions section the two option comments give a count of 0, so "actions: {}" is written
    // and the comments follow it.
    if (nested.valueLines() == 0) {
      line(indent, std::string(key) + ": {}");
      for (auto& l : nested.lines_) lines_.push_back(std::move(l));  // comments stay
    } else {
      line(indent, std::string(key) + ":");
      for (auto& l : nested.lines_) lines_.push_back(std::move(l));
    }
    // Errors travel upwards with the lines; without this a bad value in a nested record would be
    // lost along with its Lines object.
    keep(nested.err_);
  }
  // Adds the other object's lines with no key and no change of indentation, so they must already
  // be indented for this place.
  void append(Lines&& other) {
    for (auto& l : other.lines_) lines_.push_back(std::move(l));
    keep(other.err_);
  }
  // The first error wins and later ones are dropped, so the reported error is the one nearest the
  // top in merge order.
  void keep(const Error& err) {
    if (err && !err_) err_ = err;
  }
  bool empty() const { return lines_.empty(); }
  // Lines that hold a value (not only comments).
  size_t valueLines() const {
    size_t n = 0;
    for (const auto& l : lines_) {
      size_t p = l.find_first_not_of(' ');
      // Blank lines give npos and comment lines start with '#', so neither counts. The lines "  #
      // hint", "" and "  enabled: true" give 1.
      if (p != std::string::npos && l[p] != '#') ++n;
    }
    return n;
  }
  const Error& error() const { return err_; }
  // Gives write access to finished lines, which lets repositoryLines and withLanguagesComment add
  // comments after the values have been encoded.
  std::vector<std::string>& raw() { return lines_; }

 private:
  // Returns an empty string on failure so that the caller can finish its line; the error is kept
  // for RenderConfig to report.
  std::string encode(std::string_view value) {
    auto v = YAMLValue(value);
    if (!v.ok()) {
      keep(v.error());
      return std::string();
    }
    return *v;
  }
  std::vector<std::string> lines_;
  // Once set, this is not replaced. It moves from nested Lines to their parent through append and
  // appendSubSection.
  Error err_;
};

// The flag and text lines of a record's present fields in field order at
// indentation 2, then its lists of texts. Integers, maps and nested
// records are left to the section.
template <class R>
Lines settingLines(const std::vector<SettingField<R>>& fields, const R& record) {
  // Lists collect in a buffer of their own so that they come after the flags and texts, wherever
  // they stand in the field order. That is why `topics` follows `default_workflow_permissions`.
  Lines out, lists;
  for (const auto& f : fields) {
    if (!f.Set) continue;
    // The three accessors are tried in turn, and a null pointer means the field is of another
    // kind. A field that matches none of them adds no line here; actionsLines writes
    // `artifact_and_log_retention` itself for that reason.
    if (const auto* b = f.FlagValue(record)) {
      out.boolean(2, f.YAMLKey, **b);
    } else if (const auto* t = f.TextValue(record)) {
      out.scalar(2, "", f.YAMLKey, **t);
    } else if (const auto* l = f.TextListValue(record)) {
      lists.list(2, f.YAMLKey, **l);
    }
  }
  out.append(std::move(lists));
  return out;
}

// "key:" and the lines of each entry, with one blank line between entries.
template <class T, class WriteEntry>
void entryList(Lines& out, std::string_view key, const std::vector<T>& entries, WriteEntry writeEntry) {
  out.line(0, std::string(key) + ":");
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out.line(0, "");
    writeEntry(entries[i]);
  }
}

// A section "key:" with its lines, or "key: {}" when it has none.
void section(Lines& out, std::string_view key, Lines&& body) { out.appendSubSection(0, key, std::move(body)); }

// Works on lines that are already rendered and puts the hint directly above the key. If the record
// has no `languages` line, nothing is added, so an empty section remains "{}" without a hint.
void withLanguagesComment(Lines& lines, const std::vector<std::string>& languages) {
  auto& raw = lines.raw();
  for (size_t i = 0; i < raw.size(); ++i) {
    // The prefix matches both "  languages:" and "  languages: []". The two spaces tie it to the
    // indentation settingLines uses, so the two must change together.
    if (raw[i].starts_with("  languages:")) {
      raw.insert(raw.begin() + static_cast<long>(i),
                 {"  # An empty list means GitHub detects the languages. Valid values:",
                  "  # " + joinTexts(languages, ", ")});
      // The insertion moves the matched line two places down, where the loop would find it again
      // and keep inserting. Returning here stops that.
      return;
    }
  }
}

// `go` has two forms: a mapping when GoOptions is present, otherwise a plain flag. The remaining
// languages are plain flags, and an unset one is left out.
Lines languageLines(const LanguageSettings& l) {
  Lines out;
  if (l.GoOptions) {
    if (!l.Go) {
      // The mapping form needs a value for `enabled`. The error is only recorded here: the other
      // languages are still rendered, and RenderConfig fails at the end.
      out.keep(Error::New("languages.go.enabled is required"));
    } else {
      out.line(2, "go:");
      out.boolean(4, "enabled", *l.Go);
      if (l.GoOptions->CGO) out.boolean(4, "cgo", *l.GoOptions->CGO);
      if (l.GoOptions->FFmpegBrasken) out.boolean(4, "ffmpeg-brasken", *l.GoOptions->FFmpegBrasken);
      if (const auto& e = l.GoOptions->Ebitengine) {
        // The short form "ebitengine: true" has no room for `android`, so that record forces the
        // mapping. Mapping keeps the long form even when `enabled` is its only key, so the file
        // reads back equal.
        if (!e->Mapping && !e->Android) {
          out.boolean(4, "ebitengine", e->Enabled);
        } else {
          out.line(4, "ebitengine:");
          out.boolean(6, "enabled", e->Enabled);
          if (e->Android) {
            out.line(6, "android:");
            out.boolean(8, "enabled", e->Android->Enabled);
          }
        }
      }
    }
  } else if (l.Go) {
    out.boolean(2, "go", *l.Go);
  }
  if (l.Rust) out.boolean(2, "rust", *l.Rust);
  if (l.Python) out.boolean(2, "python", *l.Python);
  if (l.Shell) out.boolean(2, "shell", *l.Shell);
  // The key comes from the settings, so a file that says `typescript: true` gets that key back and
  // not `javascript`.
  if (l.JavaScript) out.boolean(2, l.javaScriptYAMLKey(), *l.JavaScript);
  return out;
}

Lines repositoryLines(const Config& cfg) {
  // Dereferences cfg.Repository without a check; RenderConfig calls this only when the section is
  // present.
  Lines out = settingLines(model::RepositorySettingFields(&*cfg.Repository), *cfg.Repository);
  const auto& homepage = cfg.Repository->Homepage;
  bool declared = homepage && (cfg.InferredHomepage.empty() || cfg.InferredHomepage != *homepage);
  if (!cfg.InferredHomepage.empty() && !declared) {
    for (auto& l : out.raw()) {
      // The marker is a trailing YAML comment, and the space before its '#' is what keeps it out
      // of a plain value. It is added after encoding, so it also follows a closing quote
      // correctly. Load reads it back into InferredHomepage.
      if (l.starts_with("  homepage:")) l += " " + inferredHomepageMarker(cfg.InferredHomepage);
    }
  }
  return out;
}

Lines actionsLines(const model::ActionsSettings& a) {
  Lines out = settingLines(model::ActionsSettingFields(&a), a);
  // The nested records are written here because settingLines handles only flags, texts and lists
  // of texts. A record that is present but has no value becomes "{}", which keeps it distinct from
  // an absent one.
  if (a.ArtifactAndLogRetention) {
    Lines nested;
    if (a.ArtifactAndLogRetention->Days) nested.integer(4, "", "days", *a.ArtifactAndLogRetention->Days);
    out.appendSubSection(2, "artifact_and_log_retention", std::move(nested));
  }
  if (a.ForkPRContributorApproval) {
    Lines nested;
    if (a.ForkPRContributorApproval->ApprovalPolicy) {
      nested.scalar(4, "", "approval_policy", *a.ForkPRContributorApproval->ApprovalPolicy);
    }
    out.appendSubSection(2, "fork_pr_contributor_approval", std::move(nested));
  }
  return out;
}

// A rule group: its `enabled` flag and, when present, its parameters as
// writeParameters puts them.
template <class Group, class WriteParameters>
Lines ruleGroupLines(const Group& group, WriteParameters writeParameters) {
  // The indentation is fixed for groups directly under `rules`: group key at 4, `enabled` and
  // `parameters` at 6, parameter keys at 8. The writeParameters callbacks must start at 8.
  Lines out;
  if (group.Enabled) out.boolean(6, "enabled", *group.Enabled);
  if (const auto& p = group.Parameters) {
    // Parameters that are present but empty give "parameters: {}"; absent ones give no line, and
    // the two read back differently.
    Lines params;
    writeParameters(*p, params);
    out.appendSubSection(6, "parameters", std::move(params));
  }
  return out;
}

// Only parameters that hold a value are written, so an explicit false or 0 appears while an unset
// one does not.
Lines pullRequestLines(const model::RulesetPullRequest& pr) {
  return ruleGroupLines(pr, [](const model::RulesetPullRequestParameters& p, Lines& params) {
    if (p.RequiredApprovingReviewCount) {
      params.integer(8, "", "required_approving_review_count", *p.RequiredApprovingReviewCount);
    }
    if (p.DismissStaleReviewsOnPush) params.boolean(8, "dismiss_stale_reviews_on_push", *p.DismissStaleReviewsOnPush);
    if (p.RequireCodeOwnerReview) params.boolean(8, "require_code_owner_review", *p.RequireCodeOwnerReview);
    if (p.RequireLastPushApproval) params.boolean(8, "require_last_push_approval", *p.RequireLastPushApproval);
    if (p.RequiredReviewThreadResolution) {
      params.boolean(8, "required_review_thread_resolution", *p.RequiredReviewThreadResolution);
    }
    if (p.RequireExtraApprovalForUnattributedChanges) {
      params.boolean(8, "require_extra_approval_for_unattributed_changes",
                     *p.RequireExtraApprovalForUnattributedChanges);
    }
    if (p.AllowedMergeMethods) {
      // The hint takes its names from RulesetMergeMethods(), so it follows that list without an
      // edit here.
      params.line(8, "# Any combination of " + joinTexts(RulesetMergeMethods(), ", ") + ". At least one.");
      params.list(8, "allowed_merge_methods", *p.AllowedMergeMethods);
    }
  });
}

Lines statusChecksLines(const model::RulesetStatusChecks& sc) {
  return ruleGroupLines(sc, [](const model::RulesetStatusChecksParameters& p, Lines& params) {
    if (p.StrictRequiredStatusChecksPolicy) {
      params.line(8, "# Require branches to be up to date before merging.");
      params.boolean(8, "strict_required_status_checks_policy", *p.StrictRequiredStatusChecksPolicy);
    }
    if (p.DoNotEnforceOnCreate) {
      params.line(8, "# Do not require status checks on creation.");
      params.boolean(8, "do_not_enforce_on_create", *p.DoNotEnforceOnCreate);
    }
    if (p.RequiredStatusChecks) {
      params.line(8, "# context is the check name as shown on a pull request. For a GitHub");
      params.line(8, "# Actions job that is the job's name. integration_id is optional and");
      params.line(8, "# restricts the check to one app; 15368 is GitHub Actions.");
      // The callback adds to the same `params` that holds the key line. This works because records
      // adds the key first and then calls back for each check in order.
      params.records(8, "required_status_checks", *p.RequiredStatusChecks, [&](const model::RulesetStatusCheck& check) {
        // The dash opens the item and the two spaces below align with it: "- context: build", then
        // "  integration_id: 15368". `context` must stay first, since it carries the dash.
        params.scalar(10, "- ", "context", check.Context);
        if (check.IntegrationID) params.integer(10, "  ", "integration_id", *check.IntegrationID);
      });
    }
  });
}

Lines codeScanningRuleLines(const model::RulesetCodeScanning& cs) {
  return ruleGroupLines(cs, [](const model::RulesetCodeScanningParameters& p, Lines& params) {
    // Leaves before the hints are added, so parameters without tools come out as "parameters: {}"
    // with no comments after it.
    if (!p.CodeScanningTools) return;
    params.line(8, "# tool is the tool name as GitHub shows it, for example CodeQL.");
    params.line(8, "# alerts_threshold: " + joinTexts(RulesetAlertsThresholds(), ", "));
    params.line(8, "# security_alerts_threshold: " + joinTexts(RulesetSecurityAlertsThresholds(), ", "));
    params.records(8, "code_scanning_tools", *p.CodeScanningTools, [&](const model::RulesetCodeScanningTool& tool) {
      // The three keys are written for every tool without a presence test, so an empty text
      // appears as an empty scalar and not as a missing key.
      params.scalar(10, "- ", "tool", tool.Tool);
      params.scalar(10, "  ", "alerts_threshold", tool.AlertsThreshold);
      params.scalar(10, "  ", "security_alerts_threshold", tool.SecurityAlertsThreshold);
    });
  });
}

Lines rulesetLines(const model::RulesetSettings& r) {
  Lines out;
  out.line(2, "# Vestak manages one ruleset named " + platform::Quote(kRulesetName) + " and owns it entirely.");
  // Relies on the order of RulesetEnforcements(): index 0 must be the value that enforces and
  // index 1 the one that does not, and the list needs at least two entries.
  out.line(2, "# " + RulesetEnforcements()[0] + " enforces the rules. " + RulesetEnforcements()[1] +
                  " keeps the ruleset on GitHub but");
  out.line(2, "# GitHub ignores it, so a hand-made ruleset can govern instead.");
  if (r.Enforcement) out.scalar(2, "", "enforcement", *r.Enforcement);
  if (r.BypassActors) {
    std::vector<std::string> roles;
    for (const auto& role : kRepositoryRoles) roles.push_back(std::to_string(role.id) + " " + std::string(role.name));
    const std::string comments[] = {"# actor_type: " + joinTexts(RulesetActorTypes(), ", "),
                                    "# RepositoryRole actor_id: " + joinTexts(roles, ", "),
                                    "# bypass_mode: " + joinTexts(RulesetBypassModes(), ", ")};
    // An empty list is still written, because it reads back differently from an absent one. Here
    // the hints stand above the key at its own indentation; with actors present they go below the
    // key, at the items' indentation.
    if (r.BypassActors->empty()) {
      for (const auto& c : comments) out.line(2, c);
      out.line(2, "bypass_actors: []");
    } else {
      out.line(2, "bypass_actors:");
      for (const auto& c : comments) out.line(4, c);
      for (const auto& actor : *r.BypassActors) {
        std::string_view prefix = "- ";
        // Returns "- " on the first call for an actor and "  " afterwards, so whichever field is
        // set first opens the item. An actor without an id gives "- actor_type: DeployKey", then "
        // bypass_mode: always".
        auto next = [&]() {
          std::string_view p = prefix;
          prefix = "  ";
          return p;
        };
        if (actor.ActorID) out.integer(4, next(), "actor_id", *actor.ActorID);
        if (actor.ActorType) out.scalar(4, next(), "actor_type", *actor.ActorType);
        if (actor.BypassMode) out.scalar(4, next(), "bypass_mode", *actor.BypassMode);
        // If the prefix is unchanged, no field was written. The empty item keeps the actor in the
        // list, where leaving it out would shorten the list on the next load.
        if (prefix == "- ") out.line(4, "- {}");
      }
    }
  }
  if (r.Conditions) {
    Lines cond;
    if (const auto& ref = r.Conditions->RefName) {
      Lines refLines;
      refLines.line(6, "# Branch names or fnmatch patterns in refs/heads/<name> form.");
      refLines.line(6, "# include also accepts ~DEFAULT_BRANCH and ~ALL.");
      if (ref->Include) refLines.list(6, "include", *ref->Include);
      if (ref->Exclude) refLines.list(6, "exclude", *ref->Exclude);
      // With neither list present, refLines holds only hints and becomes "ref_name: {}". That line
      // counts as a value, so `conditions` is still written as a filled mapping around it.
      cond.appendSubSection(4, "ref_name", std::move(refLines));
    }
    out.appendSubSection(2, "conditions", std::move(cond));
  }
  if (const auto& rules = r.Rules) {
    // The order of these calls is the order in the file. Flags come first and then the groups,
    // whose lines are built separately and hung under their key.
    Lines rl;
    if (rules->Creation) rl.boolean(4, "creation", *rules->Creation);
    if (rules->Update) rl.boolean(4, "update", *rules->Update);
    if (rules->Deletion) rl.boolean(4, "deletion", *rules->Deletion);
    if (rules->RequiredLinearHistory) rl.boolean(4, "required_linear_history", *rules->RequiredLinearHistory);
    if (rules->RequiredSignatures) rl.boolean(4, "required_signatures", *rules->RequiredSignatures);
    if (rules->NonFastForward) rl.boolean(4, "non_fast_forward", *rules->NonFastForward);
    if (rules->PullRequest) rl.appendSubSection(4, "pull_request", pullRequestLines(*rules->PullRequest));
    if (rules->RequiredStatusChecks) {
      rl.appendSubSection(4, "required_status_checks", statusChecksLines(*rules->RequiredStatusChecks));
    }
    if (rules->CodeScanning) rl.appendSubSection(4, "code_scanning", codeScanningRuleLines(*rules->CodeScanning));
    out.appendSubSection(2, "rules", std::move(rl));
  }
  return out;
}

Lines pagesLines(const model::PagesSettings& p) {
  Lines out = settingLines(model::PagesSettingFields(&p), p);
  if (p.Links) {
    // Empty links are written as "{}" and absent ones are left out, since the two mean different
    // things: clearing the marked links or leaving the page unchanged.
    if (p.Links->empty()) {
      out.line(2, "links: {}");
    } else {
      out.line(2, "links:");
      // OrderedLinks sets the order of the keys, and the value is then looked up by key. Every
      // kind it returns must therefore exist in Links.
      for (const auto& kind : model::OrderedLinks(&p)) {
        out.scalar(4, "", kind.Key, p.Links->at(std::string(kind.Key)));
      }
    }
  }
  return out;
}

// Written field by field, since texts, flags, numbers and lists are mixed in a set order here.
// Unset fields are skipped, while a nested record that is present but empty becomes "{}".
Lines socialLines(const model::SocialSettings& s) {
  Lines out;
  if (s.Enabled) out.boolean(2, "enabled", *s.Enabled);
  if (s.Theme) out.scalar(2, "", "theme", *s.Theme);
  if (s.Accent) out.scalar(2, "", "accent", *s.Accent);
  if (s.Background) out.scalar(2, "", "background", *s.Background);
  if (s.Platforms) out.scalar(2, "", "platforms", *s.Platforms);
  if (const auto& og = s.OG) {
    Lines l;
    if (og->Output) l.scalar(4, "", "output", *og->Output);
    if (og->IncludePreview) l.boolean(4, "include_preview", *og->IncludePreview);
    if (og->Image) l.scalar(4, "", "image", *og->Image);
    if (og->Terminal) l.list(4, "terminal", *og->Terminal);
    out.appendSubSection(2, "og", std::move(l));
  }
  if (const auto& rd = s.Readme) {
    Lines l;
    if (rd->Header) l.boolean(4, "header", *rd->Header);
    if (rd->PreferredLinks) l.list(4, "preferred_links", *rd->PreferredLinks);
    if (rd->Community) l.scalar(4, "", "community", *rd->Community);
    if (rd->Packages) l.list(4, "packages", *rd->Packages);
    if (rd->Demo) l.boolean(4, "demo", *rd->Demo);
    if (rd->Stats) l.boolean(4, "stats", *rd->Stats);
    if (const auto& sh = rd->StarHistory) {
      Lines h;
      if (sh->Enabled) h.boolean(6, "enabled", *sh->Enabled);
      if (sh->MinStars) h.integer(6, "", "min_stars", *sh->MinStars);
      if (sh->MinDays) h.integer(6, "", "min_days", *sh->MinDays);
      l.appendSubSection(4, "star_history", std::move(h));
    }
    if (rd->Sponsors) l.scalar(4, "", "sponsors", *rd->Sponsors);
    if (rd->Contributors) l.boolean(4, "contributors", *rd->Contributors);
    if (rd->Footer) l.boolean(4, "footer", *rd->Footer);
    out.appendSubSection(2, "readme", std::move(l));
  }
  if (const auto& lv = s.Live) {
    Lines l;
    if (lv->Branch) l.scalar(4, "", "branch", *lv->Branch);
    if (lv->Schedule) l.scalar(4, "", "schedule", *lv->Schedule);
    out.appendSubSection(2, "live", std::move(l));
  }
  return out;
}

}  // namespace

std::string TodayDate() {
  // Uses the local time zone, so near midnight the date can differ from the UTC one. The text is
  // ten characters plus the terminator and fits the buffer for four-digit years.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

// Builds the complete text in memory and touches no file. One Lines object per section is
// collected first, then the sections are joined and their errors checked.
Result<std::string> RenderConfig(const Config& cfg, std::string_view date, std::string_view verb) {
  Lines head;
  // verb and date go into a comment without encoding, so a line break in either would push the
  // rest out of the comment.
  head.line(0, "# " + std::string(verb) + " by vestak on " + std::string(date));
  head.scalar(0, "", "license", cfg.License);

  std::vector<Lines> sections;
  // The reference points into the vector, and the next add() may move the elements. Finish with
  // one section before starting the next, and don't hold the reference across blocks.
  auto add = [&]() -> Lines& { return sections.emplace_back(); };

  if (cfg.Languages) section(add(), "languages", languageLines(*cfg.Languages));
  if (cfg.MCP) {
    Lines& s = add();
    if (cfg.MCP->Blender || cfg.MCP->Playwright) {
      s.line(0, "# Model Context Protocol integrations are opt-in.");
      s.line(0, "mcp:");
      if (cfg.MCP->Blender) s.boolean(2, "blender", *cfg.MCP->Blender);
      if (cfg.MCP->Playwright) s.boolean(2, "playwright", *cfg.MCP->Playwright);
    } else {
      s.line(0, "mcp: {}");
    }
  }
  if (cfg.Repository) section(add(), "repository", repositoryLines(cfg));
  if (cfg.ImmutableReleases) {
    Lines body;
    if (cfg.ImmutableReleases->Enabled) body.boolean(2, "enabled", *cfg.ImmutableReleases->Enabled);
    section(add(), "immutable_releases", std::move(body));
  }
  if (cfg.Actions) {
    Lines body;
    // These hints go in before the settings so that they stand right under the key. They don't
    // count as values, so an empty record still gives "actions: {}".
    body.line(2, "# Options: all, local_only, selected. SHA pinning applies separately.");
    body.line(2, "# selected requires github_owned_allowed, verified_allowed, and patterns_allowed.");
    body.append(actionsLines(*cfg.Actions));
    section(add(), "actions", std::move(body));
  }
  if (cfg.CodeScanning) {
    Lines body = settingLines(model::CodeScanningSettingFields(&*cfg.CodeScanning), *cfg.CodeScanning);
    withLanguagesComment(body, CodeScanningLanguages());
    section(add(), "code_scanning", std::move(body));
  }
  if (cfg.CodeQuality) {
    Lines body = settingLines(model::CodeQualitySettingFields(&*cfg.CodeQuality), *cfg.CodeQuality);
    withLanguagesComment(body, CodeQualityLanguages());
    section(add(), "code_quality", std::move(body));
  }
  if (cfg.Ruleset) section(add(), "ruleset", rulesetLines(*cfg.Ruleset));
  if (cfg.Pages) {
    Lines& s = add();
    // The hints share the section's Lines object, so no blank line separates them from the key.
    s.line(0, "# Pages is opt-in. Omission or enabled: false leaves Pages unmanaged.");
    s.line(0, "# generator: static (default) creates a starter in an empty path. Hugo and Jekyll need an existing site.");
    s.line(0, "# path: project-relative source directory, default pages.");
    s.line(0, "# branch: omit to use the current repository default branch.");
    s.line(0, "# cname: omit to preserve the custom domain, \"\" to clear it, or set a domain.");
    section(s, "pages", pagesLines(*cfg.Pages));
    // These examples follow the last key of the section, indented like its keys so that they can
    // be uncommented in place. They are added even after "pages: {}".
    s.line(2, "# branch: main");
    s.line(2, "# cname: docs.example.com");
    s.line(2, "# Static only. Omit links to leave the page unchanged; {} clears its marked links.");
    s.line(2, "# Use full HTTPS URLs, or a bare address for email. Empty values add no icon.");
    s.line(2, "# links:");
    s.line(2, "#   website: https://example.com");
    s.line(2, "#   email: hello@example.com");
  }
  if (cfg.Social) {
    Lines& s = add();
    s.line(0, "# Social assets are opt-in. Omission or enabled: false leaves social assets unmanaged.");
    section(s, "social", socialLines(*cfg.Social));
  }
  if (!cfg.Labels.empty()) {
    Lines& s = add();
    entryList(s, "labels", cfg.Labels, [&](const model::LabelEntry& label) {
      s.scalar(2, "- ", "name", label.Name);
      s.scalar(4, "", "color", label.Color);
      s.scalar(4, "", "description", label.Description);
    });
  }
  {
    Lines& s = add();
    if (!cfg.Variables.empty()) {
      entryList(s, "variables", cfg.Variables, [&](const model::VariableEntry& variable) {
        s.scalar(2, "- ", "name", variable.Name);
        // Variable values are quoted whatever they hold, so "true" or a number stays text. A
        // variable without a value is written with its name alone.
        if (variable.Value) s.quoted(4, "", "value", *variable.Value);
      });
    } else {
      // With no variables declared, a commented example takes the section's place. It adds no key,
      // so it reads back as no variables.
      s.line(0, "# Repository Actions variables are non-secret values.");
      s.line(0, "# Vestak creates or updates only declared variables and leaves others unchanged.");
      s.line(0, "# variables:");
      s.line(0, "#   - name: DEPLOY_REGION");
      s.line(0, "#     value: \"eu-west-2\"");
      s.line(0, "#   - name: RELEASE_SUFFIX");
      s.line(0, "#     value: \"\"");
    }
  }
  {
    Lines& s = add();
    entryList(s, "swatches", cfg.Swatches, [&](const SwatchEntry& entry) {
      s.scalar(2, "- ", "path", entry.Path);
      s.scalar(4, "", "alteration", entry.Alteration);
    });
  }

  std::string text;
  auto emit = [&](Lines& l) {
    for (const auto& line : l.raw()) {
      text += line;
      text += '\n';
    }
  };
  Error first = head.error();
  emit(head);
  for (auto& s : sections) {
    // Errors are looked at in file order, so the topmost failing section decides which one is
    // returned.
    if (!first) first = s.error();
    // The blank line goes before a section, not after it, so the file ends in exactly one line
    // break.
    text += '\n';
    emit(s);
  }
  // Text with a recorded error has gaps where values failed to encode, so it is dropped as a
  // whole.
  if (first) return first;
  return text;
}

// Rendering finishes before WriteConfigText is called, so a value that can't be encoded leaves the
// existing file as it was. Only rendering errors get the prefix; errors from the file step are
// returned unchanged.
Error Write(const std::string& projectDir, const Config& cfg, std::string_view date, std::string_view verb,
            const WriteOptions& options) {
  auto text = RenderConfig(cfg, date, verb);
  if (!text.ok()) return Error::Wrap("rendering config template: ", text.error());
  return WriteConfigText(projectDir, *text, options);
}

}  // namespace vestak::config
