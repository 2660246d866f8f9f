// Texts of at most 255 characters. Texts are UTF-8; a character is a code point,
// and a cut never splits one. A byte that is not part of a well-formed UTF-8 sequence
// counts as one character of its own (and is kept as it is), so 255 characters are
// at most 1020 bytes whatever the text holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "calcora/runtime/export.h"

namespace calcora {

inline constexpr std::size_t MaxTextLength = 255;  // characters (code points)

// The byte length of the longest prefix of `text` holding at most `maxChars` code points.
CALCORA_RUNTIME_EXPORT std::size_t CutLength(std::string_view text,
                                             std::size_t maxChars = MaxTextLength);

// The first character (code point) of `text`; empty for an empty text.
CALCORA_RUNTIME_EXPORT std::string_view FirstCharacter(std::string_view text);

// `text` cut after its 255th character.
CALCORA_RUNTIME_EXPORT std::string CutText(std::string_view text);
// Cuts `text` in place after its 255th character.
CALCORA_RUNTIME_EXPORT void CutTextInPlace(std::string& text);

// Upper- and lower-casing of the ASCII letters a-z / A-Z only.
CALCORA_RUNTIME_EXPORT std::string UpperCase(std::string_view text);
CALCORA_RUNTIME_EXPORT std::string LowerCase(std::string_view text);
constexpr char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char LoCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace calcora
