/*
 * Finds the next page of a paged answer in its Link headers and limits how many bytes a paged read
 * may take in all. FindLink passes each header value to a linkReader, which collects targets and
 * parameters, and returns the first link with the wanted relation. Parsing is lenient: a link that
 * cannot be read is dropped and reading resumes after the next comma. PageBudget is separate and
 * keeps a running total over the pages it is given.
 */
#include "internal/gh/paging.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "internal/platform/text.hpp"

namespace vestak::gh {

namespace {

/// Reads one `Link` header value from left to right.
class linkReader {
 public:
  // Keeps only a view, so the text must outlive the reader; the links it returns own their
  // strings.
  explicit linkReader(std::string_view text) : text_(text) {}

  // One pass only, since at_ is not reset. Each round either reads a link or skips past a bad one,
  // so the loop always moves forward.
  std::vector<WebLink> links() {
    std::vector<WebLink> out;
    for (;;) {
      skip(" \t\r\n,");
      if (at_ >= text_.size()) return out;
      WebLink link;
      if (readLink(link)) {
        out.push_back(std::move(link));
      } else {
        skipToComma();
      }
    }
  }

 private:
  /// One link up to the comma after it (not consumed); false when it is
  /// not a link.
  bool readLink(WebLink& link) {
    if (text_[at_] != '<') return false;
    size_t close = text_.find('>', at_ + 1);
    // Without a closing ">" no end of the target can be found, so the rest of the value is given
    // up.
    if (close == std::string_view::npos) {
      at_ = text_.size();
      return false;
    }
    link.target = std::string(platform::Trim(text_.substr(at_ + 1, close - at_ - 1)));
    at_ = close + 1;
    for (;;) {
      skip(platform::kHeaderSpace);
      if (at_ >= text_.size() || text_[at_] == ',') return true;
      if (text_[at_] != ';') return false;
      ++at_;
      skip(platform::kHeaderSpace);
      // Lowered here so that HasRelation can compare with "rel" exactly.
      std::string name = platform::LowerASCII(token());
      if (name.empty()) return false;
      skip(platform::kHeaderSpace);
      std::string value;
      if (at_ < text_.size() && text_[at_] == '=') {
        ++at_;
        skip(platform::kHeaderSpace);
        if (at_ < text_.size() && text_[at_] == '"') {
          if (!quoted(value)) return false;
        } else {
          value = std::string(token());
          if (value.empty()) return false;
        }
      }
      // The first parameter of a name wins: with rel="next"; rel="last" the link stays "next".
      bool known = std::any_of(link.params.begin(), link.params.end(), [&](const auto& p) { return p.first == name; });
      if (!known) link.params.emplace_back(std::move(name), std::move(value));
    }
  }

  /// The bytes up to a blank, or a byte that ends a parameter.
  std::string_view token() {
    size_t end = text_.find_first_of(" \t\r\n;,=\"", at_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view out = text_.substr(at_, end - at_);
    at_ = end;
    return out;
  }

  /// A quoted string at `at_`, a backslash taking the next byte as it is.
  bool quoted(std::string& out) {
    for (size_t i = at_ + 1; i < text_.size(); i++) {
      if (text_[i] == '\\' && i + 1 < text_.size()) {
        out += text_[++i];
      } else if (text_[i] == '"') {
        at_ = i + 1;
        return true;
      } else {
        out += text_[i];
      }
    }
    at_ = text_.size();
    return false;
  }

  /// Past the rest of a link that cannot be read: up to the next comma
  /// outside a quoted string and "<...>".
  void skipToComma() {
    // Commas in quotes or in a target do not separate links: in x "a,b", <u> the skip stops at the
    // second comma.
    bool inQuotes = false;
    bool inTarget = false;
    for (; at_ < text_.size(); at_++) {
      char c = text_[at_];
      if (inQuotes) {
        if (c == '\\') {
          // A backslash as the last byte leaves at_ one past the size, which is why links() tests
          // with >=.
          at_++;
        } else if (c == '"') {
          inQuotes = false;
        }
      } else if (inTarget) {
        inTarget = c != '>';
      } else if (c == '"') {
        inQuotes = true;
      } else if (c == '<') {
        inTarget = true;
      } else if (c == ',') {
        return;
      }
    }
  }

  void skip(std::string_view bytes) {
    while (at_ < text_.size() && bytes.find(text_[at_]) != std::string_view::npos) at_++;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

bool WebLink::HasRelation(std::string_view rel) const {
  for (const auto& [name, value] : params) {
    if (name != "rel") continue;
    // One rel value may name several relations, so "prev next" matches either.
    for (std::string_view relation : platform::Split(value, ' ', platform::Empties::kDrop)) {
      if (platform::EqualFoldASCII(platform::Trim(relation, platform::kHeaderSpace), rel)) return true;
    }
  }
  return false;
}

std::vector<WebLink> ParseLinkHeader(std::string_view value) { return linkReader(value).links(); }

std::optional<WebLink> FindLink(const HeaderMap& headers, std::string_view rel) {
  for (const std::string& value : headers.Values("Link")) {
    for (WebLink& link : ParseLinkHeader(value)) {
      // The loop keeps the temporary vector alive, so the link can be moved out of it.
      if (link.HasRelation(rel)) return std::move(link);
    }
  }
  return std::nullopt;
}

bool hasNextPage(const HeaderMap& headers) { return FindLink(headers, "next").has_value(); }

std::string ErrPagesTooLarge::Message() const {
  return fmt::format("{}: answers larger than {} bytes in all", read_, kPagedReadBytes);
}

Error PageBudget::Take(const RawResponse& page) {
  // The page is counted before the check: a total of exactly kPagedReadBytes passes, and once over
  // the limit each later call fails too.
  taken_ += page.body.size();
  if (taken_ <= kPagedReadBytes) return Error();
  return Error::Make<ErrPagesTooLarge>(read_);
}

}  // namespace vestak::gh
