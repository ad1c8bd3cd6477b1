#pragma once
// What every paged read shares: the links of an answer's `Link` header
// (the next page, the last page) and the budget of bytes one read may take
// in over all its pages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// One link of a `Link` header: its target and its parameters.
struct WebLink {
  std::string target;
  /// The parameters in the order written, names in lower case, values
  /// unquoted; a name written again is left out.
  std::vector<std::pair<std::string, std::string>> params;

  /// Whether `rel` is among the link's relations (a list of names
  /// separated by blanks, compared without regard to letter case).
  bool HasRelation(std::string_view rel) const;

  bool operator==(const WebLink&) const = default;
};

/// The links of one `Link` header value: "<target>" each, then parameters
/// after ";" as name, or name "=" a token or a quoted string, blanks
/// allowed around ";" and "="; links are separated by commas outside
/// "<...>" and quoted strings. A link that cannot be read is skipped up to
/// the next comma.
std::vector<WebLink> ParseLinkHeader(std::string_view value);

/// The first link, over every `Link` header of the answer, whose relations
/// hold `rel`.
std::optional<WebLink> FindLink(const HeaderMap& headers, std::string_view rel);

/// True when a `Link` header of the answer has a link of relation "next".
bool hasNextPage(const HeaderMap& headers);

/// The bytes of answer one paged read takes in over all its pages: the
/// bound of a single answer.
inline constexpr size_t kPagedReadBytes = kMaxAnswerBytes;

/// A paged read whose answers together exceed kPagedReadBytes: "READ:
/// answers larger than N bytes in all".
class ErrPagesTooLarge : public ErrorNode {
 public:
  explicit ErrPagesTooLarge(std::string read) : read_(std::move(read)) {}
  std::string Message() const override;

 private:
  std::string read_;
};

/// Counts the answers of one paged read against kPagedReadBytes.
class PageBudget {
 public:
  /// `read` names the read in the error ("fetching labels").
  explicit PageBudget(std::string read) : read_(std::move(read)) {}
  /// Counts one page's answer; an ErrPagesTooLarge once the pages
  /// together exceed the budget.
  Error Take(const RawResponse& page);

 private:
  std::string read_;
  size_t taken_ = 0;
};

}  // namespace vestak::gh
