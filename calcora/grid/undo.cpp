// Undo and redo: the steps the grid records (undo_p.h) and the public face of them.
//
// Sections:
//   1. Cell states — read from the grid, compared, put back.
//   2. Parts — a cell part packed into bytes; a line change.
//   3. The step and its command on the QUndoStack.
//   4. Recording — opening, capturing, closing, pushing, the bounds.
//   5. Putting steps back, and the public methods.
//
// Call flow: an operation → TouchCell / a style / SetCells … → Capture (the cell's
// state before) → … → TCalcora::HoldReleased → CloseStep (the states after, what
// differs packed) → QUndoStack::push. Ctrl+Z / the menu → QUndoStack::undo →
// TUndoCommand::undo → UndoStep → each part's Undo, backwards, in one TEventHold.
#include "calcora/grid/undo_p.h"

#include <QScopedValueRollback>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

#include "calcora/grid/cell_controls_detail.h"
#include "calcora/grid/grid_p.h"

namespace calcora {

using namespace undo_detail;

namespace {

std::uint64_t KeyOf(Longint Col, Longint Row) {
  return (std::uint64_t{static_cast<std::uint32_t>(Col)} << 32) | static_cast<std::uint32_t>(Row);
}
Longint KeyColOf(std::uint64_t key) { return static_cast<Longint>(key >> 32); }
Longint KeyRowOf(std::uint64_t key) { return static_cast<Longint>(key & 0xFFFFFFFFu); }
// Row by row, for the sorted list of a new sheet's cells.
std::uint64_t RowKeyOf(Longint Col, Longint Row) {
  return (std::uint64_t{static_cast<std::uint32_t>(Row)} << 32) | static_cast<std::uint32_t>(Col);
}

bool SameBitmap(const std::shared_ptr<const TBitmap>& a, const std::shared_ptr<const TBitmap>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->Image().cacheKey() == b->Image().cacheKey() || a->Image() == b->Image();
}

std::size_t TextBytes(const std::string& s) { return s.capacity() > 15 ? s.capacity() : 0; }

}  // namespace

namespace undo_detail {

std::size_t TCellExtra::Bytes() const {
  std::size_t bytes = sizeof(*this) + TextBytes(Font.Name()) + TextBytes(Mark);
  if (Bitmap && !Bitmap->Empty()) bytes += static_cast<std::size_t>(Bitmap->Image().sizeInBytes());
  for (const TControlState& c : Controls) {
    bytes += sizeof(c) + TextBytes(c.Name) + TextBytes(c.Text);
    for (const std::string& item : c.Items) bytes += sizeof(item) + TextBytes(item);
  }
  return bytes;
}

bool SameExtra(const TCellExtra& a, const TCellExtra& b) {
  return a.Font == b.Font && a.Brush == b.Brush && a.BorderColor == b.BorderColor &&
         a.BorderWidth == b.BorderWidth && a.Decimals == b.Decimals && a.CellType == b.CellType &&
         a.BorderSides == b.BorderSides && a.BorderStyle == b.BorderStyle &&
         a.Alignment == b.Alignment && a.Locked == b.Locked && a.Format == b.Format &&
         a.ObjectAlignment == b.ObjectAlignment && SameBitmap(a.Bitmap, b.Bitmap) &&
         a.Controls == b.Controls && a.Marked == b.Marked && a.Mark == b.Mark;
}

// ---------------------------------------------------------------------------
// 2. Parts
// ---------------------------------------------------------------------------

struct TPart {
  virtual ~TPart() = default;
  virtual void Undo(TUndoRecorder& r) = 0;
  virtual void Redo(TUndoRecorder& r) = 0;
  virtual std::size_t Bytes() const = 0;
  TAxisSizes Cols, Rows;
  std::size_t SizeBytes() const { return Cols.Bytes() + Rows.Bytes(); }
  void PutSizes(TUndoRecorder& r, bool before) const {
    r.PutSizes(TAxisKind::Cols, Cols, before);
    r.PutSizes(TAxisKind::Rows, Rows, before);
  }
};

namespace {

// The packed bytes of a cell part: per cell its column and row, whether its look
// changed, its texts before and after, and (when the look changed) the indices of its
// looks before and after in the part's table.
void PutNumber(std::string& out, std::uint64_t n) {
  do {
    const auto byte = static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
    out.push_back(byte);
    n >>= 7;
  } while (n != 0);
}

void PutText(std::string& out, const std::string& s) {
  PutNumber(out, s.size());
  out.append(s);
}

void PutTexts(std::string& out, const TCellState& s) {
  PutText(out, s.Formula);
  PutText(out, s.CellValue);
  const int shown = s.Shown == s.CellValue ? 0 : s.Shown == s.Formula ? 1 : 2;
  out.push_back(static_cast<char>(shown | (s.Modified ? 4 : 0)));
  if (shown == 2) PutText(out, s.Shown);
}

struct TReader {
  const std::string& In;
  std::size_t At = 0;
  std::uint64_t Number() {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(In[At++]);
      n |= std::uint64_t{byte & 0x7Fu} << shift;
      if (!(byte & 0x80)) return n;
    }
  }
  std::string Text() {
    const auto n = static_cast<std::size_t>(Number());
    std::string s = In.substr(At, n);
    At += n;
    return s;
  }
  void Texts(TCellState& s) {
    s.Formula = Text();
    s.CellValue = Text();
    const auto flags = static_cast<unsigned char>(In[At++]);
    s.Modified = (flags & 4) != 0;
    const int shown = flags & 3;
    s.Shown = shown == 0 ? s.CellValue : shown == 1 ? s.Formula : Text();
  }
};

}  // namespace

struct TCellPart : TPart {
  std::string Data;
  std::vector<std::shared_ptr<const TCellExtra>> Extras;
  std::size_t Cells = 0;

  std::uint32_t ExtraIndex(const std::shared_ptr<const TCellExtra>& extra) {
    if (!Extras.empty() && Extras.back() == extra) return static_cast<std::uint32_t>(Extras.size() - 1);
    Extras.push_back(extra);
    return static_cast<std::uint32_t>(Extras.size() - 1);
  }
  void Add(Longint Col, Longint Row, const TCellState& before, const TCellState& after, bool extra) {
    // Room for the cell at once (numbers take at most 5 bytes each): the bytes go in
    // one by one, without the string growing under them.
    const auto texts = [](const TCellState& t) { return t.Formula.size() + t.CellValue.size() + t.Shown.size() + 16; };
    Data.reserve(Data.size() + 21 + texts(before) + texts(after));
    PutNumber(Data, static_cast<std::uint32_t>(Col));
    PutNumber(Data, static_cast<std::uint32_t>(Row));
    Data.push_back(extra ? 1 : 0);
    PutTexts(Data, before);
    PutTexts(Data, after);
    if (extra) {
      PutNumber(Data, ExtraIndex(before.Extra));
      PutNumber(Data, ExtraIndex(after.Extra));
    }
    ++Cells;
  }
  void Put(TUndoRecorder& r, bool before) {
    // A control made again grows its row and column as a new one does: every size
    // the part did not change goes back to what it was before the cells were put back.
    const std::vector<int> cols = r.CurrentSizes(TAxisKind::Cols), rows = r.CurrentSizes(TAxisKind::Rows);
    TReader in{Data};
    while (in.At < Data.size()) {
      const auto col = static_cast<Longint>(in.Number());
      const auto row = static_cast<Longint>(in.Number());
      const bool extra = in.In[in.At++] != 0;
      TCellState was, now;
      in.Texts(was);
      in.Texts(now);
      if (extra) {
        was.Extra = Extras[in.Number()];
        now.Extra = Extras[in.Number()];
      }
      r.PutState(col, row, before ? was : now, extra);
    }
    r.PutSizes(TAxisKind::Cols, Widened(Cols, cols), before);
    r.PutSizes(TAxisKind::Rows, Widened(Rows, rows), before);
  }
  // The part's sizes over all of `now`: the lines it changed take its sizes, the
  // others keep theirs.
  static TAxisSizes Widened(const TAxisSizes& part, const std::vector<int>& now) {
    if (part.Whole) return part;
    TAxisSizes all;
    all.Whole = true;
    all.Before = all.After = now;
    for (const TAxisSizes::TChange& c : part.Changed)
      if (static_cast<std::size_t>(c.At) < now.size()) {
        all.Before[static_cast<std::size_t>(c.At)] = c.Before;
        all.After[static_cast<std::size_t>(c.At)] = c.After;
      }
    return all;
  }
  void Undo(TUndoRecorder& r) override { Put(r, true); }
  void Redo(TUndoRecorder& r) override { Put(r, false); }
  std::size_t Bytes() const override {
    std::size_t bytes = sizeof(*this) + Data.capacity() + SizeBytes();
    for (std::size_t i = 0; i < Extras.size(); ++i)
      if (i == 0 || Extras[i] != Extras[i - 1]) bytes += Extras[i]->Bytes();
    return bytes;
  }
};

struct TLinePart : TPart {
  enum class TOp : std::uint8_t { Insert, Delete, Move };
  TOp Op = TOp::Insert;
  TAxisKind Axis = TAxisKind::Rows;
  Longint At = 0, To = 0;
  TCellStore::TLineBirth Birth;
  // A delete: the line's records (position across, state) once its cells were emptied.
  std::vector<std::pair<Longint, TCellState>> Records;
  // Texts the change itself rewrote, at their places after it.
  struct TFix {
    Longint Col, Row;
    std::string Before, After;
  };
  std::vector<TFix> Fixes;
  std::unordered_map<std::uint64_t, std::size_t> Fixed;

  bool IsRows() const { return Axis == TAxisKind::Rows; }
  void InsertLine(TUndoRecorder& r) {
    TCalcoraPrivate& d = r.D;
    d.InsertLineAt(Axis, At);
    d.CellList.RestoreLineBirth(IsRows(), At, Birth);
  }
  void Move(TUndoRecorder& r, Longint from, Longint to) {
    if (IsRows())
      r.D.q->MoveRow(from, to);
    else
      r.D.q->MoveColumn(from, to);
  }
  void Undo(TUndoRecorder& r) override {
    TCalcoraPrivate& d = r.D;
    for (const TFix& fix : Fixes) d.q->SetCells(fix.Col, fix.Row, fix.Before);
    switch (Op) {
      case TOp::Insert:
        r.RemoveInsertedLine(Axis, At);
        break;
      case TOp::Delete:
        InsertLine(r);
        for (const auto& [across, state] : Records) {
          const Longint c = IsRows() ? across : At, row = IsRows() ? At : across;
          r.PutState(c, row, state, true);
        }
        break;
      case TOp::Move:
        Move(r, To, At);
        break;
    }
    d.ControlsMoved();
    PutSizes(r, true);
  }
  void Redo(TUndoRecorder& r) override {
    TCalcoraPrivate& d = r.D;
    switch (Op) {
      case TOp::Insert:
        InsertLine(r);
        break;
      case TOp::Delete:
        d.RemoveLine(Axis, At);
        break;
      case TOp::Move:
        Move(r, At, To);
        break;
    }
    d.ControlsMoved();
    for (const TFix& fix : Fixes) d.q->SetCells(fix.Col, fix.Row, fix.After);
    PutSizes(r, false);
  }
  std::size_t Bytes() const override {
    std::size_t bytes = sizeof(*this) + Birth.Bytes() + SizeBytes();
    const TCellExtra* last = nullptr;
    for (const auto& [across, state] : Records) {
      bytes += sizeof(across) + sizeof(state) + TextBytes(state.Formula) + TextBytes(state.CellValue) +
               TextBytes(state.Shown);
      if (state.Extra.get() != last) bytes += state.Extra->Bytes();
      last = state.Extra.get();
    }
    for (const TFix& fix : Fixes) bytes += sizeof(fix) + TextBytes(fix.Before) + TextBytes(fix.After);
    return bytes;
  }
};

// ---------------------------------------------------------------------------
// 3. The step and its command
// ---------------------------------------------------------------------------

struct TStep {
  std::vector<std::unique_ptr<TPart>> Parts;
  QString Text;
  bool Open = false;  // still being recorded (an entry being typed), on the stack already
  std::size_t Bytes = 0;
  int Commands = 0;  // the stack's commands that hold it (their bytes are the stack's)
};

class TUndoCommand : public QUndoCommand {
 public:
  TUndoCommand(TUndoRecorder& recorder, std::shared_ptr<TStep> step)
      : QUndoCommand(step->Text), FRecorder(recorder), FStep(std::move(step)) {
    ++FStep->Commands;
    FRecorder.FStackBytes += static_cast<std::int64_t>(FStep->Bytes);
  }
  ~TUndoCommand() override {
    --FStep->Commands;
    FRecorder.FStackBytes -= static_cast<std::int64_t>(FStep->Bytes);
  }
  TUndoCommand(const TUndoCommand&) = delete;
  TUndoCommand& operator=(const TUndoCommand&) = delete;
  // The change has happened already when the step is pushed.
  void redo() override {
    if (std::exchange(FFirst, false) || FRecorder.FSilent) return;
    FRecorder.RedoStep(*FStep);
  }
  void undo() override {
    if (FRecorder.FSilent) return;
    if (FStep->Open) FRecorder.FinishOpen(*FStep);
    FRecorder.UndoStep(*FStep);
  }
  const std::shared_ptr<TStep>& Step() const { return FStep; }

 private:
  TUndoRecorder& FRecorder;
  std::shared_ptr<TStep> FStep;
  bool FFirst = true;
};

}  // namespace undo_detail

// ---------------------------------------------------------------------------
// 1. Cell states
// ---------------------------------------------------------------------------

TUndoRecorder::TUndoRecorder(TCalcoraPrivate& d) : D(d), FStack(new QUndoStack(d.q)) {
  FStack->setObjectName(QStringLiteral("UndoStack"));
  FStack->setUndoLimit(FLimit);
  RefreshSizes();
}

TUndoRecorder::~TUndoRecorder() { delete FStack.data(); }

namespace {

TControlState StateOf(const TCell& cell, TCellControlKind kind) {
  TControlState s;
  s.Kind = kind;
  const TControl* control = controls_detail::Control(cell, kind);
  s.Name = control->Name();
  s.Text = control->Text();
  switch (kind) {
    case TCellControlKind::CheckBox: s.Checked = cell.CheckBox->Checked(); break;
    case TCellControlKind::ComboBox:
      s.Style = cell.ComboBox->Style();
      s.ItemIndex = cell.ComboBox->ItemIndex();
      for (int i = 0; i < cell.ComboBox->ItemCount(); ++i) s.Items.push_back(cell.ComboBox->Item(i));
      break;
    case TCellControlKind::SpinEdit: s.Value = cell.SpinEdit->Value(); break;
    case TCellControlKind::Button: break;
  }
  return s;
}

constexpr TCellControlKind Kinds[] = {TCellControlKind::CheckBox, TCellControlKind::ComboBox,
                                      TCellControlKind::Button, TCellControlKind::SpinEdit};

}  // namespace

std::shared_ptr<const TCellExtra> TUndoRecorder::Shared(TCellExtra&& Extra) {
  // Neighbouring cells mostly look alike: one copy serves a run of them.
  if (FLastExtra && SameExtra(*FLastExtra, Extra)) return FLastExtra;
  FLastExtra = std::make_shared<const TCellExtra>(std::move(Extra));
  return FLastExtra;
}

TCellState TUndoRecorder::ReadState(Longint Col, Longint Row, bool FromControl) {
  TCellState s;
  TCell scratch;
  const TCell* cell = D.ReadRecord(Col, Row, scratch);
  if (cell == nullptr) cell = &scratch;
  s.Formula = cell->Formula;
  s.CellValue = cell->CellValue;
  s.Shown = D.q->Cells(Col, Row);
  s.Modified = cell->Modified;
  // Neighbouring cells mostly look alike: the last copy serves while the cell matches it
  // (the common case, a cell without a bitmap, control or mark, checked field by field).
  if (const TCellExtra* last = FLastExtra.get();
      last && !cell->Bitmap && !last->Bitmap && !controls_detail::HoldsControl(*cell) &&
      last->Controls.empty() && !last->Marked && !D.FEntryMarks.contains({Col, Row}) &&
      cell->Font == last->Font && cell->Brush == last->Brush && cell->BorderColor == last->BorderColor &&
      cell->BorderWidth == last->BorderWidth && cell->Decimals == last->Decimals &&
      cell->CellType == last->CellType && cell->BorderSides == last->BorderSides &&
      cell->BorderStyle == last->BorderStyle && cell->Alignment == last->Alignment &&
      cell->Locked == last->Locked && cell->Format == last->Format &&
      cell->ObjectAlignment == last->ObjectAlignment) {
    s.Extra = FLastExtra;
    return s;
  }
  TCellExtra e;
  e.Font = cell->Font;
  e.Brush = cell->Brush;
  e.BorderColor = cell->BorderColor;
  e.BorderWidth = cell->BorderWidth;
  e.Decimals = cell->Decimals;
  e.CellType = cell->CellType;
  e.BorderSides = cell->BorderSides;
  e.BorderStyle = cell->BorderStyle;
  e.Alignment = cell->Alignment;
  e.Locked = cell->Locked;
  e.Format = cell->Format;
  e.ObjectAlignment = cell->ObjectAlignment;
  if (cell->Bitmap && !cell->Bitmap->Empty()) e.Bitmap = std::make_shared<const TBitmap>(*cell->Bitmap);
  for (TCellControlKind kind : Kinds) {
    const QWidget* widget = controls_detail::Widget(*cell, kind);
    if (widget == nullptr) continue;
    TControlState& control = e.Controls.emplace_back(StateOf(*cell, kind));
    // Its value as of the last step (the user has changed it already); its name may
    // have followed a structure change since.
    if (const auto known = FControlShadow.find(widget); FromControl && known != FControlShadow.end()) {
      control.Text = known->second.Text;
      control.Checked = known->second.Checked;
      control.ItemIndex = known->second.ItemIndex;
      control.Value = known->second.Value;
    }
  }
  if (const auto mark = D.FEntryMarks.find({Col, Row}); mark != D.FEntryMarks.end()) {
    e.Marked = true;
    e.Mark = mark->second.Message;
  }
  s.Extra = Shared(std::move(e));
  return s;
}

void TUndoRecorder::PutState(Longint Col, Longint Row, const TCellState& State, bool WithExtra) {
  TCalcora& grid = *D.q;
  if (!D.InGrid(Col, Row)) return;
  D.TouchCell(Col, Row);
  TCell* cell = D.MakeRecord(Col, Row);
  if (cell == nullptr) return;
  if (WithExtra) {
    const TCellExtra& e = *State.Extra;
    for (TCellControlKind kind : Kinds) {
      const auto want = std::find_if(e.Controls.begin(), e.Controls.end(),
                                     [&](const TControlState& c) { return c.Kind == kind; });
      if (cell = D.FindRecord(Col, Row); cell == nullptr) return;
      if (controls_detail::Control(*cell, kind) != nullptr) {
        if (want != e.Controls.end() && StateOf(*cell, kind) == *want) continue;
        D.RemoveControl(Col, Row, kind);
      }
      if (want == e.Controls.end()) continue;
      // The values go in with the making (or with events held back): nothing fires.
      const QScopedValueRollback quiet(D.FRenaming, true);
      switch (kind) {
        case TCellControlKind::CheckBox:
          grid.MakeCheckBox(Col, Row, want->Text, want->Checked, want->Name);
          break;
        case TCellControlKind::Button:
          grid.MakeButton(Col, Row, want->Text, want->Name);
          break;
        case TCellControlKind::ComboBox:
          grid.MakeComboBox(Col, Row, want->Style, want->Name);
          for (const std::string& item : want->Items) grid.AddComboItem(Col, Row, item);
          if (TCell* made = D.FindRecord(Col, Row); made && made->ComboBox) {
            made->ComboBox->SetItemIndex(want->ItemIndex);
            if (made->ComboBox->Text() != want->Text) made->ComboBox->SetText(want->Text);
          }
          break;
        case TCellControlKind::SpinEdit:
          grid.MakeSpinEdit(Col, Row, static_cast<std::int16_t>(want->Value), want->Name);
          if (TCell* made = D.FindRecord(Col, Row); made && made->SpinEdit) {
            made->SpinEdit->SetValue(want->Value);
            if (made->SpinEdit->Text() != want->Text) made->SpinEdit->SetText(want->Text);
          }
          break;
      }
    }
    if (cell = D.FindRecord(Col, Row); cell == nullptr) return;
    for (TCellControlKind kind : Kinds)
      if (const QWidget* widget = controls_detail::Widget(*cell, kind))
        FControlShadow[widget] = StateOf(*cell, kind);
    cell->Font = e.Font;
    cell->Brush = e.Brush;
    cell->BorderColor = e.BorderColor;
    cell->BorderWidth = e.BorderWidth;
    cell->Decimals = e.Decimals;
    cell->CellType = e.CellType;
    cell->BorderSides = e.BorderSides;
    cell->BorderStyle = e.BorderStyle;
    cell->Alignment = e.Alignment;
    cell->Locked = e.Locked;
    cell->Format = e.Format;
    cell->ObjectAlignment = e.ObjectAlignment;
    if (!SameBitmap(e.Bitmap, cell->Bitmap ? std::make_shared<const TBitmap>(*cell->Bitmap) : nullptr))
      cell->Bitmap = e.Bitmap ? std::make_unique<TBitmap>(*e.Bitmap) : nullptr;
    if (e.Marked)
      D.FEntryMarks[{Col, Row}] = TCalcoraPrivate::TEntryMark{e.Mark, ++D.FMarkSerial};
    else
      D.FEntryMarks.erase({Col, Row});
  }
  cell->Formula = State.Formula;
  cell->CellValue = State.CellValue;
  cell->Modified = State.Modified;
  grid.SetCells(Col, Row, State.Shown);
  D.NoteEntryWritten(Col, Row);
  D.NoteCellChanged(Col, Row);
}

std::vector<int> TUndoRecorder::CurrentSizes(TAxisKind Axis) const {
  std::vector<int> sizes(static_cast<std::size_t>(D.LineCount(Axis)));
  for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = D.LineSize(Axis, static_cast<Longint>(i));
  return sizes;
}

void TUndoRecorder::RefreshSizes() {
  FShadowCols = CurrentSizes(TAxisKind::Cols);
  FShadowRows = CurrentSizes(TAxisKind::Rows);
  FShadowValid = true;
}

TAxisSizes TUndoRecorder::SizesChange(TAxisKind Axis, bool Whole) {
  std::vector<int>& shadow = Axis == TAxisKind::Rows ? FShadowRows : FShadowCols;
  std::vector<int> now = CurrentSizes(Axis);
  TAxisSizes change;
  if (Whole || now.size() != shadow.size()) {
    if (now != shadow) {
      change.Whole = true;
      change.Before = shadow;
      change.After = now;
    }
  } else {
    for (std::size_t i = 0; i < now.size(); ++i)
      if (now[i] != shadow[i]) change.Changed.push_back({static_cast<Longint>(i), shadow[i], now[i]});
  }
  shadow = std::move(now);
  return change;
}

void TUndoRecorder::PutSizes(TAxisKind Axis, const TAxisSizes& Sizes, bool Before) {
  if (Sizes.Whole) {
    const std::vector<int>& want = Before ? Sizes.Before : Sizes.After;
    const Longint count = std::min<Longint>(D.LineCount(Axis), static_cast<Longint>(want.size()));
    for (Longint i = 0; i < count; ++i)
      if (D.LineSize(Axis, i) != want[static_cast<std::size_t>(i)]) D.SetLineSize(Axis, i, want[static_cast<std::size_t>(i)]);
    return;
  }
  for (const TAxisSizes::TChange& c : Sizes.Changed)
    if (c.At < D.LineCount(Axis)) D.SetLineSize(Axis, c.At, Before ? c.Before : c.After);
}

// ---------------------------------------------------------------------------
// 4. Recording
// ---------------------------------------------------------------------------

bool TUndoRecorder::Recording() const {
  return !FRestoring && FPaused == 0 && FLimit > 0 && FStack && !D.q->Designing() && D.StoreComplete();
}

TStep& TUndoRecorder::Open() {
  if (!FOpen) {
    if (!FShadowValid) RefreshSizes();
    FOpen = std::make_shared<TStep>();
    FOpenPushed = false;
  }
  return *FOpen;
}

void TUndoRecorder::Leaving(Longint Col, Longint Row) {
  if (FEditing && Col == FEditCol && Row == FEditRow) FCommitting = true;
}

void TUndoRecorder::EndWaitingEntry() {
  if (FEditing && !FCommitting && !D.q->EditorMode() && FGroupDepth == 0) CloseStep();
}

void TUndoRecorder::CaptureAll(std::vector<std::pair<Longint, Longint>> Cells) {
  if (!Recording() || FLine) return;
  EndWaitingEntry();
  Open();
  // A sorted list (row by row, as a sheet's sweep lists them) finds a cell captured
  // again (a control removed, a handler's write) where a million index entries would
  // each be made and freed.
  const auto listed = [this](std::uint64_t key) {
    return std::binary_search(FCapturedAll.begin(), FCapturedAll.end(), key);
  };
  // The cells copied one by one so far go into the index, which from here on answers
  // for them; the ones taken here are in the sorted list.
  IndexCaptured();
  std::vector<std::uint64_t> keys;
  keys.reserve(Cells.size());
  FBefore.reserve(FBefore.size() + Cells.size());
  for (auto [c, r] : Cells) {
    const std::uint64_t key = RowKeyOf(c, r);
    if (!D.InGrid(c, r) || FCaptured.contains(KeyOf(c, r)) || listed(key)) continue;
    keys.push_back(key);
    FBefore.emplace_back(KeyOf(c, r), ReadState(c, r, false));
  }
  if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
  const auto middle = FCapturedAll.insert(FCapturedAll.end(), keys.begin(), keys.end());
  std::inplace_merge(FCapturedAll.begin(), middle, FCapturedAll.end());
}

void TUndoRecorder::Capture(Longint Col, Longint Row, bool FromControl) {
  // An entry touches its cell several times (its texts, its computation, the base
  // grid's writes): once it is copied, the rest ask nothing more (no entry waits that
  // the change would end first).
  if (!FEditing && !FBefore.empty() && FBefore.back().first == KeyOf(Col, Row)) return;
  if (!Recording() || !D.InGrid(Col, Row) || FLine) return;
  EndWaitingEntry();
  Open();
  const std::uint64_t key = KeyOf(Col, Row);
  if (FDeferred && key == FDeferKey) {
    if (!std::exchange(FDeferFresh, false)) TakeDeferred();
    return;
  }
  if (Captured(key)) return;
  FBefore.emplace_back(key, ReadState(Col, Row, FromControl));
}

bool TUndoRecorder::Copied(std::uint64_t Key) {
  if (!FCapturedAll.empty() &&
      std::binary_search(FCapturedAll.begin(), FCapturedAll.end(), RowKeyOf(KeyColOf(Key), KeyRowOf(Key))))
    return true;
  // Most steps change a cell or a few (an entry, its computation): those are looked for
  // in the list itself; the index is made once the list grows past them.
  constexpr std::size_t kListed = 8;
  if (!FIndexed) {
    if (FBefore.size() < kListed) {
      for (const auto& entry : FBefore)
        if (entry.first == Key) return true;
      return false;
    }
    IndexCaptured();
  }
  return FCaptured.contains(Key);
}

bool TUndoRecorder::Captured(std::uint64_t Key) {
  if (Copied(Key)) return true;
  if (FIndexed) FCaptured.emplace(Key, FBefore.size());
  return false;
}

void TUndoRecorder::IndexCaptured() {
  if (FIndexed) return;
  for (std::size_t i = 0; i < FBefore.size(); ++i) FCaptured.emplace(FBefore[i].first, i);
  FIndexed = true;
}

void TUndoRecorder::Computing(Longint Col, Longint Row, const TCell& Cell) {
  if (FDeferred) TakeDeferred();  // a computation inside another one's (a handler's)
  if (!Recording() || !D.InGrid(Col, Row) || FLine) return;
  // A control's state is read against its shadow as the part closes: such a cell is
  // copied whole, as before.
  if (controls_detail::HoldsControl(Cell)) return;
  const std::uint64_t key = KeyOf(Col, Row);
  if (Copied(key)) return;
  FDeferKey = key;
  FDeferred = FDeferFresh = true;
  // Assigned into the kept strings: no allocation once they are as long.
  FDeferState.Formula = Cell.Formula;
  FDeferState.CellValue = Cell.CellValue;
  FDeferState.Shown = D.q->Cells(Col, Row);
  FDeferState.Modified = Cell.Modified;
}

void TUndoRecorder::Changing(Longint Col, Longint Row) {
  if (FDeferred && KeyOf(Col, Row) == FDeferKey) TakeDeferred();
}

void TUndoRecorder::ComputedEnd(Longint Col, Longint Row) {
  if (!FDeferred || KeyOf(Col, Row) != FDeferKey) return;
  TCell scratch;
  const TCell* cell = D.ReadRecord(Col, Row, scratch);
  if (cell == nullptr) cell = &scratch;
  if (cell->Formula == FDeferState.Formula && cell->CellValue == FDeferState.CellValue &&
      cell->Modified == FDeferState.Modified && D.q->Cells(Col, Row) == FDeferState.Shown) {
    FDeferred = FDeferFresh = false;
    return;
  }
  TakeDeferred();
}

void TUndoRecorder::TakeDeferred() {
  FDeferred = FDeferFresh = false;
  if (!Recording()) return;
  Open();
  const std::uint64_t key = FDeferKey;
  if (Captured(key)) return;
  // Its look, controls and mark are as they were: whatever changes them copies it first.
  TCellState before = ReadState(KeyColOf(key), KeyRowOf(key), false);
  before.Formula = FDeferState.Formula;
  before.CellValue = FDeferState.CellValue;
  before.Shown = FDeferState.Shown;
  before.Modified = FDeferState.Modified;
  FBefore.emplace_back(key, std::move(before));
}

void TUndoRecorder::RemoveInsertedLine(TAxisKind Axis, Longint At) {
  FRewrites.clear();
  {
    const QScopedValueRollback collecting(FCollecting, true);
    D.RemoveLine(Axis, At);
  }
  for (const auto& [c, r, text] : FRewrites) D.q->SetCells(c, r, text);
  FRewrites.clear();
}

void TUndoRecorder::TextChanging(Longint Col, Longint Row) {
  if (FCollecting) {
    FRewrites.emplace_back(Col, Row, D.q->Cells(Col, Row));
    return;
  }
  // SetCells holds events itself: a program's own call (no operation of the grid's
  // under way) writes the shown text only, as a write through a TCell* does, and is
  // no step.
  if (!FEditing && !FBefore.empty() && FBefore.back().first == KeyOf(Col, Row)) return;  // copied already
  if (!Recording() || D.q->EventHolds() <= 1) return;
  if (!FLine) {
    Capture(Col, Row);
    return;
  }
  auto& line = static_cast<TLinePart&>(*FLine);
  if (line.Fixed.emplace(KeyOf(Col, Row), line.Fixes.size()).second)
    line.Fixes.push_back({Col, Row, D.q->Cells(Col, Row), {}});
}

void TUndoRecorder::NoteEdit(Longint Col, Longint Row) {
  if (!Recording()) return;
  // Typing again into the entry that waits (F2 after Enter) goes on with its step.
  if (FEditing && Col == FEditCol && Row == FEditRow) FCommitting = true;
  Capture(Col, Row);
  FEditing = true;
  FEditCol = Col;
  FEditRow = Row;
}

void TUndoRecorder::SizesChanged() {
  if (FRestoring) return;
  if (!Recording()) {
    FShadowValid = false;
    return;
  }
  if (!FShadowValid) return;  // the copy is taken as the step opens: this change is lost to it
  EndWaitingEntry();
  Open();
  // The step closes with the operation (a size the program sets alone holds events
  // itself: TCalcora::RowHeightsChanged).
  FSizesTouched = true;
}

void TUndoRecorder::NameStep(const QString& Text) {
  if (Recording() && Open().Text.isEmpty()) FOpen->Text = Text;
}

void TUndoRecorder::CloseCellPart() {
  if (FDeferred) TakeDeferred();  // closed while it is computed (a handler's line change)
  auto part = std::make_unique<TCellPart>();
  for (auto& [key, before] : FBefore) {
    const Longint c = KeyColOf(key), r = KeyRowOf(key);
    if (!D.InGrid(c, r)) continue;
    const TCellState after = ReadState(c, r, false);
    for (const TControlState& control : after.Extra->Controls) {
      TCell scratch;
      if (const TCell* cell = D.ReadRecord(c, r, scratch))
        if (const QWidget* widget = controls_detail::Widget(*cell, control.Kind)) FControlShadow[widget] = control;
    }
    const bool extra = before.Extra != after.Extra && !SameExtra(*before.Extra, *after.Extra);
    const bool entry = before.Formula != after.Formula || before.CellValue != after.CellValue ||
                       before.Modified != after.Modified;
    if (!extra && !entry) {
      if (before.Shown == after.Shown) continue;
      // With ssformulas a formula, date or time cell shows its source while current
      // and its value once left: that swap, as the current cell moves, is no change.
      const Tctype type = after.Extra->CellType;
      const bool source = type == ctformula || type == ctdate || type == cttime;
      const auto either = [](const TCellState& s) { return s.Shown == s.Formula || s.Shown == s.CellValue; };
      if (D.FShowoptions == ssformulas && source && !after.Modified && either(before) && either(after)) continue;
    }
    part->Add(c, r, before, after, extra);
  }
  FCaptured.clear();
  FIndexed = false;
  FCapturedAll.clear();
  FBefore.clear();
  if (FSizesTouched && FShadowValid) {
    part->Cols = SizesChange(TAxisKind::Cols, false);
    part->Rows = SizesChange(TAxisKind::Rows, false);
  }
  FSizesTouched = false;
  if (part->Cells > 0 || !part->Cols.Empty() || !part->Rows.Empty()) FOpen->Parts.push_back(std::move(part));
}

bool TUndoRecorder::EditPending() const {
  if (!FEditing) return false;
  if (D.q->EditorMode()) return true;
  // Left with Enter, the entry is computed when the current cell moves on.
  const TCell* cell = D.FindRecord(FEditCol, FEditRow);
  return D.q->Col() == FEditCol && D.q->Row() == FEditRow && cell && cell->Modified;
}

void TUndoRecorder::CloseStep() {
  if (!FOpen) return;
  if (FLine) EndLine();
  CloseCellPart();
  FEditing = false;
  std::shared_ptr<TStep> step = std::move(FOpen);
  FOpen.reset();
  const bool pushed = std::exchange(FOpenPushed, false);
  Count(*step);
  if (pushed) {
    step->Open = false;
    // Typing that changed nothing in the end (put back, or the same text) is no step.
    if (step->Parts.empty() && FStack->index() > 0) {
      if (auto* top = dynamic_cast<const TUndoCommand*>(FStack->command(FStack->index() - 1));
          top && top->Step() == step) {
        const_cast<TUndoCommand*>(top)->setObsolete(true);
        FStack->undo();
      }
    }
    Trim();
    return;
  }
  if (!step->Parts.empty()) PushStep(std::move(step));
}

void TUndoRecorder::PushStep(std::shared_ptr<TStep> Step) {
  if (Step->Text.isEmpty()) {
    // A fill by program code pushes a step per cell: the name is translated once.
    if (FChangeText.isNull()) FChangeText = TCalcora::tr("Change");
    Step->Text = FChangeText;
  }
  FStack->push(new TUndoCommand(*this, std::move(Step)));
  Trim();
}

void TUndoRecorder::FinishOpen(TStep& Step) {
  // Undone while still typed (from a menu, say): the editor closes, the entry as typed
  // so far is the step.
  if (!FOpen || FOpen.get() != &Step) return;
  if (D.q->EditorMode()) {
    const QScopedValueRollback restoring(FRestoring, true);
    D.q->SetEditorMode(false);
  }
  FOpenPushed = false;  // closed here: CloseStep must not take it off the stack
  std::shared_ptr<TStep> keep = FOpen;
  if (FLine) EndLine();
  CloseCellPart();
  FOpen.reset();
  FEditing = false;
  Step.Open = false;
  Count(Step);
}

void TUndoRecorder::HoldReleased() {
  FCommitting = false;
  if (!FOpen || FRestoring) {
    if (!FOpen && !FRestoring && !FShadowValid && Recording()) RefreshSizes();
    return;
  }
  if (FGroupDepth > 0) return;
  if (EditPending()) {
    // The entry being typed is on the stack from its first keystroke (an undo action
    // enabled, a menu's Undo taking it back).
    if (!FOpenPushed) {
      FOpenPushed = true;
      FOpen->Open = true;
      if (FOpen->Text.isEmpty()) FOpen->Text = TCalcora::tr("Typing");
      FStack->push(new TUndoCommand(*this, FOpen));
    }
    return;
  }
  CloseStep();
}

undo_detail::TPart& TUndoRecorder::BeginLine(std::uint8_t Op, TAxisKind Axis, Longint At, Longint To,
                                             const QString& Name) {
  EndWaitingEntry();
  Open();
  CloseCellPart();
  auto line = std::make_unique<TLinePart>();
  line->Op = static_cast<TLinePart::TOp>(Op);
  line->Axis = Axis;
  line->At = At;
  line->To = To;
  FLine = std::move(line);
  NameStep(Name);
  return *FLine;
}

void TUndoRecorder::BeginInsert(TAxisKind Axis, Longint At) {
  if (!Recording()) return;
  const bool rows = Axis == TAxisKind::Rows;
  BeginLine(static_cast<std::uint8_t>(TLinePart::TOp::Insert), Axis, At, At,
            rows ? TCalcora::tr("Insert row") : TCalcora::tr("Insert column"));
}

void TUndoRecorder::BeginDelete(TAxisKind Axis, Longint At) {
  if (!Recording()) return;
  const bool rows = Axis == TAxisKind::Rows;
  auto& line = static_cast<TLinePart&>(BeginLine(static_cast<std::uint8_t>(TLinePart::TOp::Delete), Axis, At,
                                                 At, rows ? TCalcora::tr("Delete row") : TCalcora::tr("Delete column")));
  line.Birth = D.CellList.LineBirth(rows, At);
  for (Longint i = 0; i < D.LineCount(Across(Axis)); ++i) {
    const Longint c = rows ? i : At, r = rows ? At : i;
    if (D.FindRecord(c, r) || !D.q->Cells(c, r).empty()) line.Records.emplace_back(i, ReadState(c, r, false));
  }
}

void TUndoRecorder::EndLine() {
  if (!FLine || !FOpen) return;
  auto& line = static_cast<TLinePart&>(*FLine);
  if (line.Op == TLinePart::TOp::Insert) line.Birth = D.CellList.LineBirth(line.IsRows(), line.At);
  for (TLinePart::TFix& fix : line.Fixes) fix.After = D.q->Cells(fix.Col, fix.Row);
  line.Fixed.clear();
  line.Cols = SizesChange(TAxisKind::Cols, line.Axis == TAxisKind::Cols);
  line.Rows = SizesChange(TAxisKind::Rows, line.Axis == TAxisKind::Rows);
  FOpen->Parts.push_back(std::move(FLine));
  FLine.reset();
}

void TUndoRecorder::Moved(TAxisKind Axis, Longint From, Longint To) {
  if (!Recording() || From == To) return;
  EndWaitingEntry();
  Open();
  // The base grid has carried the sizes along already (and whatever that caused): the
  // move keeps the sizes of its axis whole, as of the last step, so that undoing it
  // gives them back even where the move back lays out controls that grow a line.
  std::vector<int>& shadow = Axis == TAxisKind::Rows ? FShadowRows : FShadowCols;
  std::vector<int> unmoved = shadow;
  shadow = CurrentSizes(Axis);
  BeginLine(static_cast<std::uint8_t>(TLinePart::TOp::Move), Axis, From, To,
            Axis == TAxisKind::Rows ? TCalcora::tr("Move row") : TCalcora::tr("Move column"));
  EndLine();
  TAxisSizes& sizes = Axis == TAxisKind::Rows ? FOpen->Parts.back()->Rows : FOpen->Parts.back()->Cols;
  sizes.Whole = true;
  sizes.Before = std::move(unmoved);
  sizes.After = shadow;
  sizes.Changed.clear();
}

void TUndoRecorder::ForgetHistory() {
  if (FRestoring) return;
  FOpen.reset();
  FOpenPushed = false;
  FLine.reset();
  FCaptured.clear();
  FIndexed = false;
  FCapturedAll.clear();
  FBefore.clear();
  FDeferred = FDeferFresh = false;
  FEditing = false;
  FSizesTouched = false;
  FShadowValid = false;
  if (FStack) FStack->clear();
}

// The stack keeps at most FLimit steps itself; the byte budget drops the oldest done
// steps past it (down to three quarters of it, so that one push does not rebuild the
// stack each time).
void TUndoRecorder::Trim() {
  if (!FStack || FByteLimit <= 0) return;
  const int index = FStack->index();
  if (index > 0 && !FStack->canUndo()) return;  // a host's macro is open
  std::int64_t total = Bytes();
  if (total <= FByteLimit) return;
  std::size_t drop = 0;
  for (int i = 0; i < index - 1 && total > FByteLimit / 4 * 3; ++i, ++drop) {
    const auto* command = dynamic_cast<const TUndoCommand*>(FStack->command(i));
    if (command == nullptr) return;  // a host's own command: the stack stays as it is
    total -= static_cast<std::int64_t>(command->Step()->Bytes);
  }
  if (drop > 0) Rebuild(drop);
}

void TUndoRecorder::Rebuild(std::size_t DropOldest) {
  std::vector<std::shared_ptr<TStep>> steps;
  for (int i = 0; i < FStack->count(); ++i) {
    const auto* command = dynamic_cast<const TUndoCommand*>(FStack->command(i));
    if (command == nullptr) return;
    steps.push_back(command->Step());
  }
  const int index = FStack->index();
  const QScopedValueRollback silent(FSilent, true);
  FStack->clear();
  FStack->setUndoLimit(FLimit);
  const std::size_t first = std::max(DropOldest, steps.size() > static_cast<std::size_t>(FLimit)
                                                     ? steps.size() - static_cast<std::size_t>(FLimit)
                                                     : std::size_t{0});
  for (std::size_t i = first; i < steps.size(); ++i) FStack->push(new TUndoCommand(*this, steps[i]));
  const int done = std::max(0, index - static_cast<int>(first));
  while (FStack->index() > done) FStack->undo();
}

void TUndoRecorder::Count(TStep& Step) {
  std::size_t bytes = sizeof(Step);
  for (const auto& part : Step.Parts) bytes += part->Bytes();
  // A step on the stack already (a typed entry) changes what the stack keeps.
  FStackBytes += (static_cast<std::int64_t>(bytes) - static_cast<std::int64_t>(Step.Bytes)) * Step.Commands;
  Step.Bytes = bytes;
}

void TUndoRecorder::BeginGroup(const QString& Text) {
  if (FGroupDepth == 0) {
    EndWaitingEntry();  // a typed entry still waiting to be computed is a step of its own
    FGroupText = Text;
  }
  ++FGroupDepth;
}

void TUndoRecorder::EndGroup() {
  if (FGroupDepth == 0) return;
  if (--FGroupDepth > 0) return;
  if (FOpen && !FGroupText.isEmpty()) FOpen->Text = FGroupText;
  if (D.q->EventHolds() == 0) CloseStep();
}

void TUndoRecorder::SetLimit(int Steps) {
  Steps = std::max(0, Steps);
  if (Steps == FLimit) return;
  FLimit = Steps;
  if (FLimit == 0) {
    ForgetHistory();
    return;
  }
  if (FStack->count() == 0)
    FStack->setUndoLimit(FLimit);
  else
    Rebuild(0);
}

void TUndoRecorder::SetByteLimit(std::int64_t Bytes) {
  FByteLimit = std::max<std::int64_t>(0, Bytes);
  Trim();
}

// ---------------------------------------------------------------------------
// 5. Putting steps back
// ---------------------------------------------------------------------------

template <typename Put>
void TUndoRecorder::Restoring(Put put) {
  TCalcora& grid = *D.q;
  // The signals of what changes go once the step is back (the hold ends after the
  // restoring, so that slots' changes are steps of their own).
  const TCalcora::TEventHold hold(grid);
  {
    const QScopedValueRollback restoring(FRestoring, true);
    const QScopedValueRollback keepSizes(D.FKeepSizes, true);
    if (grid.EditorMode()) grid.SetEditorMode(false);
    // The step holds what its own recomputation changed, so the cells come back as
    // computed then; the sweep learns of them (NoteEntryWritten) and, with
    // CalcOnChange, the next entry recomputes what reads them. A sweep here would
    // recompute cells a structure change left uncomputed, and undo would not give back
    // the state before.
    put();
    D.LayoutObjects();
    grid.Invalidate();
  }
  RefreshSizes();
}

void TUndoRecorder::UndoStep(TStep& Step) {
  Restoring([&] {
    for (auto part = Step.Parts.rbegin(); part != Step.Parts.rend(); ++part) (*part)->Undo(*this);
  });
}

void TUndoRecorder::RedoStep(TStep& Step) {
  Restoring([&] {
    for (auto& part : Step.Parts) part->Redo(*this);
  });
}

void TUndoRecorder::Undo() {
  // A typed entry not yet taken is its own step first.
  if (FEditing && D.q->EditorMode()) D.q->SetEditorMode(false);
  if (FOpen && FGroupDepth == 0) CloseStep();
  FStack->undo();
}

void TUndoRecorder::Redo() {
  if (FOpen && FGroupDepth == 0) CloseStep();
  FStack->redo();
}

// The public methods.

QUndoStack* TCalcora::UndoStack() const { return d->FUndo->Stack(); }
void TCalcora::BeginUndoGroup(const QString& Text) { d->FUndo->BeginGroup(Text); }
void TCalcora::EndUndoGroup() { d->FUndo->EndGroup(); }
int TCalcora::UndoLimit() const { return d->FUndo->Limit(); }
void TCalcora::SetUndoLimit(int Steps) { d->FUndo->SetLimit(Steps); }
std::int64_t TCalcora::UndoMemoryLimit() const { return d->FUndo->ByteLimit(); }
void TCalcora::SetUndoMemoryLimit(std::int64_t Bytes) { d->FUndo->SetByteLimit(Bytes); }
void TCalcora::undo() { d->FUndo->Undo(); }
void TCalcora::redo() { d->FUndo->Redo(); }

}  // namespace calcora
