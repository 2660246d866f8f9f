// The grid's undo history (undo.cpp): each step the grid takes is recorded as the
// parts it changed, before and after, and pushed onto the grid's QUndoStack.
//
// A step opens at the first change an operation makes and closes when the outermost
// operation ends (TCalcora::HoldReleased), a typed entry once it is computed, a host's
// group at its EndUndoGroup. It is a list of parts, in the order they happened:
// - a cell part: the cells changed, each copied the first time something is about to
//   change it (TouchCell, a style, a lock, a control, a bitmap, a base grid text) and
//   compared with what it holds when the part closes; only what differs is kept,
//   packed (texts as bytes, looks and controls shared between cells that have the same);
// - a line part: an insert, delete or move of a row or column, kept as the operation
//   and what a delete takes away (the line's records, texts and birth), not as a copy
//   of the sheet; the texts the change itself rewrites are kept beside it.
// Each part also keeps the row heights and column widths it changed, found against a
// copy of the sizes that follows every step.
// Undo runs the parts backwards, each put back to its state before; redo forwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QUndoStack>

#include "calcora/grid/cell.h"
#include "calcora/grid/cell_store.h"
#include "calcora/ui/axis.h"
#include "calcora/ui/controls.h"


namespace calcora {

class TCalcoraPrivate;

namespace undo_detail {

// One control of a cell as the step keeps it.
struct TControlState {
  TCellControlKind Kind = TCellControlKind::Button;
  std::string Name;
  std::string Text;  // caption, or a combo box's or spin edit's text
  bool Checked = false;
  TComboBoxStyle Style = csDropDown;
  std::vector<std::string> Items;
  int ItemIndex = -1;
  Longint Value = 0;
  friend bool operator==(const TControlState&, const TControlState&) = default;
};

// Everything of a cell but its texts: the record's look and settings, its bitmap, its
// controls and its failed-entry mark.
struct TCellExtra {
  TFont Font;
  TBrush Brush;
  TColor BorderColor = 0;
  std::int16_t BorderWidth = 0;
  std::int16_t Decimals = 0;
  Tctype CellType = ctnone;
  TBorderSides BorderSides;
  TPenStyle BorderStyle = psSolid;
  TAlignment Alignment = taLeftJustify;
  bool Locked = false;
  TFloatFormat Format = ffGeneral;
  Talignoptions ObjectAlignment = alcenter;
  std::shared_ptr<const TBitmap> Bitmap;
  std::vector<TControlState> Controls;
  bool Marked = false;
  std::string Mark;
  std::size_t Bytes() const;
};
bool SameExtra(const TCellExtra& a, const TCellExtra& b);

struct TCellState {
  std::string Formula, CellValue, Shown;
  bool Modified = false;
  std::shared_ptr<const TCellExtra> Extra;
};

// The sizes of one axis a part changed: every one when the count changed, else the
// positions that differ.
struct TAxisSizes {
  bool Whole = false;
  std::vector<int> Before, After;
  struct TChange {
    Longint At;
    int Before, After;
  };
  std::vector<TChange> Changed;
  bool Empty() const { return !Whole && Changed.empty(); }
  std::size_t Bytes() const {
    return (Before.size() + After.size()) * sizeof(int) + Changed.size() * sizeof(TChange);
  }
};

struct TPart;
struct TStep;
class TUndoCommand;

}  // namespace undo_detail

class TUndoRecorder {
 public:
  explicit TUndoRecorder(TCalcoraPrivate& d);
  ~TUndoRecorder();
  TUndoRecorder(const TUndoRecorder&) = delete;
  TUndoRecorder& operator=(const TUndoRecorder&) = delete;

  QUndoStack* Stack() const { return FStack; }
  // Whether changes are recorded now (not in design mode, not while a step is put
  // back, with a limit above 0 and a store that matches the grid).
  bool Recording() const;

  // --- what the grid's code tells it ---
  // A cell is about to change. FromControl: its control's state is read from the
  // copy kept since the last step (the control has changed already when its event
  // comes).
  void Capture(Longint Col, Longint Row, bool FromControl = false);
  // Captures each of these cells (a new sheet: many cells, each listed once), kept
  // apart from the cells captured one by one, without an index entry of their own.
  void CaptureAll(std::vector<std::pair<Longint, Longint>> Cells);
  // A sweep computes (Col, Row), whose TouchCell follows: that capture notes only what
  // a computation writes (Formula, CellValue, Modified, the shown text). The whole state
  // is copied once anything else is about to change the cell (a Capture, Changing) or
  // when, at ComputedEnd, one of those differs: a sweep that changes nothing copies
  // nothing. Everything else a computation changes in the cell calls one of these first.
  void Computing(Longint Col, Longint Row, const TCell& Cell);
  void Changing(Longint Col, Longint Row);
  void ComputedEnd(Longint Col, Longint Row);
  // SetCells is about to change a text (inside a line change: kept beside it).
  void TextChanging(Longint Col, Longint Row);
  // The editor stores a keystroke: the entry's step stays open until it is computed.
  void NoteEdit(Longint Col, Longint Row);
  // The current cell is about to leave (Col, Row): when that is the entry being typed,
  // what follows (its computation) belongs to the entry's step.
  void Leaving(Longint Col, Longint Row);
  // A row height or column width changed.
  void SizesChanged();
  // The names the open step's undo and redo actions show (the first one named wins).
  void NameStep(const QString& Text);
  // Line changes: Begin… before the change, EndLine once it is whole.
  void BeginInsert(TAxisKind Axis, Longint At);
  void BeginDelete(TAxisKind Axis, Longint At);
  void EndLine();
  // The base grid moved a line's size already; the move is recorded now.
  void Moved(TAxisKind Axis, Longint From, Longint To);
  // The history cannot be replayed past this change (a direct count change, a load).
  void ForgetHistory();
  // Between these nothing is recorded, and the history is forgotten at the end (a load
  // replaces the sheet).
  void Pause() { ++FPaused; }
  void Resume() {
    if (FPaused > 0 && --FPaused == 0) ForgetHistory();
  }
  void ForgetControl(const QObject* Control) { FControlShadow.erase(Control); }
  // The outermost operation ended.
  void HoldReleased();
  // The application's language changed: step names are translated again.
  void LanguageChanged() { FChangeText = QString(); }

  void BeginGroup(const QString& Text);
  void EndGroup();
  void Undo();
  void Redo();
  int Limit() const { return FLimit; }
  void SetLimit(int Steps);
  std::int64_t ByteLimit() const { return FByteLimit; }
  void SetByteLimit(std::int64_t Bytes);
  // A typed entry's step is on the stack, still open (its entry waits to be computed).
  bool EntryWaiting() const { return FOpen && FOpenPushed; }
  // What the steps on the stack keep, in bytes (their parts; a test and benchmark seam).
  std::int64_t Bytes() const { return FStackBytes; }
  // Kept by the commands as they are made and go (the stack drops them itself past
  // its limit or when a push cuts the redo steps).
  std::int64_t FStackBytes = 0;

  // --- used by the parts and the commands ---
  void UndoStep(undo_detail::TStep& Step);
  void RedoStep(undo_detail::TStep& Step);
  // Closes an open step that is on the stack already (an entry being typed).
  void FinishOpen(undo_detail::TStep& Step);
  // Step's bytes counted again.
  void Count(undo_detail::TStep& Step);
  TCalcoraPrivate& D;
  bool FSilent = false;  // the stack is being rebuilt: its commands do nothing

  undo_detail::TCellState ReadState(Longint Col, Longint Row, bool FromControl);
  // Puts a cell back to State; WithExtra: its look, bitmap and controls too.
  void PutState(Longint Col, Longint Row, const undo_detail::TCellState& State, bool WithExtra);
  void PutSizes(TAxisKind Axis, const undo_detail::TAxisSizes& Sizes, bool Before);
  std::vector<int> CurrentSizes(TAxisKind Axis) const;
  // Removes a line as undoing its insert: the texts the removal rewrites (a moved cell
  // showing another text than its value) are put back as they showed.
  void RemoveInsertedLine(TAxisKind Axis, Longint At);

 private:
  undo_detail::TStep& Open();
  // Whether the open cell part has Key already; if not, it is counted as taken now.
  bool Captured(std::uint64_t Key);
  bool Copied(std::uint64_t Key);  // the same question, counting nothing
  void IndexCaptured();  // FCaptured made to list every cell in FBefore
  void TakeDeferred();
  // A line change's part, begun: the step opened, the cell part before it closed.
  undo_detail::TPart& BeginLine(std::uint8_t Op, TAxisKind Axis, Longint At, Longint To, const QString& Name);
  void CloseCellPart();
  void CloseStep();
  bool EditPending() const;
  // Another operation while the typed entry waits (editor closed) ends the entry's step.
  void EndWaitingEntry();
  void PushStep(std::shared_ptr<undo_detail::TStep> Step);
  // The stack's steps made again from a list (a smaller limit, memory over the budget).
  void Trim();
  void Rebuild(std::size_t DropOldest);
  undo_detail::TAxisSizes SizesChange(TAxisKind Axis, bool Whole);
  void RefreshSizes();
  std::shared_ptr<const undo_detail::TCellExtra> Shared(undo_detail::TCellExtra&& Extra);
  template <typename Put>
  void Restoring(Put put);

  QPointer<QUndoStack> FStack;
  int FLimit = 100;
  std::int64_t FByteLimit = std::int64_t{256} << 20;
  bool FRestoring = false;
  int FPaused = 0;
  bool FCollecting = false;  // RemoveInsertedLine runs: the texts rewritten are kept
  std::vector<std::tuple<Longint, Longint, std::string>> FRewrites;
  int FGroupDepth = 0;
  QString FGroupText;
  std::shared_ptr<undo_detail::TStep> FOpen;   // the step being recorded
  bool FOpenPushed = false;                    // it is on the stack already (typing)
  // The cell part being recorded: the cells copied, by key, in the order met.
  std::unordered_map<std::uint64_t, std::size_t> FCaptured;
  bool FIndexed = false;  // FCaptured lists every cell copied one by one (else: FBefore does)
  std::vector<std::uint64_t> FCapturedAll;  // the cells CaptureAll took, sorted row by row
  std::vector<std::pair<std::uint64_t, undo_detail::TCellState>> FBefore;
  bool FSizesTouched = false;
  // The cell a sweep computes, noted by Computing (FDeferFresh: its TouchCell is to come).
  bool FDeferred = false, FDeferFresh = false;
  std::uint64_t FDeferKey = 0;
  undo_detail::TCellState FDeferState;
  std::unique_ptr<undo_detail::TPart> FLine;  // the line change under way
  bool FEditing = false;
  bool FCommitting = false;  // the typed entry's cell is being left in this operation
  Longint FEditCol = 0, FEditRow = 0;
  // The sizes as of the last step (what the next one's changes are found against).
  std::vector<int> FShadowCols, FShadowRows;
  bool FShadowValid = false;
  // Each control's state as of the last step that saw it.
  std::unordered_map<const QObject*, undo_detail::TControlState> FControlShadow;
  // Shared with the next equal one, in this step or a later one (it is never changed).
  std::shared_ptr<const undo_detail::TCellExtra> FLastExtra;
  QString FChangeText;  // the translated name of an unnamed step, once asked for
};

}  // namespace calcora
