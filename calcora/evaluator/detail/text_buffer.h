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
  TExprText(const TExprText& other) : size_(other.size_) { std::memcpy(buf_, other.buf_, size_); }
  TExprText& operator=(const TExprText& other) {
    size_ = other.size_;
    std::memmove(buf_, other.buf_, size_);
    return *this;
  }

  std::string_view View() const { return {buf_, size_}; }
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  char operator[](std::size_t i) const { return buf_[i]; }
  char Back() const { return buf_[size_ - 1]; }

  // The text := `text`, cut.
  void Assign(std::string_view text) {
    size_ = Cut(text);
    std::memmove(buf_, text.data(), size_);
  }
  void Clear() { size_ = 0; }
  void PopBack() { --size_; }
  void Truncate(std::size_t n) { size_ = n < size_ ? n : size_; }

  void Append(char c) {
    if (size_ >= MaxBytes) return;  // already full: whatever follows is cut
    buf_[size_++] = c;
    CutInPlace();
  }

  // Replaces `count` bytes at `pos` by `piece`, then cuts. `piece` must not point into
  // this text. Bytes beyond the buffer are dropped first: they lie past any cut.
  void Replace(std::size_t pos, std::size_t count, std::string_view piece) {
    constexpr std::size_t kCapacity = sizeof buf_;
    const std::size_t tailFrom = pos + count;
    const std::size_t pieceLen = Min(piece.size(), kCapacity - pos);
    const std::size_t tailLen = Min(size_ - tailFrom, kCapacity - pos - pieceLen);
    std::memmove(buf_ + pos + pieceLen, buf_ + tailFrom, tailLen);
    std::memcpy(buf_ + pos, piece.data(), pieceLen);
    size_ = pos + pieceLen + tailLen;
    CutInPlace();
  }

  // In-place editing for the tools that only ever shorten the text (then Truncate).
  char* Data() { return buf_; }

 private:
  static constexpr std::size_t Min(std::size_t a, std::size_t b) { return a < b ? a : b; }
  static std::size_t Cut(std::string_view text) {
    if (text.size() <= MaxTextLength) return text.size();
    const std::size_t n = CutLength(text, MaxTextLength);
    return n < MaxBytes ? n : MaxBytes;
  }
  void CutInPlace() {
    if (size_ > MaxTextLength) size_ = Cut(View());
  }

  char buf_[MaxBytes + MaxPiece];  // only the first size_ bytes are ever read
  std::size_t size_ = 0;
};

}  // namespace calcora::detail
