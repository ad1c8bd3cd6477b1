/*
 * Asks GitHub for the signed-in user and returns the login, failing when the answer is not a JSON
 * object or its login is not a string.
 */
#include <nlohmann/json.hpp>

#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"

namespace vestak::gh {

Result<std::string> FetchUsername(RESTClient& client) {
  nlohmann::json user;
  if (Error err = client.Do("GET", "user", std::nullopt, &user)) return boundedHTTPError(err);
  if (!user.is_object() || !user.contains("login") || !user["login"].is_string()) {
    return Error::New("reading the signed-in user: the answer holds no login");
  }
  return user["login"].get<std::string>();
}

}  // namespace vestak::gh
