#pragma once
// A REST client for one run that reads each address once: several stages
// of a run read the same record (the repository, its workflow
// permissions), and a read answered once is reused until the run writes
// to that address, to one above it (a record that embeds it) or to one
// below it (a record that belongs to it); the raw and the decoded read of
// one address share the answer.

#include <memory>
#include <string_view>

#include "internal/gh/client.hpp"

namespace vestak::gh {

/// Wraps `inner`. Only settled answers are reused: successes and "not
/// found"; a refusal, a rate limit or a failure is asked again.
std::shared_ptr<RESTClient> NewReadReusingClient(std::shared_ptr<RESTClient> inner);

/// Makes the next read of `path` and of the addresses below it ask GitHub
/// again, for a check of the live state right before a write. Does nothing
/// on a client that keeps no answers.
void ForgetRead(RESTClient& client, std::string_view path);

}  // namespace vestak::gh
