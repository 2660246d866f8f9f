#include "calcora/runtime/text.h"

namespace calcora {

namespace {

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

// The byte length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 1 for a byte that starts none: an invalid
// byte is a character of its own, so a cut bounds the bytes of any text.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  const unsigned char lead = at(0);
  // The range of the second byte, and how many bytes the lead announces.
  unsigned char low = 0x80, high = 0xBF;
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (InRange(lead, 0xC2, 0xDF)) length = 2;
  else if (InRange(lead, 0xE0, 0xEF)) length = 3;
  else if (InRange(lead, 0xF0, 0xF4)) length = 4;
  else return 1;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (!InRange(at(1), low, high)) return 1;
  for (std::size_t k = 2; k < length; ++k) {
    if (!InRange(at(k), 0x80, 0xBF)) return 1;
  }
  return length;
}

}  // namespace

std::size_t CutLength(std::string_view text, std::size_t maxChars) {
  if (text.size() <= maxChars) return text.size();  // fewer bytes than characters allowed
  std::size_t i = 0;
  for (std::size_t chars = 0; chars < maxChars && i < text.size(); ++chars) {
    i += CharacterLength(text, i);
  }
  return i;
}

std::string_view FirstCharacter(std::string_view text) {
  return text.substr(0, CutLength(text, 1));
}

std::string CutText(std::string_view text) { return std::string(text.substr(0, CutLength(text))); }

void CutTextInPlace(std::string& text) {
  const std::size_t n = CutLength(text);
  if (n < text.size()) text.resize(n);
}

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = UpCase(c);
  return s;
}

std::string LowerCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = LoCase(c);
  return s;
}

}  // namespace calcora
