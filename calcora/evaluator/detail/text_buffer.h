// TExprText: the evaluator's working text, a fixed buffer that never allocates and
// holds at most 255 characters (code points). Every change that would make it longer
// cuts it after its 255th character, the way a 255-character string would.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "calcora/runtime/text.h"

namespace calcora::detail {

class TExprText {
 public:
  // 255 code points of valid UTF-8 take at most 1020 bytes; a text of stray continuation
  // bytes (not valid UTF-8) is held to the same number of bytes.
  static constexpr std::size_t MaxBytes = 4 * MaxTextLength;
  // Room for one replacement beyond the cut before the cut is applied.
  static constexpr std::size_t MaxPiece = 64;

  TExprText() = default;
  explicit TExprText(std::string_view text) { Assign(text); }
  TExprText(const TExprText& other) : FSize(other.FSize) { std::memcpy(FBuf, other.FBuf, FSize); }
  TExprText& operator=(const TExprText& other) {
    FSize = other.FSize;
    std::memmove(FBuf, other.FBuf, FSize);
    return *this;
  }

  std::string_view View() const { return {FBuf, FSize}; }
  std::size_t Size() const { return FSize; }
  bool Empty() const { return FSize == 0; }
  char operator[](std::size_t i) const { return FBuf[i]; }
  char Back() const { return FBuf[FSize - 1]; }

  // The text := `text`, cut.
  void Assign(std::string_view text) {
    FSize = Cut(text);
    std::memmove(FBuf, text.data(), FSize);
  }
  void Clear() { FSize = 0; }
  void PopBack() { --FSize; }
  void Truncate(std::size_t n) { FSize = n < FSize ? n : FSize; }

  void Append(char c) {
    if (FSize >= MaxBytes) return;  // already full: whatever follows is cut
    FBuf[FSize++] = c;
    CutInPlace();
  }

  // Replaces `count` bytes at `pos` by `piece`, then cuts. `piece` must not point into
  // this text. Bytes beyond the buffer are dropped first: they lie past any cut.
  void Replace(std::size_t pos, std::size_t count, std::string_view piece) {
    constexpr std::size_t kCapacity = sizeof FBuf;
    const std::size_t tailFrom = pos + count;
    const std::size_t pieceLen = Min(piece.size(), kCapacity - pos);
    const std::size_t tailLen = Min(FSize - tailFrom, kCapacity - pos - pieceLen);
    std::memmove(FBuf + pos + pieceLen, FBuf + tailFrom, tailLen);
    std::memcpy(FBuf + pos, piece.data(), pieceLen);
    FSize = pos + pieceLen + tailLen;
    CutInPlace();
  }

  // In-place editing for the tools that only ever shorten the text (then Truncate).
  char* Data() { return FBuf; }

 private:
  static constexpr std::size_t Min(std::size_t a, std::size_t b) { return a < b ? a : b; }
  static std::size_t Cut(std::string_view text) {
    if (text.size() <= MaxTextLength) return text.size();
    const std::size_t n = CutLength(text, MaxTextLength);
    return n < MaxBytes ? n : MaxBytes;
  }
  void CutInPlace() {
    if (FSize > MaxTextLength) FSize = Cut(View());
  }

  char FBuf[MaxBytes + MaxPiece];  // only the first FSize bytes are ever read
  std::size_t FSize = 0;
};

}  // namespace calcora::detail
