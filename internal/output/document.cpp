#include "internal/output/document.hpp"

#include <map>

#include "internal/output/render.hpp"
#include "internal/platform/text.hpp"

namespace vestak::output {

const std::vector<std::string_view>& OutcomeOrder() {
  static const std::vector<std::string_view> order = {
      kOutcomeNeedsAttention, kOutcomeAlteration, kOutcomeApplied,       kOutcomeCreated,
      kOutcomePreserved,      kOutcomeExcluded,   kOutcomeAlreadyMatches,
  };
  return order;
}

Summary Count(const std::vector<Item>& items) {
  Summary s;
  for (const Item& item : items) {
    const std::string& o = item.Outcome;
    if (o == kOutcomeNeedsAttention) {
      ++s.Attention;
    } else if (o == kOutcomeAlteration) {
      ++s.Alterations;
    } else if (o == kOutcomeApplied || o == kOutcomeCreated) {
      ++s.Applied;
    } else if (o == kOutcomePreserved) {
      ++s.Preserved;
    } else if (o == kOutcomeExcluded) {
      ++s.Excluded;
    } else if (o == kOutcomeAlreadyMatches) {
      ++s.Unchanged;
    }
  }
  return s;
}

std::string Render(const Policy& policy, const Document& doc) {
  if (policy.Rich() && !policy.quiet()) return render::renderTerminal(policy, doc);
  return render::concise(policy, doc);
}

namespace {

std::string escapePlainText(const Policy& policy, std::string_view plain) {
  // Line feeds end rows and tabs align them; every other control character
  // or bidirectional mark that came in with a path, a value or a message is
  // written visibly, as in the other forms.
  std::string out;
  out.reserve(plain.size());
  bool first = true;
  for (std::string_view line : platform::Split(plain, '\n')) {
    if (!first) out += '\n';
    out += policy.safeSnippet(line);
    first = false;
  }
  return out;
}

}  // namespace

Error Print(const Policy& policy, const std::string& plain, const Document& doc) {
  if (policy.format() == kFormatPlain && !policy.quiet()) return policy.Stdout().Write(escapePlainText(policy, plain));
  return policy.Stdout().Write(Render(policy, doc));
}

namespace render {

std::string_view outcomeColour(std::string_view outcome) {
  if (outcome == kOutcomeNeedsAttention) return kYellow;
  if (outcome == kOutcomeAlteration) return kCyan;
  if (outcome == kOutcomeApplied || outcome == kOutcomeCreated || outcome == kOutcomeAlreadyMatches) {
    return kGreen;
  }
  if (outcome == kOutcomePreserved || outcome == kOutcomeExcluded) return kMagenta;
  return kWhite;
}

std::string_view outcomeHeading(std::string_view outcome) {
  if (outcome == kOutcomeNeedsAttention) return "Needs attention";
  if (outcome == kOutcomeAlteration) return "Planned changes";
  if (outcome == kOutcomeApplied) return "Applied";
  if (outcome == kOutcomeCreated) return "Created";
  if (outcome == kOutcomePreserved) return "Preserved";
  if (outcome == kOutcomeExcluded) return "Excluded";
  if (outcome == kOutcomeAlreadyMatches) return "Unchanged";
  return "";
}

std::string_view plural(long count) { return count == 1 ? "" : "s"; }

Summary effectiveSummary(const Document& doc) {
  if (doc.Summary.Zero()) return Count(doc.Items);
  return doc.Summary;
}

std::string_view friendlyLabel(std::string_view provenance) {
  static const std::map<std::string, std::string, std::less<>> labels = {
      {"repository.secret_scanning_non_provider_patterns", "Non-provider secret patterns"},
      {"repository.vulnerability_alerts_enabled", "Vulnerability alerts"},
      {"pages.https_enforced", "HTTPS enforcement"},
  };
  auto it = labels.find(provenance);
  return it == labels.end() ? std::string_view() : std::string_view(it->second);
}

std::string pastTense(std::string_view verb) {
  if (verb == "copy") return "copied";
  if (verb == "overwrite") return "overwritten";
  if (verb == "remove") return "removed";
  if (verb == "update") return "updated";
  if (verb == "create") return "created";
  return std::string(verb);
}

}  // namespace render

}  // namespace vestak::output
