/*
 * Cuts UTF-8 text to a number of whole characters and changes letter case byte by byte; the
 * cutting functions all take their byte count from CutLength.
 */
#include "runtime/text.h"

namespace calcora {

std::size_t CutLength(std::string_view text, std::size_t maxChars) {
  if (text.size() <= maxChars) return text.size();  // fewer bytes than characters allowed
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A UTF-8 continuation byte (10xxxxxx) belongs to the character before it.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // The cut falls only where a character starts: "aéb" with a limit of 2 returns 3, so both
      // bytes of é stay.
      if (chars == maxChars) return i;
      ++chars;
    }
  }
  return text.size();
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
