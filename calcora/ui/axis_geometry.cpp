// TAxisGeometry: uniform form (every entry at the default size, arithmetic only)
// and dense form (per-entry sizes with a Fenwick tree of extents). The generic
// queries (NextShown, PrevShown) are written on Offset and IndexAt, so both forms
// share them.
#include "calcora/ui/axis_geometry.h"

#include <algorithm>
#include <bit>

namespace calcora {

namespace {
constexpr Longint LowBit(Longint k) { return k & -k; }
int ClampSize(int size) { return std::clamp(size, 0, TAxisGeometry::MaxSize); }
}  // namespace

TAxisGeometry::TAxisGeometry(int defaultSize, Longint count)
    : count_(std::max<Longint>(count, 0)), defaultSize_(ClampSize(defaultSize)) {}

void TAxisGeometry::SetCount(Longint count) {
  count = std::max<Longint>(count, 0);
  const Longint old = count_;
  count_ = count;
  if (!dense_ || count == old) return;
  sizes_.resize(static_cast<std::size_t>(count), defaultSize_);
  if (count < old) {
    // A Fenwick prefix of the first k entries only reads nodes 1..k, so cutting stays valid.
    tree_.resize(static_cast<std::size_t>(count) + 1);
    return;
  }
  if (count - old > old / 4 + 16) {
    Rebuild();
    return;
  }
  // Append node by node: node m covers entries (m - lowbit(m), m].
  for (Longint m = old + 1; m <= count; ++m) {
    const std::int64_t covered = Prefix(m - 1) - Prefix(m - LowBit(m));
    tree_.push_back(ExtentOf(defaultSize_) + covered);
  }
}

void TAxisGeometry::SetDefaultSize(int size) {
  defaultSize_ = ClampSize(size);
  dense_ = false;
  std::vector<int>().swap(sizes_);
  std::vector<std::int64_t>().swap(tree_);
}

void TAxisGeometry::SetLineWidth(int width) {
  width = ClampSize(width);
  if (width == lineWidth_) return;
  lineWidth_ = width;
  if (dense_) Rebuild();
}

int TAxisGeometry::Size(Longint i) const {
  if (i < 0 || i >= count_) return 0;
  return dense_ ? sizes_[static_cast<std::size_t>(i)] : defaultSize_;
}

bool TAxisGeometry::SetSize(Longint i, int size) {
  if (i < 0 || i >= count_) return false;
  size = ClampSize(size);
  if (size == Size(i)) return false;
  if (!dense_) Densify();
  int& slot = sizes_[static_cast<std::size_t>(i)];
  const int oldExtent = ExtentOf(slot);
  slot = size;
  AddAt(i, ExtentOf(size) - oldExtent);
  return true;
}

int TAxisGeometry::Extent(Longint i) const {
  return (i < 0 || i >= count_) ? 0 : ExtentOf(Size(i));
}

std::int64_t TAxisGeometry::Offset(Longint i) const {
  i = std::clamp<Longint>(i, 0, count_);
  if (!dense_) return static_cast<std::int64_t>(i) * ExtentOf(defaultSize_);
  return Prefix(i);
}

Longint TAxisGeometry::IndexAt(std::int64_t pos) const {
  if (pos < 0 || pos >= Total()) return -1;
  if (!dense_) return static_cast<Longint>(pos / ExtentOf(defaultSize_));
  // Binary lifting: the largest k whose prefix is at most pos; entry k then holds pos,
  // and it cannot be hidden because the prefix grows past pos at k + 1.
  Longint k = 0;
  std::int64_t rest = pos;
  for (Longint step = static_cast<Longint>(std::bit_floor(static_cast<std::uint32_t>(count_)));
       step > 0; step >>= 1) {
    const Longint next = k + step;
    if (next <= count_ && tree_[static_cast<std::size_t>(next)] <= rest) {
      k = next;
      rest -= tree_[static_cast<std::size_t>(next)];
    }
  }
  return k;
}

Longint TAxisGeometry::NextShown(Longint i) const {
  i = std::max<Longint>(i, 0);
  if (i >= count_) return -1;
  return IndexAt(Offset(i));
}

Longint TAxisGeometry::PrevShown(Longint i) const {
  if (i < 0 || count_ == 0) return -1;
  i = std::min<Longint>(i, count_ - 1);
  const std::int64_t end = Offset(i + 1);
  return end > 0 ? IndexAt(end - 1) : -1;
}

void TAxisGeometry::Move(Longint from, Longint to) {
  if (from < 0 || to < 0 || from >= count_ || to >= count_ || from == to || !dense_) return;
  const Longint lo = std::min(from, to), hi = std::max(from, to);
  auto first = sizes_.begin() + lo, last = sizes_.begin() + hi + 1;
  const std::vector<int> before(first, last);
  if (from < to)
    std::rotate(first, first + 1, last);
  else
    std::rotate(first, last - 1, last);
  const std::int64_t span = hi - lo + 1;
  if (span * std::bit_width(static_cast<std::uint32_t>(count_)) > count_) {
    Rebuild();
    return;
  }
  for (Longint i = lo; i <= hi; ++i) {
    const int now = sizes_[static_cast<std::size_t>(i)];
    const int was = before[static_cast<std::size_t>(i - lo)];
    if (now != was) AddAt(i, ExtentOf(now) - ExtentOf(was));
  }
}

void TAxisGeometry::Densify() {
  sizes_.assign(static_cast<std::size_t>(count_), defaultSize_);
  dense_ = true;
  Rebuild();
}

void TAxisGeometry::Rebuild() {
  tree_.assign(static_cast<std::size_t>(count_) + 1, 0);
  for (Longint k = 1; k <= count_; ++k) {
    tree_[static_cast<std::size_t>(k)] += ExtentOf(sizes_[static_cast<std::size_t>(k - 1)]);
    const Longint parent = k + LowBit(k);
    if (parent <= count_) tree_[static_cast<std::size_t>(parent)] += tree_[static_cast<std::size_t>(k)];
  }
}

void TAxisGeometry::AddAt(Longint i, std::int64_t delta) {
  if (delta == 0) return;
  for (Longint k = i + 1; k <= count_; k += LowBit(k)) tree_[static_cast<std::size_t>(k)] += delta;
}

std::int64_t TAxisGeometry::Prefix(Longint k) const {
  std::int64_t sum = 0;
  for (; k > 0; k -= LowBit(k)) sum += tree_[static_cast<std::size_t>(k)];
  return sum;
}

}  // namespace calcora
