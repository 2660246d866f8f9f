// Cell controls: making them, filling a combo box, taking them out, naming them, and
// the index of the cells that hold them.
//
// Sections:
//   1. Making — MakeControl does what every kind shares; the four Make… give the
//      kind's content and handlers.
//   2. AddComboItem.
//   3. Removal.
//   4. Names — the naming owner, RenameObjects.
//   5. The index — kept by making and removal, rebuilt by ReindexControls, sorted
//      column by column for LayoutObjects, and cleared of destroyed controls.
//
// Call flow: Make… → MakeControl → create, index, name, content, place (grow with
// margin, place again), handlers, show → LayoutObjects (cell_layout.cpp).
// Structure changes → ReindexControls → RenameObjects → LayoutObjects.
#include <QObject>
#include <QScopedValueRollback>
#include <algorithm>
#include <functional>

#include "calcora/grid/grid_p.h"
#include "calcora/grid/cell_controls_detail.h"

namespace calcora {

using controls_detail::DefaultName;
using controls_detail::HoldsControl;

namespace {

// Names the controls of the grids on a parent window that is no component itself;
// shared by those grids, so their names must differ as on one form.
class TNamingOwner : public QObject, public TComponent {
 public:
  explicit TNamingOwner(QObject* parent) : QObject(parent) {}
};

void StoreControl(TCell& cell, TCheckBox* c) { cell.CheckBox = c; }
void StoreControl(TCell& cell, TComboBox* c) { cell.ComboBox = c; }
void StoreControl(TCell& cell, TButton* c) { cell.Button = c; }
void StoreControl(TCell& cell, TSpinEdit* c) { cell.SpinEdit = c; }

// Calls `handler(grid, control)` while the grid exists. (The controls fire their
// events under the shared error guard, which hands errors to the application.)
template <typename Control, typename Handler>
std::function<void()> GridHandler(TCalcora* grid, Control* control, Handler handler) {
  return [guard = QPointer<TCalcora>(grid), control, handler] {
    if (guard) handler(*guard, *control);
  };
}

// The grid's handlers leave the control.
void DetachHandlers(TControl& control) {
  control.OnClick = nullptr;
  control.OnEnter = nullptr;
  if (auto* box = dynamic_cast<TComboBox*>(&control)) box->OnChange = nullptr;
  if (auto* spin = dynamic_cast<TSpinEdit*>(&control)) spin->OnChange = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Making
// ---------------------------------------------------------------------------

template <typename Control, typename SetUp, typename Attach>
void TCalcoraPrivate::MakeControl(Longint Col, Longint Row, TCellControlKind Kind,
                           const std::string& Name, SetUp setUp, Attach attach) {
  // A scroll that the growth below causes reaches the program once the control is made.
  const TCalcora::TEventHold hold(*q);
  if (q->parentWidget()) FUndo->Capture(Col, Row);
  // The grid's parent names the controls; the viewport holds them, so that they are
  // clipped to the cells, hidden and shown with the grid, and part of it for the
  // splitter, tab page or layout it sits in.
  TCell* cell = q->parentWidget() ? CellInGrid(Col, Row) : nullptr;
  if (cell == nullptr) return;
  if (controls_detail::Control(*cell, Kind) == nullptr) {
    auto* control = new Control(q->viewport(), ControlOwner());
    const QPointer<QWidget> made(control);
    // A width or height change lays out the other controls, and a focus change that
    // causes may run handlers that move or free records: the cell is looked up again
    // after each, and the making stops when the cell no longer holds the control.
    auto holder = [&]() -> TCell* {
      TCell* again = CellInGrid(Col, Row);
      return made && again && controls_detail::Widget(*again, Kind) == made ? again : nullptr;
    };
    control->SetVisible(false);
    StoreControl(*cell, control);
    IndexControlCell(static_cast<std::size_t>(q->CellIndex(Col, Row)));
    QObject::connect(control, &QObject::destroyed, q, [this](QObject* gone) { ForgetControl(gone); });
    control->installEventFilter(q);

    // A refused name ends the making here: the control stays in the cell, hidden.
    control->SetName(Name.empty() ? DefaultName(Kind, Col, Row) : Name);
    setUp(*control);
    cell->CellType = ctobject;
    cell->ObjectAlignment = FObjectAlignment;

    PlaceControl(*cell, Kind, false);
    if (controls_detail::StandsOnBottom(Kind)) {
      // Made controls get a margin beside them when centred; later passes grow
      // without one.
      const int margin = cell->ObjectAlignment == alcenter ? 4 : 0;
      if (q->ColWidths(Col) < control->Width()) q->SetColWidths(Col, control->Width() + margin);
      if (cell = holder(); cell == nullptr) return;
      if (q->RowHeights(Row) < control->Height()) q->SetRowHeights(Row, control->Height());
      if (cell = holder(); cell == nullptr) return;
      PlaceControl(*cell, Kind, false);
    }
    attach(*control);
    control->SetVisible(true);
    control->BringToFront();
    // Tab goes from the grid through its controls, in the order they were made.
    QWidget::setTabOrder(FLastTabControl ? FLastTabControl.data() : q, control);
    FLastTabControl = control;
  }
  LayoutObjects();
}

void TCalcora::MakeCheckBox(Longint Col, Longint Row, const std::string& Caption, bool Checked,
                            const std::string& Name) {
  d->MakeControl<TCheckBox>(
      Col, Row, TCellControlKind::CheckBox, Name,
      [&](TCheckBox& box) {
        box.SetCaption(Caption);
        box.SetChecked(Checked);
      },
      [this](TCheckBox& box) {
        box.OnClick = GridHandler(this, &box, [](TCalcora& g, TCheckBox& s) { g.d->CellCheckBoxClick(s); });
      });
}

void TCalcora::MakeButton(Longint Col, Longint Row, const std::string& Caption,
                          const std::string& Name) {
  d->MakeControl<TButton>(
      Col, Row, TCellControlKind::Button, Name,
      [&](TButton& button) {
        button.SetCaption(Caption);
        // Tab reaches it; a click leaves the focus (and so the current cell) alone.
        button.setFocusPolicy(Qt::TabFocus);
      },
      [this](TButton& button) {
        button.OnClick = GridHandler(this, &button, [](TCalcora& g, TButton& s) { g.d->CellButtonClick(s); });
        button.OnEnter = GridHandler(this, &button, [](TCalcora& g, TButton& s) { g.d->CellButtonEnter(s); });
      });
}

namespace {

// A combo box or spin edit keeps at least the size its edit field and arrows need,
// as the platform's own do, whatever the cell's size.
void KeepEditFieldSize(QWidget& control) { control.setMinimumSize(control.minimumSizeHint()); }

}  // namespace

void TCalcora::MakeComboBox(Longint Col, Longint Row, TComboBoxStyle Style, const std::string& Name) {
  d->MakeControl<TComboBox>(
      Col, Row, TCellControlKind::ComboBox, Name,
      [&](TComboBox& box) {
        box.SetStyle(Style);
        KeepEditFieldSize(box);
      },
      [this](TComboBox& box) {
        box.OnChange = GridHandler(this, &box, [](TCalcora& g, TComboBox& s) { g.d->CellComboBoxChange(s); });
        box.OnEnter = GridHandler(this, &box, [](TCalcora& g, TComboBox& s) { g.d->CellComboBoxEnter(s); });
      });
}

void TCalcora::MakeSpinEdit(Longint Col, Longint Row, std::int16_t Value, const std::string& Name) {
  d->MakeControl<TSpinEdit>(
      Col, Row, TCellControlKind::SpinEdit, Name,
      [&](TSpinEdit& spin) {
        spin.SetValue(Value);
        KeepEditFieldSize(spin);
      },
      [&](TSpinEdit& spin) {
        spin.OnChange = GridHandler(this, &spin, [](TCalcora& g, TSpinEdit& s) { g.d->CellSpinEditChange(s); });
        spin.OnEnter = GridHandler(this, &spin, [](TCalcora& g, TSpinEdit& s) { g.d->CellSpinEditEnter(s); });
        // The value is the cell's entry: formulas elsewhere see it.
        const std::string text = std::to_string(Value);
        SetCells(Col, Row, text);
        if (TCell* cell = Cell(Col, Row)) d->PutEntryTexts(*cell, Col, Row, text);
      });
}

// ---------------------------------------------------------------------------
// 2. AddComboItem
// ---------------------------------------------------------------------------

void TCalcora::AddComboItem(Longint Col, Longint Row, const std::string& Text) {
  const TCell* cell = d->InGrid(Col, Row) ? d->FindRecord(Col, Row) : nullptr;
  if (cell && cell->ComboBox) {
    const TEventHold hold(*this);
    d->FUndo->Capture(Col, Row);
    cell->ComboBox->AddItem(Text);
  }
}

// ---------------------------------------------------------------------------
// 3. Removal
// ---------------------------------------------------------------------------

void TCalcoraPrivate::RemoveControl(Longint Col, Longint Row, TCellControlKind Kind) {
  TCell* cell = InGrid(Col, Row) ? FindRecord(Col, Row) : nullptr;  // a control has a record
  if (cell == nullptr) return;
  QWidget* widget = controls_detail::Widget(*cell, Kind);
  TControl* control = controls_detail::Control(*cell, Kind);
  if (widget == nullptr) return;

  const TCalcora::TEventHold hold(*q);
  TouchCell(Col, Row);
  cell->CellValue.clear();
  cell->Formula.clear();
  q->SetCells(Col, Row, std::string());
  // The cell lets go first: hiding may move the focus, and the handlers that runs
  // must not find the control in the cell any more.
  controls_detail::WithField(*cell, Kind, [](auto*& field) { field = nullptr; });
  if (!HoldsControl(*cell)) UnindexControlCell(static_cast<std::size_t>(q->CellIndex(Col, Row)));
  QObject::disconnect(widget, &QObject::destroyed, q, nullptr);
  widget->removeEventFilter(q);
  controls_detail::EraseSorted(FShownControls, static_cast<const QObject*>(widget));
  DetachHandlers(*control);
  const QPointer<QWidget> alive = widget;
  HideControl(*widget);  // a focus change: the program's handlers may delete it
  // Its name is free at once; the widget goes once its own event handling is over
  // (a handler of the control may be what removes it).
  if (alive) {
    control->SetName(std::string());
    widget->deleteLater();
  }

  if (controls_detail::StandsOnBottom(Kind)) {
    q->SetCells(Col, Row, std::string());
    if (TCell* again = FindRecord(Col, Row)) again->Formula.clear();
  }
}

void TCalcora::RemoveCheckBox(Longint Col, Longint Row) { d->RemoveControl(Col, Row, TCellControlKind::CheckBox); }
void TCalcora::RemoveButton(Longint Col, Longint Row) { d->RemoveControl(Col, Row, TCellControlKind::Button); }
void TCalcora::RemoveComboBox(Longint Col, Longint Row) { d->RemoveControl(Col, Row, TCellControlKind::ComboBox); }
void TCalcora::RemoveSpinEdit(Longint Col, Longint Row) { d->RemoveControl(Col, Row, TCellControlKind::SpinEdit); }

// ---------------------------------------------------------------------------
// 4. Names
// ---------------------------------------------------------------------------

TComponent* TCalcoraPrivate::ControlOwner() const {
  QWidget* parent = q->parentWidget();
  if (auto* component = dynamic_cast<TComponent*>(parent)) return component;
  for (QObject* child : parent->children())
    if (auto* owner = dynamic_cast<TNamingOwner*>(child)) return owner;
  return new TNamingOwner(parent);
}

void TCalcoraPrivate::RenameObjects() {
  if (!FDefaultNaming) return;
  const QScopedValueRollback<bool> renaming(FRenaming, true);
  // Store positions: after a direct count change the store's width is not the grid's.
  const auto cols = static_cast<std::size_t>(CellList.ColCount());
  // Every name is freed before any new one is given, so that no new name meets one
  // still held by another control of the grid. Records past the grid's last row or
  // column are no cells of the sheet.
  std::vector<std::size_t> cells = ControlCellsByColumn();
  std::erase_if(cells, [&](std::size_t index) {
    return index >= CellList.size() || !InGrid(KeyCol(index, cols), KeyRow(index, cols));
  });
  for (std::size_t index : cells) {
    for (TCellControlKind kind : controls_detail::RenameOrder)
      if (TControl* control = controls_detail::Control(CellList[index], kind)) control->SetName({});
  }
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    const Longint col = KeyCol(*it, cols), row = KeyRow(*it, cols);
    for (TCellControlKind kind : controls_detail::RenameOrder)
      if (TControl* control = controls_detail::Control(CellList[*it], kind))
        control->SetName(DefaultName(kind, col, row));
  }
}

// ---------------------------------------------------------------------------
// 5. The index
// ---------------------------------------------------------------------------

void TCalcoraPrivate::IndexControlCell(std::size_t index) {
  controls_detail::InsertSorted(FControlCells, index);
  FLayoutOrderStale = true;
}

void TCalcoraPrivate::UnindexControlCell(std::size_t index) {
  if (controls_detail::EraseSorted(FControlCells, index)) FLayoutOrderStale = true;
}

void TCalcoraPrivate::ReindexControls() {
  FControlCells.clear();
  const auto cols = static_cast<std::size_t>(CellList.ColCount());
  CellList.ForEach([&](const TCell& cell) {
    if (HoldsControl(cell)) FControlCells.push_back(CellKeyOf(cell.Col, cell.Row, cols));
  });
  FLayoutOrderStale = true;
}

bool TCalcora::eventFilter(QObject* watched, QEvent* event) {
  // Only the grid's own controls are watched.
  if (event->type() == QEvent::ShowToParent)
    controls_detail::InsertSorted(d->FShownControls, static_cast<const QObject*>(watched));
  return TStringGrid::eventFilter(watched, event);
}

const std::vector<std::size_t>& TCalcoraPrivate::ControlCellsByColumn() {
  const Longint cols = CellList.ColCount();  // the store's positions
  if (FLayoutOrderStale || FLayoutOrderCols != cols) {
    FLayoutOrder = FControlCells;
    const auto ucols = static_cast<std::size_t>(std::max<Longint>(cols, 1));
    std::sort(FLayoutOrder.begin(), FLayoutOrder.end(), TColumnMajor<std::size_t>{ucols});
    FLayoutOrderCols = cols;
    FLayoutOrderStale = false;
  }
  return FLayoutOrder;
}

void TCalcoraPrivate::ForgetControl(const QObject* control) {
  if (FUndo) FUndo->ForgetControl(control);
  controls_detail::EraseSorted(FShownControls, control);
  auto forgetIn = [&](std::size_t index, TCell& cell) {
    bool held = false;
    for (TCellControlKind kind : controls_detail::PlaceOrder) {
      controls_detail::WithField(cell, kind, [&](auto*& field) {
        if (field && static_cast<const QObject*>(field) == control) {
          field = nullptr;
          held = true;
        }
      });
    }
    if (held && !HoldsControl(cell)) UnindexControlCell(index);
    return held;
  };
  const std::vector<std::size_t> cells = FControlCells;
  const auto cols = static_cast<std::size_t>(std::max<Longint>(CellList.ColCount(), 1));
  for (std::size_t index : cells)
    if (TCell* cell = index < CellList.size() ? CellList.Find(KeyCol(index, cols), KeyRow(index, cols)) : nullptr;
        cell && forgetIn(index, *cell))
      return;
  // Not where the index says (records moved without a reindex): look at every record.
  bool forgotten = false;
  CellList.ForEach([&](TCell& cell) {
    if (!forgotten) forgotten = forgetIn(CellKeyOf(cell.Col, cell.Row, cols), cell);
  });
}

void TCalcoraPrivate::DetachControls() {
  for (std::size_t index : FControlCells) {
    if (index >= CellList.size()) continue;
    const TCell& cell = CellList[index];
    for (TCellControlKind kind : controls_detail::PlaceOrder) {
      QWidget* widget = controls_detail::Widget(cell, kind);
      if (widget == nullptr) continue;
      QObject::disconnect(widget, nullptr, q, nullptr);
      widget->removeEventFilter(q);
      DetachHandlers(*controls_detail::Control(cell, kind));
    }
  }
  // The viewport destroys its children after the grid's part is gone: no control may
  // reach it then, also one no indexed cell holds (its record dropped by a count change).
  for (QObject* child : q->viewport()->children()) {
    QObject::disconnect(child, nullptr, q, nullptr);
    child->removeEventFilter(q);
  }
  FControlCells.clear();
  FShownControls.clear();
  FLayoutOrderStale = true;
}

}  // namespace calcora
