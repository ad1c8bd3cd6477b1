/*
 * Fuzz input is cut once into pages, and the client hands them out in order through one cursor. Do
 * gets its answer from Request, so calls to either draw on the same sequence. Scratch files share
 * one directory per process, removed at normal exit; a failed scratch operation or a broken
 * invariant aborts the process.
 */
#include "test/fuzz/fuzz_support.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "internal/gh/json_decode.hpp"

namespace vestak::fuzz {

std::vector<std::string> pages(std::string_view input) {
  // The newlines are part of the separator, so a marker on the very first line does not cut.
  constexpr std::string_view kSeparator = "\n--page--\n";
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = input.find(kSeparator, start);
    if (at == std::string_view::npos) break;
    out.emplace_back(input.substr(start, at - start));
    start = at + kSeparator.size();
  }
  // The rest is added even when empty, so empty input still gives one empty page.
  out.emplace_back(input.substr(start));
  return out;
}

Error InputClient::Do(std::string_view method, std::string_view path, const std::optional<std::string>& body,
                      nlohmann::json* out) {
  Result<gh::RawResponse> raw = Request(method, path, body);
  if (!raw.ok()) return raw.error();
  Result<nlohmann::json> parsed = gh::DecodeJSON(raw->body);
  if (!parsed.ok()) return Error::Wrap("decoding answer: ", parsed.error());
  if (out) *out = std::move(*parsed);
  return Error();
}

Result<gh::RawResponse> InputClient::Request(std::string_view method, std::string_view path,
                                             const std::optional<std::string>& body) {
  if (next_ >= pages_.size()) {
    return Error::Make<gh::HTTPError>(gh::MakeHTTPError(404, "404 Not Found", {}, std::string(path),
                                                        R"({"message":"Not Found"})"));
  }
  gh::RawResponse raw;
  raw.status_code = 200;
  raw.body = pages_[next_++];
  raw.headers.Add("X-OAuth-Scopes", "repo, workflow");
  // The cursor has already moved: of two pages, the first links to page=2 and the second has no
  // link, which ends paging.
  if (next_ < pages_.size()) {
    raw.headers.Add("Link", "<https://fuzz.invalid/api/v3/next?page=" + std::to_string(next_ + 1) + ">; rel=\"next\"");
  }
  return raw;
}

const std::string& scratchDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vestak-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    // Static, so the handler needs no capture, and constructed before atexit registers it, so the
    // string is still alive when the handler runs.
    static std::string removed;
    removed = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    });
    return pattern;
  }();
  return dir;
}

std::string writeScratch(const std::string& name, std::string_view content) {
  std::string path = scratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so the check below also catches late write errors.
  out.close();
  if (!out) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

}  // namespace vestak::fuzz
