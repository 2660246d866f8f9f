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
    : FCount(std::max<Longint>(count, 0)), FDefaultSize(ClampSize(defaultSize)) {}

void TAxisGeometry::SetCount(Longint count) {
  count = std::max<Longint>(count, 0);
  const Longint old = FCount;
  FCount = count;
  if (!FDense || count == old) return;
  FSizes.resize(static_cast<std::size_t>(count), FDefaultSize);
  if (count < old) {
    // A Fenwick prefix of the first k entries only reads nodes 1..k, so cutting stays valid.
    FTree.resize(static_cast<std::size_t>(count) + 1);
    return;
  }
  if (count - old > old / 4 + 16) {
    Rebuild();
    return;
  }
  // Append node by node: node m covers entries (m - lowbit(m), m].
  for (Longint m = old + 1; m <= count; ++m) {
    const std::int64_t covered = Prefix(m - 1) - Prefix(m - LowBit(m));
    FTree.push_back(ExtentOf(FDefaultSize) + covered);
  }
}

void TAxisGeometry::SetDefaultSize(int size) {
  FDefaultSize = ClampSize(size);
  FDense = false;
  std::vector<int>().swap(FSizes);
  std::vector<std::int64_t>().swap(FTree);
}

void TAxisGeometry::SetLineWidth(int width) {
  width = ClampSize(width);
  if (width == FLineWidth) return;
  FLineWidth = width;
  if (FDense) Rebuild();
}

int TAxisGeometry::Size(Longint i) const {
  if (i < 0 || i >= FCount) return 0;
  return FDense ? FSizes[static_cast<std::size_t>(i)] : FDefaultSize;
}

bool TAxisGeometry::SetSize(Longint i, int size) {
  if (i < 0 || i >= FCount) return false;
  size = ClampSize(size);
  if (size == Size(i)) return false;
  if (!FDense) Densify();
  int& slot = FSizes[static_cast<std::size_t>(i)];
  const int oldExtent = ExtentOf(slot);
  slot = size;
  AddAt(i, ExtentOf(size) - oldExtent);
  return true;
}

int TAxisGeometry::Extent(Longint i) const {
  return (i < 0 || i >= FCount) ? 0 : ExtentOf(Size(i));
}

std::int64_t TAxisGeometry::Offset(Longint i) const {
  i = std::clamp<Longint>(i, 0, FCount);
  if (!FDense) return static_cast<std::int64_t>(i) * ExtentOf(FDefaultSize);
  return Prefix(i);
}

Longint TAxisGeometry::IndexAt(std::int64_t pos) const {
  if (pos < 0 || pos >= Total()) return -1;
  if (!FDense) return static_cast<Longint>(pos / ExtentOf(FDefaultSize));
  // Binary lifting: the largest k whose prefix is at most pos; entry k then holds pos,
  // and it cannot be hidden because the prefix grows past pos at k + 1.
  Longint k = 0;
  std::int64_t rest = pos;
  for (Longint step = static_cast<Longint>(std::bit_floor(static_cast<std::uint32_t>(FCount)));
       step > 0; step >>= 1) {
    const Longint next = k + step;
    if (next <= FCount && FTree[static_cast<std::size_t>(next)] <= rest) {
      k = next;
      rest -= FTree[static_cast<std::size_t>(next)];
    }
  }
  return k;
}

Longint TAxisGeometry::NextShown(Longint i) const {
  i = std::max<Longint>(i, 0);
  if (i >= FCount) return -1;
  return IndexAt(Offset(i));
}

Longint TAxisGeometry::PrevShown(Longint i) const {
  if (i < 0 || FCount == 0) return -1;
  i = std::min<Longint>(i, FCount - 1);
  const std::int64_t end = Offset(i + 1);
  return end > 0 ? IndexAt(end - 1) : -1;
}

void TAxisGeometry::Move(Longint from, Longint to) {
  if (from < 0 || to < 0 || from >= FCount || to >= FCount || from == to || !FDense) return;
  const Longint lo = std::min(from, to), hi = std::max(from, to);
  auto first = FSizes.begin() + lo, last = FSizes.begin() + hi + 1;
  const std::vector<int> before(first, last);
  if (from < to)
    std::rotate(first, first + 1, last);
  else
    std::rotate(first, last - 1, last);
  const std::int64_t span = hi - lo + 1;
  if (span * std::bit_width(static_cast<std::uint32_t>(FCount)) > FCount) {
    Rebuild();
    return;
  }
  for (Longint i = lo; i <= hi; ++i) {
    const int now = FSizes[static_cast<std::size_t>(i)];
    const int was = before[static_cast<std::size_t>(i - lo)];
    if (now != was) AddAt(i, ExtentOf(now) - ExtentOf(was));
  }
}

void TAxisGeometry::Densify() {
  FSizes.assign(static_cast<std::size_t>(FCount), FDefaultSize);
  FDense = true;
  Rebuild();
}

void TAxisGeometry::Rebuild() {
  FTree.assign(static_cast<std::size_t>(FCount) + 1, 0);
  for (Longint k = 1; k <= FCount; ++k) {
    FTree[static_cast<std::size_t>(k)] += ExtentOf(FSizes[static_cast<std::size_t>(k - 1)]);
    const Longint parent = k + LowBit(k);
    if (parent <= FCount) FTree[static_cast<std::size_t>(parent)] += FTree[static_cast<std::size_t>(k)];
  }
}

void TAxisGeometry::AddAt(Longint i, std::int64_t delta) {
  if (delta == 0) return;
  for (Longint k = i + 1; k <= FCount; k += LowBit(k)) FTree[static_cast<std::size_t>(k)] += delta;
}

std::int64_t TAxisGeometry::Prefix(Longint k) const {
  std::int64_t sum = 0;
  for (; k > 0; k -= LowBit(k)) sum += FTree[static_cast<std::size_t>(k)];
  return sum;
}

}  // namespace calcora
