/*
 * Prints row categories and reasons as the words a user reads, so streams and test failure
 * messages show "would copy" rather than a number.
 */
#include "internal/stage/row_words.hpp"

#include <ostream>

namespace vestak::stage {

std::ostream& operator<<(std::ostream& os, SwatchCategory c) { return os << word(c); }
std::ostream& operator<<(std::ostream& os, RepoSettingCategory c) { return os << word(c); }
std::ostream& operator<<(std::ostream& os, LabelCategory c) { return os << word(c); }
std::ostream& operator<<(std::ostream& os, const SwatchReason& r) { return os << r.text(); }

}  // namespace vestak::stage
