#pragma once
// A REST client for one run that reads each address once: several stages
// of a run read the same record (the repository, its workflow
// permissions), and a read answered once is reused until the run sends
// anything but a GET, after which every address is read afresh.

#include <memory>

#include "internal/gh/client.hpp"

namespace vestak::gh {

/// Wraps `inner`. Only settled answers are reused: successes and "not
/// found"; a refusal, a rate limit or a failure is asked again.
std::shared_ptr<RESTClient> NewReadReusingClient(std::shared_ptr<RESTClient> inner);

}  // namespace vestak::gh
