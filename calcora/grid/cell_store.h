// TCellStore: the grid's cell records, header cells included, made on demand.
//
// The store covers ColCount() × RowCount() cells, but holds a record only for a cell
// that something needed (an entry, a style, a lock, a control, a bitmap, a TCell*
// handed out). Every other cell reads as the record it would have got when the
// sheet's lines were made: at the first window creation (the build), or when its row
// or column was inserted. Each line remembers that moment (its birth: the settings
// then, whether it was a fixed line, and which lines across were fixed), so a record
// made later gets exactly those values, whatever the settings have become.
//
// Records live in blocks of a pool and keep their address until they are removed. Only
// the rows holding records or a birth of their own are kept, ordered by their number,
// each with the pool numbers of its records by column as far as its last one. An
// insert or delete of a row renumbers the kept rows after it and touches no record; a
// column's moves one slot in each kept row. A record's Col and Row are written when it
// is handed out (Find, Make, ForEach), not by a pass over every record after each
// change: a pointer kept across a structural change reads its new place once the
// store hands it out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "calcora/grid/cell.h"
#include "calcora/grid/export.h"

namespace calcora {

// What a new record copies from the grid when it is made.
struct TCellTemplate {
  TFont Font;
  TBrush Brush;  // a fixed cell's takes FixedColor
  TColor FixedColor = 0;
  TAlignment Alignment = taLeftJustify;
  TFloatFormat Format = ffGeneral;
  std::int16_t Decimals = 0;
  Tctype CellType = ctnone;
  // Made by the build ([bdNone], psClear outline) rather than by an insert (no side,
  // psSolid).
  bool Built = true;
  friend bool operator==(const TCellTemplate&, const TCellTemplate&) = default;
};

// The grid's settings now, which the records made before the build take.
struct TLiveSettings {
  TCellTemplate Template;
  Longint FixedCols = 0;
  Longint FixedRows = 0;
};

class CALCORA_AUTOTEST_EXPORT TCellStore {
 public:
  TCellStore() = default;
  TCellStore(const TCellStore&) = delete;
  TCellStore& operator=(const TCellStore&) = delete;
  ~TCellStore();

  // Until Freeze, records are made from live(): the settings in force when each is made.
  void SetLive(std::function<TLiveSettings()> live) { FLive = std::move(live); }
  // The build: the cells without a record take t (and the fixed lines of now) from here on.
  void Freeze(const TCellTemplate& t, Longint FixedCols, Longint FixedRows);
  bool Frozen() const { return FFrozen; }

  Longint ColCount() const { return FCols; }
  Longint RowCount() const { return FRowCount; }
  std::size_t size() const { return static_cast<std::size_t>(FCols) * static_cast<std::size_t>(FRowCount); }
  bool empty() const { return size() == 0; }
  // Records made and held now.
  std::size_t RecordCount() const { return FRecordCount; }

  // The record of (Col, Row) when it has one, else nullptr (nothing is made).
  TCell* Find(Longint Col, Longint Row) const;
  // Which records may show another text than their CellValue. Every record handed out
  // (Find, Make, ForEach with a writing fn, operator[]) may be written through, so each
  // is marked unsure as it goes; Unsure(c, r) marks one (its shown text changed),
  // AllUnsure every record (texts moved without them). Settle(differs) looks at the
  // records marked since the last Settle (none when the structure changed since) and
  // clears the mark of each that differs(c, r, record) answers false for; a delete's
  // pass (RemoveRowChecking) looks at every unsure moved record and settles it so.
  void Unsure(Longint Col, Longint Row) { (void)Find(Col, Row); }
  void AllUnsure();
  bool IsUnsure(Longint Col, Longint Row) const;
  template <typename Differs>
  void Settle(Differs differs) {
    for (auto [c, r] : FMarked) {
      TRow* row = InStore(c, r) ? const_cast<TRow*>(KeptRow(r)) : nullptr;
      if (row == nullptr || Idx(c) >= row->Slots.size() || row->Slots[Idx(c)] == 0) continue;
      std::uint32_t& slot = row->Slots[Idx(c)];
      if (!differs(c, r, std::as_const(Record(slot)))) slot &= ~kUnsure;
    }
    FMarked.clear();
  }
  // The record of (Col, Row), made when it has none; nullptr outside the store.
  TCell* Make(Longint Col, Longint Row);
  // The record of (Col, Row) if it has one, else `scratch` filled with the record it
  // would get; nullptr outside the store.
  const TCell* Read(Longint Col, Longint Row, TCell& scratch) const;
  // The values a record of (Col, Row) gets when made now.
  TCell Unmade(Longint Col, Longint Row) const;
  // The record at row-major index r * ColCount() + c, made when needed; the index must
  // be below size().
  TCell& operator[](std::size_t index) {
    return *Make(static_cast<Longint>(index % Cols()), static_cast<Longint>(index / Cols()));
  }

  // Destroys every record and forgets every birth (the store covers nothing).
  void clear();
  // Before the build, the store follows the grid's counts: cells beyond the new ones go.
  void Resize(Longint NewCols, Longint NewRows);

  // A line of new cells at At (0..count), the later ones moving on one place. t: the
  // settings now; LastFixed: whether the new line counts as fixed (an insert makes it
  // as the last line); FixedAcross: the fixed lines across it, now. Before the build
  // the new line is made as the others, when they are built.
  void InsertRow(Longint At, const TCellTemplate& t, bool LastFixed, Longint FixedAcross);
  void InsertCol(Longint At, const TCellTemplate& t, bool LastFixed, Longint FixedAcross);
  // Removes a line with its records, the later ones closing the gap; then
  // visit(c, r, record) runs for each record whose place changed, at its new place.
  // With many records the rows are shared out among a few threads: visit runs for
  // different rows at once and must touch nothing but the record and that row's own.
  // A visit that only reads (TVisit::Reading) gets each record as it is, its Col and
  // Row not yet written (they are when it is next handed out): a pass over a big
  // sheet then reads each record's memory and writes none of it back.
  enum class TVisit : std::uint8_t { Placing, Reading };
  struct TNoVisit {
    void operator()(Longint, Longint, const TCell&) const {}
  };
  template <typename Visit = TNoVisit>
  void RemoveRow(Longint At, Visit visit = {}, TVisit how = TVisit::Placing) {
    const std::size_t moved = RemoveRowRecords(At);
    VisitRows(moved, 0, visit, how);
  }
  template <typename Visit = TNoVisit>
  void RemoveCol(Longint At, Visit visit = {}, TVisit how = TVisit::Placing) {
    if (!RemoveColRecords(At)) return;
    VisitRows(0, static_cast<std::size_t>(At), visit, how);
  }
  // RemoveRow and RemoveCol for the grid's texts: check(c, r, record) runs for each
  // moved record marked unsure, at its new place (not written into the record, as
  // TVisit::Reading), and answers whether it may still show another text than its
  // value; a record it answers false for is settled. Shared among threads as the
  // visits are. The test builds' eager switch checks every moved record.
  template <typename Check>
  void RemoveRowChecking(Longint At, Check check) {
    const std::size_t moved = RemoveRowRecords(At);
    CheckRows(moved, 0, check);
  }
  template <typename Check>
  void RemoveColChecking(Longint At, Check check) {
    if (!RemoveColRecords(At)) return;
    CheckRows(0, static_cast<std::size_t>(At), check);
  }
  // A line's birth as a value, to be given back to a line inserted again at the same
  // place (an undone delete, a redone insert): the settings its unmade cells read, its
  // order among the births, whether it was fixed, and which lines across count it as
  // fixed in their own births.
  struct TLineBirth {
    bool Own = false;          // an inserted line's birth; else Shared (the build's)
    std::uint32_t Shared = 0;
    std::uint64_t Seq = 0;
    TCellTemplate Template;
    bool SelfFixed = false;
    std::vector<Longint> FixedAcross;
    std::vector<Longint> ListedBy;  // lines across whose births hold this one as fixed
    std::size_t Bytes() const { return sizeof(*this) + (FixedAcross.size() + ListedBy.size()) * sizeof(Longint); }
  };
  TLineBirth LineBirth(bool Row, Longint At) const;
  // Line At (inside the store, after the build) takes Birth in place of its own.
  void RestoreLineBirth(bool Row, Longint At, const TLineBirth& Birth);
  // Moves row (column) From to position To, shifting the ones between by one place.
  void MoveRow(Longint From, Longint To);
  void MoveCol(Longint From, Longint To);

  // Runs fn(record) for every record held, in row-major order (each with its place).
  // A fn that may write (takes TCell&) marks each record unsure.
  template <typename Fn>
  void ForEach(Fn fn) const {
    constexpr bool writes = !std::is_invocable_v<Fn, const TCell&>;
    for (TRow& row : FRows) {
      std::vector<std::uint32_t>& held = row.Slots;
      for (std::size_t c = 0; c < held.size(); ++c)
        if (held[c] != 0) {
          if constexpr (writes) Mark(row, held[c], static_cast<Longint>(c));
          fn(*Placed(held[c], static_cast<Longint>(c), row.Row));
        }
    }
  }
  // Test builds only: make every cell's record at the build and at each insert, as the
  // eager grid did, so that a differential test can compare the two ways.
  void SetEager(bool on) { FEager = on; }

  // Empty when the rows, the pool and the births agree (each record held once, in a
  // place inside the store); otherwise a description of the first fault found.
  std::string Fault() const;

 private:
  struct TRow {
    Longint Row = 0;
    std::uint32_t Birth = 0;
    std::vector<std::uint32_t> Slots;  // pool number + 1 by column; 0: no record
    bool Unsure = false;  // some slot may be marked kUnsure
  };
  // A line's birth: Seq orders births (0: the build), Gen names the settings; a line
  // made by an insert knows which lines across were fixed then (positions, kept up to
  // date as those lines move).
  struct TBirth {
    std::uint64_t Seq = 0;
    std::uint32_t Gen = 0;
    bool SelfFixed = false;
    std::vector<Longint> FixedAcross;
  };
  static constexpr std::uint32_t kBuilt = 0, kBuiltFixed = 1;
  // A slot's two top bits: its record may show another text than its value; its
  // record was handed to the program. The rest is the pool number + 1.
  static constexpr std::uint32_t kUnsure = 1u << 31, kNumber = kUnsure - 1;
  static std::size_t Idx(Longint i) { return static_cast<std::size_t>(i); }
  // Marks a handed-out record unsure; the first mark since the last Settle is listed.
  void Mark(TRow& row, std::uint32_t& slot, Longint Col) const {
    if (!(slot & kUnsure) && FMarked.size() < kMarkedMax) FMarked.emplace_back(Col, row.Row);
    slot |= kUnsure;
    row.Unsure = true;
  }
  // Beyond this many marks between settles (a pass over every record) the records
  // stay unsure until a delete's pass looks at them.
  static constexpr std::size_t kMarkedMax = std::size_t{1} << 16;
  void Restructured() { FMarked.clear(); }
  static constexpr std::size_t kBlock = 256;

  std::size_t Cols() const { return static_cast<std::size_t>(FCols); }
  bool InStore(Longint Col, Longint Row) const {
    return Col >= 0 && Row >= 0 && Col < FCols && Row < FRowCount;
  }
  TCell& Record(std::uint32_t slot) const {
    slot &= kNumber;
    return FBlocks[(slot - 1) / kBlock][(slot - 1) % kBlock];
  }
  TCell* Placed(std::uint32_t slot, Longint Col, Longint Row) const {
    TCell* cell = &Record(slot);
    cell->Col = Col;
    cell->Row = Row;
    return cell;
  }
  // The kept row Row, or nullptr; the first kept row from Row on.
  const TRow* KeptRow(Longint Row) const;
  std::vector<TRow>::iterator FirstFrom(Longint Row);
  // The kept row Row, kept from now on.
  TRow& Keep(Longint Row);
  std::uint32_t RowBirth(Longint Row) const {
    const TRow* row = KeptRow(Row);
    return row ? row->Birth : kBuilt;
  }
  std::uint32_t ColBirth(Longint Col) const {
    return static_cast<std::size_t>(Col) < FColBirths.size() ? FColBirths[static_cast<std::size_t>(Col)] : kBuilt;
  }
  // The template a record of (Col, Row) is made from now, and whether it is a fixed
  // cell's; `live` holds the settings asked for before the build.
  const TCellTemplate& TemplateOf(Longint Col, Longint Row, TLiveSettings& live, bool& fixed) const;
  // Writes what the template gives into a blank record.
  static void Apply(TCell& cell, const TCellTemplate& t, bool fixed);
  std::uint32_t NewBirth(const TCellTemplate& t, bool SelfFixed, Longint FixedAcross, Longint Across);
  void FreeBirth(std::uint32_t birth);
  std::uint32_t Allocate();
  void Release(std::uint32_t slot);
  // The births of the lines of the other axis: their fixed positions follow a change of
  // this axis (map gives a position's new place, -1 for a removed one).
  void RemapAcross(bool RowsChanged, const std::function<Longint(Longint)>& map);
  void MakeLineRecords(bool Row, Longint At);
  // RemoveRow's and RemoveCol's steps: the line taken out; answers the first kept row
  // that moved (FRows.size() for none), or whether a column went.
  std::size_t RemoveRowRecords(Longint At);
  bool RemoveColRecords(Longint At);
  // VisitRow for the kept rows from First on, shared among threads when they hold
  // enough records to pay for them.
  template <typename Visit>
  void VisitRows(std::size_t First, std::size_t FromCol, Visit& visit, TVisit how) const {
    if (First >= FRows.size()) return;
    InParts(FRows.size() - First, FRecordCount, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = First + begin; i < First + end; ++i)
        if (how == TVisit::Placing)
          VisitRow(FRows[i], FromCol, visit);
        else
          ReadRow(FRows[i], FromCol, visit);
    });
  }
  // Runs part(begin, end) over pieces of 0..count that cover it, at once on the
  // process's pass helpers when the pass touches enough records to pay for them, and
  // in the caller alone otherwise.
  static void InParts(std::size_t count, std::size_t records,
                      const std::function<void(std::size_t, std::size_t)>& part);
  template <typename Visit>
  void VisitRow(const TRow& row, std::size_t From, Visit& visit) const {
    const std::vector<std::uint32_t>& held = row.Slots;
    for (std::size_t c = From; c < held.size(); ++c)
      if (held[c] != 0) {
        const auto col = static_cast<Longint>(c);
        visit(col, row.Row, *Placed(held[c], col, row.Row));
      }
  }
  template <typename Visit>
  void ReadRow(const TRow& row, std::size_t From, Visit& visit) const {
    const std::vector<std::uint32_t>& held = row.Slots;
    for (std::size_t c = From; c < held.size(); ++c)
      if (held[c] != 0) visit(static_cast<Longint>(c), row.Row, Record(held[c]));
  }
  template <typename Check>
  void CheckRows(std::size_t First, std::size_t FromCol, Check& check) {
    if (First >= FRows.size()) return;
    InParts(FRows.size() - First, FRecordCount, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = First + begin; i < First + end; ++i) {
        TRow& row = FRows[i];
        if (!row.Unsure && !FEager) continue;
        bool left = FromCol > 0 && row.Unsure;  // the columns before FromCol are not looked at
        for (std::size_t c = FromCol; c < row.Slots.size(); ++c) {
          std::uint32_t& slot = row.Slots[c];
          if (slot == 0 || (!(slot & kUnsure) && !FEager)) continue;
          if (check(static_cast<Longint>(c), row.Row, std::as_const(Record(slot)))) {
            slot |= kUnsure;
            left = true;
          } else {
            slot &= ~kUnsure;
          }
        }
        row.Unsure = left;
      }
    });
  }
  // Drops the kept rows that hold nothing of their own, and trailing built columns.
  void TrimRows();

  Longint FCols = 0, FRowCount = 0;
  // By Row; the others: no records, built. Mutable: a record handed out by Find is
  // marked unsure in its row.
  mutable std::vector<TRow> FRows;
  mutable std::size_t FLastRow = 0;       // where KeptRow found the last row
  std::vector<std::uint32_t> FColBirths;  // likewise for columns
  std::vector<TBirth> FBirths{TBirth{}, TBirth{.SelfFixed = true, .FixedAcross = {}}};
  std::vector<std::uint32_t> FFreeBirths;
  std::vector<TCellTemplate> FGens;  // [0]: the build's, once frozen
  std::uint64_t FSeq = 0;
  bool FFrozen = false;
  bool FEager = false;
  std::function<TLiveSettings()> FLive;
  std::vector<std::unique_ptr<TCell[]>> FBlocks;
  std::vector<std::uint32_t> FFree;  // pool slots (number + 1) free for reuse
  mutable std::vector<std::pair<Longint, Longint>> FMarked;  // marked since the last Settle
  std::size_t FRecordCount = 0;
};

}  // namespace calcora
