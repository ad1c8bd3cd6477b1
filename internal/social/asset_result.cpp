/*
 * Streams an asset status as its word from the table.
 */
#include "internal/social/asset_result.hpp"

#include <ostream>

namespace vestak::social {

std::ostream& operator<<(std::ostream& os, AssetStatus s) { return os << word(s); }

}  // namespace vestak::social
