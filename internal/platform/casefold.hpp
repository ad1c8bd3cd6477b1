#pragma once
// Simple case folding from the Unicode data, as one representative per
// orbit: characters that fold to the same character (K, k and the Kelvin
// sign) all map to the smallest of them. The table is generated into the
// build from CaseFolding.txt (cmake/casefold.cmake).

namespace vestak::platform {

/// The smallest character of `r`'s simple case-folding orbit; `r` itself
/// when no other character folds together with it.
char32_t SimpleFoldOrbitMin(char32_t r);

}  // namespace vestak::platform
