// TAxisGeometry: the sizes of a grid's columns (or rows) along one axis and their
// cumulative positions. Each shown entry takes its size plus the line gap after it;
// an entry of size 0 is hidden and takes no space at all. Positions are kept in a
// Fenwick tree once any size differs from the default, so position-of-index and
// index-at-position stay O(log n) on a million entries; while every entry has the
// default size no per-entry memory is used and both are O(1).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "calcora/runtime/real.h"
#include "calcora/ui/export.h"

namespace calcora {

class CALCORA_UI_AUTOTEST_EXPORT TAxisGeometry {
 public:
  // Sizes and the line width are clamped to 0..MaxSize, so what the view adds up
  // (a start in view, a size and a line gap) stays within int.
  static constexpr int MaxSize = std::numeric_limits<int>::max() / 4;

  explicit TAxisGeometry(int defaultSize = 64, Longint count = 0);

  Longint Count() const { return FCount; }
  // New entries take the default size; shrinking drops the last ones.
  void SetCount(Longint count);

  int DefaultSize() const { return FDefaultSize; }
  // Every entry takes the new default size (per-entry sizes are forgotten).
  void SetDefaultSize(int size);

  int LineWidth() const { return FLineWidth; }
  // The gap after each shown entry (0 or more).
  void SetLineWidth(int width);

  // The entry's size; 0 outside 0..Count()-1.
  int Size(Longint i) const;
  // Sets the entry's size (clamped to 0..MaxSize). Returns whether anything
  // changed; an index outside the axis changes nothing.
  bool SetSize(Longint i, int size);
  bool Shown(Longint i) const { return Size(i) > 0; }
  // Size plus line gap for a shown entry, 0 for a hidden one.
  int Extent(Longint i) const;

  // The start of entry i: the extents of entries 0..i-1; i is clamped to 0..Count().
  std::int64_t Offset(Longint i) const;
  std::int64_t Total() const { return Offset(FCount); }
  // The entry whose extent (size and the line after it) holds pos, measured from the
  // start of entry 0; hidden entries are never found. -1 when pos < 0 or pos >= Total().
  Longint IndexAt(std::int64_t pos) const;

  // The first shown entry at or after i, or -1.
  Longint NextShown(Longint i) const;
  // The last shown entry at or before i, or -1.
  Longint PrevShown(Longint i) const;

  // Moves the size of entry `from` to `to`, shifting the entries between by one place.
  // Indexes outside the axis change nothing.
  void Move(Longint from, Longint to);

 private:
  int ExtentOf(int size) const { return size > 0 ? size + FLineWidth : 0; }
  void Densify();
  void Rebuild();
  void AddAt(Longint i, std::int64_t delta);
  std::int64_t Prefix(Longint k) const;  // sum of the first k extents (dense form)

  Longint FCount = 0;
  int FDefaultSize = 64;
  int FLineWidth = 1;
  bool FDense = false;              // FSizes and FTree are in use
  std::vector<int> FSizes;          // per entry, when FDense
  std::vector<std::int64_t> FTree;  // Fenwick tree over the extents, 1-based, when FDense
};

}  // namespace calcora
