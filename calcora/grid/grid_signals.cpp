// The grid's Qt signals: what changed is queued as it happens and emitted once the
// outermost event hold ends, with the grid whole (see grid_p.h, "change
// notifications").
//
// Sections:
//   1. Cells — the copies a first touch takes, the shown texts the base grid reports.
//   2. Events and structure — control signals, entry failures, lines inserted,
//      removed and moved, a new sheet; the queued coordinates follow the structure.
//   3. Flush — the queue emitted in order, then the current cell and the selection
//      compared with what was last signalled.
//
// Call flow: an operation or input event → TEventHold → … TouchCell / Note… →
// the outermost hold ends → HoldReleased → FlushSignals → EmitSignal → slots (whose
// own operations queue more, emitted by the same flush).
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "calcora/grid/grid_p.h"
#include "calcora/ui/guard.h"

namespace calcora {

using TKind = TCalcoraPrivate::TPendingSignal::TKind;

// ---------------------------------------------------------------------------
// 1. Cells
// ---------------------------------------------------------------------------

namespace {

// A signal of the grid's own and its bit in FConnected (every bit for one it cannot
// name), worked out once: the meta-object's index lookups cost more than the test.
struct TWatched {
  QMetaMethod Method;
  std::uint64_t Bit = 0;
};

std::uint64_t ConnectedBit(const QMetaMethod& signal) {
  const int index = signal.isValid() ? signal.methodIndex() - TCalcora::staticMetaObject.methodOffset() : -1;
  return index >= 0 && index < 64 ? std::uint64_t{1} << index : ~std::uint64_t{0};
}

template <typename Signal>
TWatched Watched(Signal signal) {
  const QMetaMethod method = QMetaMethod::fromSignal(signal);
  return {method, ConnectedBit(method)};
}

}  // namespace

bool TCalcoraPrivate::Listened(const QMetaMethod& Signal, std::uint64_t Bit) const {
  // isSignalConnected takes the object's signal lock, and an entry asks several times;
  // a sheet filled by program code is mostly filled with nobody connected.
  return (FConnected.load(std::memory_order_relaxed) & Bit) != 0 && q->isSignalConnected(Signal);
}

void TCalcora::connectNotify(const QMetaMethod& signal) {
  TStringGrid::connectNotify(signal);
  d->FConnected.fetch_or(ConnectedBit(signal), std::memory_order_relaxed);
}

bool TCalcoraPrivate::WantsCellChanges() const {
  static const TWatched signal = Watched(&TCalcora::cellChanged);
  return Listened(signal.Method, signal.Bit);
}

void TCalcoraPrivate::TouchCell(Longint Col, Longint Row) {
  if (FUndo) FUndo->Capture(Col, Row);  // absent only while the grid goes
  if (!InGrid(Col, Row) || !WantsCellChanges()) return;
  if (!FPendingCells.insert(PendingKey(Col, Row)).second) return;  // copied already
  TPendingSignal cell = TPendingSignal::Of(TKind::Cell, Col, Row);
  cell.Known = true;
  if (const TCell* record = q->Cell(Col, Row)) {
    cell.Formula = record->Formula;
    cell.CellValue = record->CellValue;
  }
  cell.Shown = q->Cells(Col, Row);
  FSignals.push_back(std::move(cell));
}

void TCalcoraPrivate::NoteTextChanged(Longint Col, Longint Row) {
  if (!WantsCellChanges() || !FPendingCells.insert(PendingKey(Col, Row)).second) return;
  FSignals.push_back(TPendingSignal::Of(TKind::Cell, Col, Row));
}

// ---------------------------------------------------------------------------
// 2. Events and structure
// ---------------------------------------------------------------------------

void TCalcoraPrivate::NoteSignal(TPendingSignal Signal) { FSignals.push_back(std::move(Signal)); }

void TCalcoraPrivate::NoteControlSignal(TKind Kind, Longint Col, Longint Row, std::string Name,
                                        std::string Text, bool Flag, Longint Value) {
  TPendingSignal signal = TPendingSignal::Of(Kind, Col, Row);
  signal.Flag = Flag;
  signal.Value = Value;
  signal.Name = std::move(Name);
  signal.Text = std::move(Text);
  NoteSignal(std::move(signal));
}

void TCalcoraPrivate::NoteEntrySignal(TKind Kind, Longint Col, Longint Row, std::string Entry) {
  // As for cells: a signal without a receiver when it is noted is not queued.
  static const TWatched error = Watched(&TCalcora::entryError);
  static const TWatched violation = Watched(&TCalcora::typeViolation);
  if (const TWatched& s = Kind == TKind::EntryError ? error : violation; !Listened(s.Method, s.Bit)) return;
  TPendingSignal signal = TPendingSignal::Of(Kind, Col, Row);
  signal.Text = std::move(Entry);
  NoteSignal(std::move(signal));
}

template <typename Map>
void TCalcoraPrivate::MoveQueuedCells(Map map) {
  if (FSignals.empty()) return;
  FPendingCells.clear();
  std::deque<TPendingSignal> kept;
  for (TPendingSignal& signal : FSignals) {
    if (signal.HasCell()) {
      Longint c = signal.Col, r = signal.Row;
      const bool stays = map(c, r);
      if (stays) {
        signal.Col = c;
        signal.Row = r;
      } else if (signal.Kind == TKind::Cell) {
        continue;  // the cell is gone, and its change with it
      }
      if (signal.Kind == TKind::Cell && !FPendingCells.insert(PendingKey(c, r)).second) continue;
    }
    kept.push_back(std::move(signal));
  }
  FSignals = std::move(kept);
}

void TCalcoraPrivate::NoteLinesInserted(TAxisKind Axis, Longint First, Longint Count) {
  if (Count <= 0) return;
  MoveQueuedCells([&](Longint& c, Longint& r) {
    Longint& p = Pick(Axis, c, r);
    if (p >= First) p += Count;
    return true;
  });
  NoteSignal(TPendingSignal::Of(Axis == TAxisKind::Rows ? TKind::RowsInserted : TKind::ColumnsInserted,
                                First, Count));
}

void TCalcoraPrivate::NoteLinesRemoved(TAxisKind Axis, Longint First, Longint Count) {
  if (Count <= 0) return;
  MoveQueuedCells([&](Longint& c, Longint& r) {
    Longint& p = Pick(Axis, c, r);
    if (p >= First + Count) {
      p -= Count;
      return true;
    }
    return p < First;
  });
  NoteSignal(TPendingSignal::Of(Axis == TAxisKind::Rows ? TKind::RowsRemoved : TKind::ColumnsRemoved,
                                First, Count));
}

void TCalcoraPrivate::NoteLineMoved(TAxisKind Axis, Longint From, Longint To) {
  MoveQueuedCells([&](Longint& c, Longint& r) {
    Longint& p = Pick(Axis, c, r);
    p = TCalcora::MovedIndex(p, From, To);
    return true;
  });
  NoteSignal(TPendingSignal::Of(Axis == TAxisKind::Rows ? TKind::RowMoved : TKind::ColumnMoved, From, To));
}

void TCalcoraPrivate::NoteSheetCleared() {
  // Every cell is new: the changes queued for single cells say nothing more.
  MoveQueuedCells([](Longint&, Longint&) { return false; });
  NoteSignal(TPendingSignal::Of(TKind::SheetCleared, 0, 0));
}

// ---------------------------------------------------------------------------
// 3. Flush
// ---------------------------------------------------------------------------

void TCalcora::HoldReleased(bool Later) {
  TStringGrid::HoldReleased(Later);
  // The operation's step is taken before its signals' slots change anything.
  if (d->FUndo) d->FUndo->HoldReleased();  // absent while it is made and goes
  if (!Later) {
    // The operation is over: the records it reached that show their value are sure
    // of it again, and a delete's pass leaves them alone.
    d->CellList.Settle([this](Longint c, Longint r, const TCell& cell) { return Cells(c, r) != cell.CellValue; });
    d->FlushSignals();
    return;
  }
  // An error goes on alone, a paint changes nothing: what changed is sent from the
  // event loop.
  if (d->FFlushQueued || !d->SignalsPending()) return;
  d->FFlushQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        d->FFlushQueued = false;
        Guard([this] { const TEventHold hold(*this); });
      },
      Qt::QueuedConnection);
}

bool TCalcoraPrivate::SignalsPending() const {
  return !FSignals.empty() || q->Col() != FSignalledCol || q->Row() != FSignalledRow ||
         !(q->Selection() == FSignalledSelection);
}

void TCalcoraPrivate::FlushSignals() {
  if (FFlushing || FGoing) return;  // the running flush sends what its slots change too
  if (!SignalsPending()) return;  // most operations of a program that nobody watches
  const QPointer<TCalcora> alive(q);
  FFlushing = true;
  struct TEnd {
    const QPointer<TCalcora>& Grid;
    TCalcoraPrivate* Self;
    ~TEnd() {
      if (Grid) Self->FFlushing = false;  // a slot may have deleted the grid
    }
  } end{alive, this};
  while (alive) {
    if (!FSignals.empty()) {
      const TPendingSignal signal = std::move(FSignals.front());
      FSignals.pop_front();
      if (signal.Kind == TKind::Cell) FPendingCells.erase(PendingKey(signal.Col, signal.Row));
      EmitSignal(signal);
      continue;
    }
    const Longint col = q->Col(), row = q->Row();
    if (col != FSignalledCol || row != FSignalledRow) {
      const Longint previousCol = std::exchange(FSignalledCol, col);
      const Longint previousRow = std::exchange(FSignalledRow, row);
      Q_EMIT q->currentCellChanged(col, row, previousCol, previousRow);
      continue;
    }
    if (const TGridRect selection = q->Selection(); !(selection == FSignalledSelection)) {
      FSignalledSelection = selection;
      Q_EMIT q->selectionChanged();
      continue;
    }
    break;
  }
}

void TCalcoraPrivate::EmitSignal(const TPendingSignal& s) {
  auto text = [](const std::string& t) { return QString::fromStdString(t); };
  switch (s.Kind) {
    case TKind::Cell: {
      if (!InGrid(s.Col, s.Row)) return;
      if (s.Known) {
        const TCell* record = q->Cell(s.Col, s.Row);
        const bool same = q->Cells(s.Col, s.Row) == s.Shown &&
                          (record ? record->Formula == s.Formula && record->CellValue == s.CellValue
                                  : s.Formula.empty() && s.CellValue.empty());
        if (same) return;
      }
      Q_EMIT q->cellChanged(s.Col, s.Row);
      return;
    }
    case TKind::RowsInserted: Q_EMIT q->rowsInserted(s.Col, s.Row); return;
    case TKind::RowsRemoved: Q_EMIT q->rowsRemoved(s.Col, s.Row); return;
    case TKind::ColumnsInserted: Q_EMIT q->columnsInserted(s.Col, s.Row); return;
    case TKind::ColumnsRemoved: Q_EMIT q->columnsRemoved(s.Col, s.Row); return;
    case TKind::RowMoved: Q_EMIT q->rowMoved(s.Col, s.Row); return;
    case TKind::ColumnMoved: Q_EMIT q->columnMoved(s.Col, s.Row); return;
    case TKind::SheetCleared: Q_EMIT q->sheetCleared(); return;
    case TKind::Button: Q_EMIT q->buttonClicked(s.Col, s.Row, text(s.Name), text(s.Text)); return;
    case TKind::CheckBox: Q_EMIT q->checkBoxClicked(s.Col, s.Row, text(s.Name), s.Flag); return;
    case TKind::ComboBox: Q_EMIT q->comboBoxChanged(s.Col, s.Row, text(s.Name), text(s.Text)); return;
    case TKind::SpinEdit: Q_EMIT q->spinEditChanged(s.Col, s.Row, text(s.Name), s.Value); return;
    case TKind::EntryError: Q_EMIT q->entryError(s.Col, s.Row, text(s.Text)); return;
    case TKind::TypeViolation: Q_EMIT q->typeViolation(s.Col, s.Row, text(s.Text)); return;
  }
}

}  // namespace calcora
