/*
 * Fixes the reason words and the exact user text for wiki readiness failures. Errors are built
 * both as typed values and as plain messages, because the classification takes a different path
 * for each, and the results are compared through the reason, the adoption check and the finished
 * guidance. Whole texts are compared where spacing and step numbers matter, and substrings where
 * only one part does.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/wiki/guidance.hpp"
#include "internal/wiki/readiness.hpp"

namespace vestak::wiki {
namespace {

const std::string kPage = "https://github.com/o/r/wiki";

TEST(WikiGuidance, AMissingBaselineInAPreview) {
  // The reason comes from the typed error and the message is ignored, so the headline is the
  // sentence for "baseline-missing" and the import step drops the word "review".
  Error err = NewWikiReadinessError("baseline-missing", "", "wiki exists but wiki/.vestak-wiki-base is missing; import the wiki before adoption");
  EXPECT_TRUE(wikiAdoptionCandidate(err));
  EXPECT_EQ(wikiPreviewGuidance(err, kPage),
            "\nNext steps:\nVestak needs an imported copy of the wiki in wiki/. Other changes will wait until it is ready.\n\n"
            "1. Import the wiki:\n"
            "   Run vestak baste to inspect the import plan after the wiki can be read safely.\n"
            "   Run vestak alter. Vestak imports the wiki automatically.\n"
            "   Vestak preserves local-only files and backs up replacements in private Git metadata.\n\n"
            "2. Run vestak baste again. When the wiki checks pass, run vestak alter.\n");
}

TEST(WikiGuidance, ReasonsFromTypesAndFromLegacyTexts) {
  struct Case {
    Error err;
    std::string reason;
    bool candidate;
  };
  // The access error with an empty reason is classified by its message, while the one with the
  // reason "weird" falls to "read-failed" without its message being looked at. The plain errors
  // each exercise a prefix or substring match, and "anything" the final fallback. The last row
  // shows a typed reason winning over the wrapped text "x".
  const Case cases[] = {
      {NewWikiAccessError("access-denied"), "access-denied", false},
      {Error::Make<WikiAccessError>("wiki has no commits", ""), "empty", false},
      {Error::Make<WikiAccessError>("something else", "weird"), "read-failed", false},
      {Error::New("wiki is disabled; vestak alter will ..."), "disabled", false},
      {Error::New("repository metadata is incomplete; check repository access and retry"), "metadata-failed", false},
      {Error::New("wiki published source tree is unavailable; fetch"), "history-missing", true},
      {Error::New("wiki import is incomplete: \"a;b.md\" is missing"), "import-incomplete", true},
      {Error::New("wiki contains an unsafe file; review"), "unsafe-file", false},
      {Error::New("wiki remote differs from its published source; import it again"), "changed-outside", true},
      {Error::New("anything"), "inspection-failed", false},
      {Error::Make<WikiReadinessError>("baseline-invalid", "", Error::New("x")), "baseline-invalid", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wikiReadinessDetails(c.err).first, c.reason) << c.err.Message();
    EXPECT_EQ(wikiAdoptionCandidate(c.err), c.candidate) << c.err.Message();
  }
  EXPECT_EQ(legacyWikiReadinessDetails(Error::New("wiki import is incomplete: \"a;b.md\" is missing")).second, "\"a");
  // An Error without a failure must not be offered for import.
  EXPECT_FALSE(wikiAdoptionCandidate(Error()));
}

TEST(WikiGuidance, TheApplyTextAndTheIncompleteImportSentence) {
  // The expected text ends without LF, unlike the preview text it is made from.
  EXPECT_EQ(wikiReadinessGuidance(NewWikiAccessError("access-denied"), kPage),
            "wiki is not ready\n\nNext steps:\nGitHub denied access to the wiki. Other changes will wait until it is "
            "ready.\n\n1. Check your repository access.\n\n2. Run vestak baste again. When the wiki checks pass, run "
            "vestak alter.");
  Error incomplete = Error::Make<WikiReadinessError>("import-incomplete", "Guide.md", Error::New("x"));
  EXPECT_EQ(wikiReviewReason(incomplete), "The wiki import is incomplete: \"Guide.md\" is missing from wiki/.");
  // An unmatched message is shown as it is, with a full stop added.
  EXPECT_EQ(wikiReviewReason(Error::New("boom")), "Vestak could not check the wiki: boom.");
  EXPECT_THAT(wikiPreviewGuidance(NewWikiAccessError("empty"), kPage),
              ::testing::HasSubstr("1. Create and save the first page at:\n   " + kPage + "\n\n2. Import the wiki:\n"));
  // The branch for "empty" writes two steps, so the closing one must be number 3.
  EXPECT_THAT(wikiPreviewGuidance(NewWikiAccessError("empty"), kPage),
              ::testing::EndsWith("3. Run vestak baste again. When the wiki checks pass, run vestak alter.\n"));
}

}  // namespace
}  // namespace vestak::wiki
