#pragma once
// Removal of the emoji (and the white space around them) that end a text,
// as repository descriptions often do.

#include <cstddef>
#include <string>
#include <string_view>

namespace vestak::platform {

/// The text without its trailing emoji clusters and trailing white space;
/// invalid UTF-8 comes back as U+FFFD.
std::string StripTrailingEmoji(std::string_view text);

/// The length left after removing one trailing cluster or atom from the
/// first `n` code points of `cps` (`n` when there is none).
size_t stripOneTrailingEmojiCluster(const char32_t* cps, size_t n);
size_t stripOneTrailingEmojiAtom(const char32_t* cps, size_t n);

bool isEmojiBase(char32_t c);
bool isTextDefaultEmoji(char32_t c);

}  // namespace vestak::platform
