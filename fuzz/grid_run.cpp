#include "grid_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/grid/cell_controls_detail.h"
#include "calcora/grid/grid_p.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"
#include "calcora/ui/application.h"
#include "calcora/ui/controls.h"

namespace calcora {

// The control index is in the grid's private part; the run compares it with the records.
struct TCalcoraTestPeer {
  static const std::vector<std::size_t>& ControlCells(const TCalcora& grid) {
    return TCalcoraPrivate::Of(grid).FControlCells;
  }
};

namespace gridrun {

unsigned TByteChoices::Next(unsigned n) {
  if (n <= 1) return 0;
  unsigned v = 0;
  for (unsigned span = 1; span < n && pos_ < size_; span <<= 8) v = (v << 8) | data_[pos_++];
  return v % n;
}

TOptions OptionsFromEnvironment() {
  TOptions options;
  const char* avoid = std::getenv("CALCORA_GRIDRUN_AVOID");
  const std::string list = avoid ? avoid : "";
  options.OneFocusControlPerCell = list.find("two-focus-controls") != std::string::npos;
  options.NoDeleteRowWithEndlessScroll = list.find("delete-with-endless-scroll") != std::string::npos;
  return options;
}

namespace {
long shownErrors = 0;
}  // namespace

void InstallErrorCounter(TApplication& app) {
  app.ShowException = [](const std::string&) { ++shownErrors; };
}
long ShownErrors() { return shownErrors; }

namespace {

using controls_detail::Control;
using controls_detail::DefaultName;
using controls_detail::HoldsControl;
using controls_detail::PlaceOrder;
using controls_detail::Widget;

constexpr Longint MaxCols = 12, MaxRows = 40;
constexpr int MaxDepth = 2;          // handlers acting inside handlers
constexpr int MaxActsPerStep = 40;   // handler actions in one operation

// The events the run assigns handlers to, the signals it connects slots to (from
// FirstSignal on; a slot raises no error: Qt's signals are not made for it), and what
// a handler does.
enum TSlot : unsigned {
  sCellEnter, sCellExit, sColExit, sColEnter, sRowEnter, sRowExit, sTopLeft,
  sCombo, sSpin, sButton, sCheck,
  sCellChanged, sCurrentChanged, sLinesChanged, sControlUsed, sEntryFailed, SlotCount
};
constexpr TSlot FirstSignal = sCellChanged;
const char* const SlotNames[] = {"OnCellEnter", "OnCellExit", "OnColExit", "OnColEnter",
                                 "OnRowEnter",  "OnRowExit",  "OnTopLeftChanged", "OnComboChange",
                                 "OnSpinChange", "OnButtonClick", "OnCheckClick",
                                 "cellChanged", "currentCellChanged", "rows and columns signals",
                                 "control signals", "entry signals"};
enum TAct : unsigned {
  aNone, aInsertCol, aInsertRow, aDeleteRow, aDeleteCol, aAddRow, aNewSheet, aRemoveControls,
  aReplaceSelf, aRaise, aRunEvents, aDeleteRowThenEvents, aRefuse, aRemakeCombo, ActCount
};
const char* const ActNames[] = {"none", "InsertCol", "InsertRow", "DeleteRow", "DeleteCol",
                                "AddRow", "MakeNewSheet", "remove controls", "replace itself",
                                "raise", "run events", "DeleteRow+run events", "refuse",
                                "remake combo box"};

const char* const Entries[] = {"12", "=a1*2", "abc", "$", "$,", ",", "@sum(a1.a3)", "=1/0",
                               "@date(1,2,1999)", "@date(2,29,1900)", "@time(24:00:00)",
                               "@time(10:30:00)", "-3.5", "", "=b2+1", "1E3", "(5"};

// A 0 as some format writes it.
bool IsZero(const std::string& shown) {
  Extended value = 1;
  return TryStrToFloat(StripNumberFormat(shown, ffCurrency), value) && value == 0;
}

bool IsSum(const std::string& entry) {
  return entry.size() >= 5 && LowerCase(entry.substr(0, 5)) == "@sum(";
}

std::string Describe(const char* what, Longint a, Longint b) {
  return std::string(what) + " " + std::to_string(a) + "," + std::to_string(b);
}

}  // namespace

struct TGridRun::TState {
  TChoices& in;
  TOptions options;
  QWidget form;
  TCalcora* grid = nullptr;  // owned by the form
  std::string fault, last;
  long steps = 0, caught = 0;
  // Records are known by a tag in BorderColor (nothing the run does changes it); the
  // model keeps each tag's Formula.
  std::unordered_map<TColor, std::string> formulas;
  TColor lastTag = 0;
  // Tags whose Formula may change in the running operation, and those with typed text
  // that is not yet taken (they may change until it is).
  std::set<TColor> written, typed;
  // The text last shown by a record with typed text, or put by SetCellText into a cell
  // that computes nothing (ctnone, ctobject): it stays on show wherever its record goes,
  // until the cell is left.
  std::unordered_map<TColor, std::string> entered;
  bool sheetCleared = false;  // a new sheet was made in this operation
  bool detached = false;      // a direct count change left the store apart from the grid
  std::vector<QPointer<QWidget>> made;  // every control the grid made
  int depth = 0, acts = 0;
  bool structural = false;  // a handler changed the sheet or moved in this operation
  std::vector<QMetaObject::Connection> connections[SlotCount];  // the signal slots

  TState(TChoices& choices, const TOptions& opts) : in(choices), options(opts) {}

  Longint Pick(Longint lo, Longint hi) { return lo + static_cast<Longint>(in.Next(static_cast<unsigned>(hi - lo + 1))); }
  bool Chance(unsigned n) { return in.Next(n) == 0; }

  Longint Cols() const { return grid->ColCount(); }
  Longint Rows() const { return grid->RowCount(); }
  // A cell: mostly a scrollable one, now and then a header one or one outside.
  Longint AnyCol() { return Chance(12) ? Pick(-1, Cols()) : Pick(1, Cols() - 1); }
  Longint AnyRow() { return Chance(12) ? Pick(-1, Rows()) : Pick(1, Rows() - 1); }

  // A record made in this operation (by a handler's insert, say) is tagged here.
  TColor TagAt(Longint c, Longint r) {
    TCell* cell = grid->Cell(c, r);
    if (!cell || c < 0 || r < 0 || c >= Cols() || r >= Rows()) return 0;
    if (cell->BorderColor == 0 && detached) Tag(*cell);  // nothing is compared then
    if (cell->BorderColor == 0) CheckEntry(*cell, " at " + std::to_string(c) + "," + std::to_string(r));
    return cell->BorderColor;
  }
  void Written(Longint c, Longint r) {
    if (TColor tag = TagAt(c, r)) written.insert(tag);
  }
  // The tag of the record holding `control`, 0 when none does.
  TColor TagOf(const QWidget* control) {
    if (!control || detached) return 0;
    for (Longint r = 0; r < Rows(); ++r)
      for (Longint c = 0; c < Cols(); ++c)
        if (const TCell* cell = grid->Cell(c, r))
          for (TCellControlKind kind : PlaceOrder)
            if (Widget(*cell, kind) == control) return cell->BorderColor;
    return 0;
  }

  void Build() {
    ResetSettings();
    form.resize(800, 600);
    grid = new TCalcora(&form);
    grid->setGeometry(10, 20, 600, 400);
    grid->SetColCount(Pick(4, 9));
    grid->SetRowCount(Pick(6, 30));
    grid->SetOptions(grid->Options() | goEditing | (Chance(2) ? TGridOptions{goTabs} : TGridOptions{0}));
    grid->SetShowoptions(Chance(2) ? ssformulas : ssvalue);
    grid->SetDefaultNaming(!Chance(8));
    grid->SetCalcOnChange(Chance(3));
    grid->OnCellEntryError = [](Longint, Longint, Tctype, const std::string&, std::string&) {};
    form.show();
    grid->show();
    grid->HandleNeeded();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form, 1000)) Fail("the form did not become active");
    grid->setFocus();
    for (Longint r = 0; r < Rows(); ++r)
      for (Longint c = 0; c < Cols(); ++c) Tag(*grid->Cell(c, r));
    last = "a grid of " + std::to_string(Cols()) + " x " + std::to_string(Rows());
    for (unsigned slot = 0; slot < SlotCount; ++slot)
      if (Chance(2)) {
        const auto act = static_cast<TAct>(in.Next(ActCount));
        SetHandler(static_cast<TSlot>(slot), act);
        last += std::string(", ") + SlotNames[slot] + " " + ActNames[act];
      }
  }
  void Tag(TCell& cell) {
    cell.BorderColor = ++lastTag;
    formulas[lastTag] = cell.Formula;
  }

  // --- handlers ---

  void SetHandler(TSlot slot, TAct act) {
    TCalcora& g = *grid;
    switch (slot) {
      case sCellEnter:
        g.OnCellEnter = [this, act](Longint, Longint, Longint c, Longint r, bool& ok) { Act(sCellEnter, act, c, r, &ok); };
        break;
      case sCellExit:
        g.OnCellExit = [this, act](Longint c, Longint r, Longint, Longint, bool& ok) { Act(sCellExit, act, c, r, &ok); };
        break;
      case sColExit:
        g.OnColExit = [this, act](Longint c, Longint, bool& ok) { Act(sColExit, act, c, grid->Row(), &ok); };
        break;
      case sColEnter:
        g.OnColEnter = [this, act](Longint, Longint c, bool& ok) { Act(sColEnter, act, c, grid->Row(), &ok); };
        break;
      case sRowEnter:
        g.OnRowEnter = [this, act](Longint, Longint r, bool& ok) { Act(sRowEnter, act, grid->Col(), r, &ok); };
        break;
      case sRowExit:
        g.OnRowExit = [this, act](Longint r, Longint, bool& ok) { Act(sRowExit, act, grid->Col(), r, &ok); };
        break;
      case sTopLeft:
        g.OnTopLeftChanged = [this, act] { Act(sTopLeft, act, grid->LeftCol(), grid->TopRow(), nullptr); };
        break;
      case sCombo:
        g.OnComboChange = [this, act](Longint c, Longint r, const std::string&, const std::string&) { Act(sCombo, act, c, r, nullptr); };
        break;
      case sSpin:
        g.OnSpinChange = [this, act](Longint c, Longint r, const std::string&, Longint) { Act(sSpin, act, c, r, nullptr); };
        break;
      case sButton:
        g.OnButtonClick = [this, act](Longint c, Longint r, const std::string&, const std::string&) { Act(sButton, act, c, r, nullptr); };
        break;
      case sCheck:
        g.OnCheckClick = [this, act](Longint c, Longint r, const std::string&, bool) { Act(sCheck, act, c, r, nullptr); };
        break;
      default:
        ConnectSlot(slot, act);
        break;
    }
  }

  // A signal's slots do `act` at the cell the signal names (the current cell for those
  // that name none).
  void ConnectSlot(TSlot slot, TAct act) {
    for (const QMetaObject::Connection& c : connections[slot]) QObject::disconnect(c);
    connections[slot].clear();
    if (act == aNone) return;
    TCalcora* g = grid;
    auto at = [this, slot, act](int c, int r) { Act(slot, act, c, r, nullptr); };
    auto here = [this, slot, act] { Act(slot, act, grid->Col(), grid->Row(), nullptr); };
    auto& list = connections[slot];
    switch (slot) {
      case sCellChanged:
        list.push_back(QObject::connect(g, &TCalcora::cellChanged, g, at));
        break;
      case sCurrentChanged:
        list.push_back(QObject::connect(g, &TCalcora::currentCellChanged, g, [at](int c, int r, int, int) { at(c, r); }));
        list.push_back(QObject::connect(g, &TCalcora::selectionChanged, g, here));
        break;
      case sLinesChanged:
        for (auto signal : {&TCalcora::rowsInserted, &TCalcora::rowsRemoved, &TCalcora::columnsInserted,
                            &TCalcora::columnsRemoved, &TCalcora::rowMoved, &TCalcora::columnMoved})
          list.push_back(QObject::connect(g, signal, g, here));
        list.push_back(QObject::connect(g, &TCalcora::sheetCleared, g, here));
        break;
      case sControlUsed:
        list.push_back(QObject::connect(g, &TCalcora::buttonClicked, g, at));
        list.push_back(QObject::connect(g, &TCalcora::checkBoxClicked, g, at));
        list.push_back(QObject::connect(g, &TCalcora::comboBoxChanged, g, at));
        list.push_back(QObject::connect(g, &TCalcora::spinEditChanged, g, at));
        break;
      case sEntryFailed:
        list.push_back(QObject::connect(g, &TCalcora::entryError, g, at));
        list.push_back(QObject::connect(g, &TCalcora::typeViolation, g, at));
        break;
      default:
        break;
    }
  }

  // Pending events run; the deferred deletions too, except from a signal's slot: a slot
  // may run inside Qt's own handling of a control (its focus change), and forcing the
  // deletions there deletes the widget Qt is working on, which no program may do.
  static void RunEvents(bool deletions = true) {
    QCoreApplication::processEvents();
    if (deletions) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // What a handler of `slot` does at (c, r). Bounded: a few levels deep, a few dozen
  // actions an operation, the sheet within MaxCols × MaxRows.
  void Act(TSlot slot, TAct act, Longint c, Longint r, bool* confirm) {
    if (depth >= MaxDepth || acts >= MaxActsPerStep || act == aNone) return;
    ++depth;
    ++acts;
    struct TLeave {
      int& d;
      ~TLeave() { --d; }
    } leave{depth};
    // The view's scrolling adds rows: endless scrolling, whatever else was asked.
    if (slot == sTopLeft && act != aRaise && act != aReplaceSelf && act != aRunEvents) {
      if (Rows() < MaxRows) {
        structural = true;
        grid->AddRow();
      }
      return;
    }
    if (slot >= FirstSignal && act == aRaise) return;
    const bool deleting = act == aDeleteRow || act == aDeleteRowThenEvents;
    if (deleting && options.NoDeleteRowWithEndlessScroll && grid->OnTopLeftChanged) return;
    switch (act) {
      case aInsertCol:
        if (Cols() >= MaxCols) return;
        structural = true;
        grid->InsertCol(c);
        return;
      case aInsertRow:
        if (Rows() >= MaxRows) return;
        structural = true;
        grid->InsertRow(r);
        return;
      case aDeleteRow:
      case aDeleteRowThenEvents:
        structural = true;
        grid->DeleteRow(r);
        if (act == aDeleteRowThenEvents) RunEvents(slot < FirstSignal);
        return;
      case aDeleteCol:
        structural = true;
        grid->DeleteCol(c);
        return;
      case aAddRow:
        if (Rows() >= MaxRows) return;
        structural = true;
        grid->AddRow();
        return;
      case aNewSheet:
        structural = sheetCleared = true;
        grid->MakeNewSheet();
        return;
      case aRemoveControls:
        structural = true;
        Written(c, r);
        grid->RemoveComboBox(c, r);
        grid->RemoveSpinEdit(c, r);
        grid->RemoveButton(c, r);
        grid->RemoveCheckBox(c, r);
        return;
      case aReplaceSelf: {
        // This handler's own closure goes with the assignment: nothing of it is read after.
        const TAct next = static_cast<TAct>(in.Next(ActCount));
        SetHandler(slot, next);
        return;
      }
      case aRaise:
        throw EConvertError("a handler's error (" + std::string(SlotNames[slot]) + ")");
      case aRunEvents:
        structural = true;  // deferred deletions and queued layouts run
        RunEvents(slot < FirstSignal);
        return;
      case aRefuse:
        if (confirm) *confirm = false;
        return;
      case aRemakeCombo:
        structural = true;
        Written(c, r);
        grid->RemoveComboBox(c, r);
        {
          const TNoteMade note{*this};
          grid->MakeComboBox(c, r, csDropDownList, "");
        }
        grid->AddComboItem(c, r, "again");
        return;
      case aNone:
      case ActCount: return;
    }
  }

  // Notes the controls a Make… call put into the cells, however the call ends: a name
  // refused raises with the new control left in its cell, and a handler run by the
  // call may have moved the cell.
  void NoteMade() {
    for (Longint r = 0; r < Rows(); ++r)
      for (Longint c = 0; c < Cols(); ++c)
        if (const TCell* cell = grid->Cell(c, r))
          for (TCellControlKind kind : PlaceOrder)
            if (QWidget* w = Widget(*cell, kind);
                w && std::none_of(made.begin(), made.end(), [w](const QPointer<QWidget>& p) { return p == w; }))
              made.emplace_back(w);
  }
  struct TNoteMade {
    TState& s;
    ~TNoteMade() { s.NoteMade(); }
  };

  // A user acts only on what is on screen: a control out of view (hidden by the
  // layout) or removed is not used.
  QWidget* AnyControl() {
    std::erase_if(made, [](const QPointer<QWidget>& p) { return p.isNull(); });
    std::vector<QWidget*> shown;
    for (const auto& p : made)
      if (p->isVisible()) shown.push_back(p.data());
    if (shown.empty()) return nullptr;
    return shown[in.Next(static_cast<unsigned>(shown.size()))];
  }

  // --- operations ---

  // The user types into whatever has the focus (the grid's editor, or a control).
  void Type(const std::string& text) {
    auto target = [&] {
      QWidget* w = QApplication::focusWidget();
      return w ? w : static_cast<QWidget*>(grid);
    };
    for (char ch : text) {
      NoteKey(true);
      const bool shift = (ch >= 'A' && ch <= 'Z') || std::string("@()$+*").find(ch) != std::string::npos;
      if (shift) QTest::keyPress(target(), Qt::Key_Shift, Qt::ShiftModifier);
      QTest::keyClick(target(), ch, shift ? Qt::ShiftModifier : Qt::NoModifier);
      if (shift) QTest::keyRelease(target(), Qt::Key_Shift, Qt::NoModifier);
    }
  }
  // A key goes where the focus is then (a handler run by the one before may have moved
  // the current cell or the focus): typed text into the current cell, and a key into a
  // control (or its edit field) is the control's value.
  void NoteKey(bool typing) {
    if (typing) {
      const TColor here = TagAt(grid->Col(), grid->Row());
      written.insert(here);
      typed.insert(here);
    }
    for (QWidget* w = QApplication::focusWidget(); w && w != &form; w = w->parentWidget())
      if (w->parentWidget() == grid->viewport()) written.insert(TagOf(w));
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    NoteKey(false);
    QWidget* w = QApplication::focusWidget();
    QTest::keyClick(w ? w : grid, key, mods);
  }

  // A user's action on one of the controls.
  std::string UseControl() {
    QWidget* w = AnyControl();
    if (!w) return "no control to use";
    written.insert(TagOf(w));
    if (Chance(2)) w->setFocus(Qt::MouseFocusReason);
    std::string what;
    if (auto* box = qobject_cast<TComboBox*>(w)) {
      // Down or Up in the box picks the next or previous item, as a user does.
      QTest::keyClick(box, Chance(3) ? Qt::Key_Up : Qt::Key_Down);
      what = "pick in " + box->Name();
    } else if (auto* spin = qobject_cast<TSpinEdit*>(w)) {
      switch (in.Next(3)) {
        case 0: QTest::keyClick(spin, Chance(2) ? Qt::Key_Up : Qt::Key_Down); break;
        case 1:
          QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClick(spin, Qt::Key_Backspace);
          break;
        default: QTest::keyClick(spin, static_cast<char>('0' + in.Next(10))); break;
      }
      what = "change " + spin->Name();
    } else if (auto* button = qobject_cast<TButton*>(w)) {
      button->click();
      what = "click " + button->Name();
    } else if (auto* check = qobject_cast<TCheckBox*>(w)) {
      check->click();
      what = "click " + check->Name();
    }
    written.insert(TagOf(w));
    return what;
  }

  std::string MakeControl() {
    // Often the current cell, so that the cell is left and entered again later.
    const bool here = Chance(2);
    const Longint c = here ? grid->Col() : AnyCol(), r = here ? grid->Row() : AnyRow();
    const unsigned kind = in.Next(4);
    if (options.OneFocusControlPerCell && kind != 3 && c >= 0 && r >= 0 && c < Cols() && r < Rows()) {
      const TCell* cell = grid->Cell(c, r);
      if (cell && (cell->ComboBox || cell->SpinEdit || cell->Button)) return "skip: second focus control";
    }
    Written(c, r);
    std::string what;
    const TNoteMade note{*this};
    switch (kind) {
      case 0:
        grid->MakeComboBox(c, r, Chance(2) ? csDropDown : csDropDownList, "");
        grid->AddComboItem(c, r, "picked");
        grid->AddComboItem(c, r, Chance(4) ? std::string(300, 'w') : "other");
        what = "MakeComboBox";
        break;
      case 1:
        grid->MakeSpinEdit(c, r, static_cast<std::int16_t>(Pick(-5, 99)), "");
        what = "MakeSpinEdit";
        break;
      case 2:
        grid->MakeButton(c, r, "go", "");
        what = "MakeButton";
        break;
      default:
        grid->MakeCheckBox(c, r, "x", Chance(2), "");
        what = "MakeCheckBox";
        break;
    }
    Written(c, r);
    return Describe(what.c_str(), c, r);
  }

  std::string Operation() {
    switch (in.Next(24)) {
      case 0: case 1: {
        const Longint c = AnyCol(), r = AnyRow();
        const std::string text = Entries[in.Next(std::size(Entries))];
        Written(c, r);
        grid->SetCellText(c, r, text);
        // The record keeps the entry as typed (cut to a text's length), unless a slot of
        // the signals it sent changed the sheet.
        if (!detached && !structural && c >= grid->FixedCols() && r >= grid->FixedRows() && c < Cols() && r < Rows()) {
          const TCell* cell = grid->Cell(c, r);
          // A number's source is its text without the format's separators and currency.
          if (cell && !HoldsControl(*cell) && cell->Formula != text &&
              cell->Formula != CutText(StripNumberFormat(text, cell->Format)))
            Fail(Describe("SetCellText", c, r) + " '" + text + "': the record's Formula is '" + cell->Formula + "'");
        }
        return Describe("SetCellText", c, r) + " '" + text + "'";
      }
      case 2: case 3: {
        const std::string text = Entries[in.Next(std::size(Entries))];
        Type(text);
        if (Chance(3)) Key(Qt::Key_Return);
        return "type '" + text + "'";
      }
      case 4: case 5: {
        static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right,
                                       Qt::Key_Tab, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home};
        if (Chance(2)) grid->setFocus();
        Key(keys[in.Next(std::size(keys))]);
        return "key";
      }
      case 6: case 7: {
        const bool col = Chance(2);
        const Longint to = col ? AnyCol() : AnyRow();
        const Longint oldCol = grid->Col(), oldRow = grid->Row();
        structural = false;
        col ? grid->SetCol(to) : grid->SetRow(to);
        // Nothing of the program's moved anything: the current cell went where it was
        // sent, or stayed.
        const Longint wantCol = col ? to : oldCol, wantRow = col ? oldRow : to;
        if (!structural && !detached && !(grid->Col() == oldCol && grid->Row() == oldRow) &&
            !(grid->Col() == wantCol && grid->Row() == wantRow))
          Fail(Describe(col ? "SetCol" : "SetRow", to, 0) + ": the current cell went from " +
               std::to_string(oldCol) + "," + std::to_string(oldRow) + " to " + std::to_string(grid->Col()) +
               "," + std::to_string(grid->Row()));
        return Describe(col ? "SetCol" : "SetRow", to, 0);
      }
      case 8: {
        // Deletions near the bottom, where the shorter sheet moves the view.
        const bool row = !Chance(3);
        const Longint at = row ? (Chance(2) ? Rows() - 1 - Pick(0, 2) : AnyRow()) : AnyCol();
        row ? grid->DeleteRow(at) : grid->DeleteCol(at);
        return Describe(row ? "DeleteRow" : "DeleteCol", at, 0);
      }
      case 9: {
        const bool row = Chance(2);
        if (row ? Rows() >= MaxRows : Cols() >= MaxCols) return "skip: full";
        const Longint at = row ? AnyRow() : AnyCol();
        if (Chance(3)) {
          row ? grid->AddRow() : grid->AddCol();
          return row ? "AddRow" : "AddCol";
        }
        row ? grid->InsertRow(at) : grid->InsertCol(at);
        return Describe(row ? "InsertRow" : "InsertCol", at, 0);
      }
      case 10: {
        const bool row = Chance(2);
        const Longint n = row ? Rows() : Cols();
        const Longint from = Pick(0, n - 1), to = Pick(0, n - 1);
        row ? grid->MoveRow(from, to) : grid->MoveColumn(from, to);
        return Describe(row ? "MoveRow" : "MoveColumn", from, to);
      }
      case 11: {
        // Rare: the store stays apart from the grid until the run ends.
        if (!Chance(6)) return "skip";
        const bool row = Chance(2);
        const Longint n = row ? Pick(2, MaxRows) : Pick(2, MaxCols);
        detached = true;
        row ? grid->SetRowCount(n) : grid->SetColCount(n);
        return Describe(row ? "SetRowCount" : "SetColCount", n, 0);
      }
      case 12: {
        const bool row = !Chance(3);
        const Longint to = Chance(2) ? (row ? Rows() : Cols()) : (row ? AnyRow() : AnyCol());
        row ? grid->SetTopRow(to) : grid->SetLeftCol(to);
        return Describe(row ? "SetTopRow" : "SetLeftCol", to, 0);
      }
      case 13: case 14: return MakeControl();
      case 15: {
        const Longint c = Chance(2) ? grid->Col() : AnyCol(), r = Chance(2) ? grid->Row() : AnyRow();
        Written(c, r);
        switch (in.Next(4)) {
          case 0: grid->RemoveComboBox(c, r); break;
          case 1: grid->RemoveSpinEdit(c, r); break;
          case 2: grid->RemoveButton(c, r); break;
          default: grid->RemoveCheckBox(c, r); break;
        }
        return Describe("Remove", c, r);
      }
      case 16: case 17: return UseControl();
      case 18: {
        const Longint c = AnyCol(), r = AnyRow();
        if (Chance(2)) {
          Written(c, r);  // a pending entry there is computed
          grid->SetCellFormat(c, r, static_cast<TFloatFormat>(in.Next(5)), static_cast<std::int16_t>(Pick(0, 4)));
          return Describe("SetCellFormat", c, r);
        }
        static const Tctype types[] = {ctformula, cttext, ctdate, cttime, ctnone};
        grid->SetCellType(c, r, types[in.Next(std::size(types))]);
        return Describe("SetCellType", c, r);
      }
      case 19: {
        if (!Chance(4)) return "skip";
        sheetCleared = true;
        grid->MakeNewSheet();
        return "MakeNewSheet";
      }
      case 20: {
        const Longint c = AnyCol(), r = AnyRow();
        if (Chance(2)) {
          grid->ClearBitmap(c, r);
          return Describe("ClearBitmap", c, r);
        }
        TBitmap bitmap;
        QImage image(static_cast<int>(Pick(8, 50)), static_cast<int>(Pick(8, 40)), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        bitmap.SetImage(image);
        grid->PutBitMap(c, r, bitmap);
        return Describe("PutBitMap", c, r);
      }
      case 21: grid->Recalculate(); return "Recalculate";
      case 22: {
        const auto slot = static_cast<TSlot>(in.Next(SlotCount));
        const auto act = static_cast<TAct>(in.Next(ActCount));
        SetHandler(slot, act);
        return std::string(SlotNames[slot]) + " := " + ActNames[act];
      }
      default:
        if (Chance(2)) {
          RunEvents();
          return "run events";
        }
        grid->setFocus();
        return "focus the grid";
    }
  }

  void ForgetTakenEntries() {
    if (typed.empty()) return;
    std::set<TColor> pending;
    if (const TCell* cur = grid->Cell(grid->Col(), grid->Row())) pending.insert(cur->BorderColor);
    for (Longint r = 0; r < Rows(); ++r)
      for (Longint c = 0; c < Cols(); ++c)
        if (const TCell* cell = grid->Cell(c, r); cell && cell->Modified) pending.insert(cell->BorderColor);
    std::erase_if(typed, [&](TColor tag) { return !pending.count(tag); });
  }

  // --- checks ---

  void Fail(const std::string& what) {
    if (fault.empty()) fault = what;
  }

  void Check() {
    if (!fault.empty() || grid->CellCount() == 0) return;
    const Longint cols = Cols(), rows = Rows();
    if (grid->Col() < grid->FixedCols() || grid->Col() >= cols || grid->Row() < grid->FixedRows() ||
        grid->Row() >= rows)
      return Fail("the current cell " + std::to_string(grid->Col()) + "," + std::to_string(grid->Row()) +
                  " is outside the scrollable cells");
    // After a direct count change the store stays apart from the grid: nothing more
    // is compared then.
    if (detached) return;
    if (std::string store = grid->StoreFault(); !store.empty()) return Fail("store: " + store);

    std::vector<std::size_t> holders;
    std::set<const QWidget*> alive;
    for (const auto& p : made)
      if (!p.isNull()) alive.insert(p.data());
    for (Longint r = 0; r < rows; ++r)
      for (Longint c = 0; c < cols; ++c) {
        TCell& cell = *grid->Cell(c, r);
        const std::string at = " at " + std::to_string(c) + "," + std::to_string(r);
        if (CutLength(cell.Formula) != cell.Formula.size() || CutLength(cell.CellValue) != cell.CellValue.size())
          return Fail("a text longer than a text may be" + at);
        if (HoldsControl(cell)) holders.push_back(static_cast<std::size_t>(r * cols + c));
        CheckEntry(cell, at);
        CheckText(cell, c, r, at);
        if (!fault.empty()) return;
        for (TCellControlKind kind : PlaceOrder) {
          QWidget* w = Widget(cell, kind);
          if (!w) continue;
          if (!alive.count(w)) return Fail("a cell holds a control that is gone or not its own" + at);
          CheckControl(*w, *Control(cell, kind), kind, c, r, at);
          if (!fault.empty()) return;
        }
      }
    if (holders != TCalcoraTestPeer::ControlCells(*grid)) {
      std::ostringstream out;
      out << "the control index lists";
      for (std::size_t i : TCalcoraTestPeer::ControlCells(*grid)) out << " " << i;
      out << ", the records hold controls at";
      for (std::size_t i : holders) out << " " << i;
      return Fail(out.str());
    }
    // A control no cell holds is deleted once the deferred deletions ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::set<const QWidget*> held;
    for (std::size_t i : holders) {
      const TCell& cell = *grid->Cell(static_cast<Longint>(i % cols), static_cast<Longint>(i / cols));
      for (TCellControlKind kind : PlaceOrder) held.insert(Widget(cell, kind));
    }
    for (const auto& p : made)
      if (!p.isNull() && !held.count(p.data()))
        return Fail("a control no cell holds lives on: " + p->objectName().toStdString());
  }

  // The record's Formula is the model's, unless something wrote it in this operation.
  void CheckEntry(TCell& cell, const std::string& at) {
    if (cell.BorderColor == 0) {  // a new record: empty
      if (!cell.Formula.empty() && !sheetCleared && written.empty())
        return Fail("a new record holds '" + cell.Formula + "'" + at);
      Tag(cell);
      return;
    }
    auto it = formulas.find(cell.BorderColor);
    if (it == formulas.end()) return Fail("a record with an unknown tag" + at);
    // A text cell computed takes its shown text as its entry (a formula cell made a text
    // cell thus keeps its value when next computed).
    const bool textTaken = cell.CellType == cttext && cell.Formula == cell.CellValue && !cell.Modified &&
                           cell.Formula == grid->Cells(cell.Col, cell.Row);
    // A number entry computed again takes its text without the format's symbols (1,234
    // keeps 1234), as when it was first computed.
    const bool numberTaken = !cell.Modified && cell.Formula != it->second &&
                             cell.Formula == StripNumberFormat(it->second, cell.Format);
    if (sheetCleared || written.count(cell.BorderColor) || typed.count(cell.BorderColor) || textTaken ||
        numberTaken) {
      it->second = cell.Formula;
    } else if (it->second != cell.Formula) {
      Fail("the record's Formula changed from '" + it->second + "' to '" + cell.Formula + "'" + at);
    }
  }

  // The shown text: a cell whose entry is taken shows its CellValue; the current one
  // may show its Formula instead.
  void CheckText(const TCell& cell, Longint c, Longint r, const std::string& at) {
    const std::string shown = grid->Cells(c, r);
    const bool uncomputed = (cell.CellType == ctnone || cell.CellType == ctobject) && shown == cell.Formula;
    if (typed.count(cell.BorderColor) || uncomputed) entered[cell.BorderColor] = shown;
    if (cell.Modified) return;  // typed, or a failed entry kept on show
    const bool current = c == grid->Col() && r == grid->Row();
    if (shown == cell.CellValue || (current && shown == cell.Formula)) return;
    if (current && grid->EditorMode()) return;
    // A sum that gives 0 keeps its formatted 0 and, without ShowZeros, shows nothing
    // until the cell is left (a control made there since, a type or format set, changes
    // no text).
    if (shown.empty() && !grid->ShowZeros() && IsSum(cell.Formula) && IsZero(cell.CellValue)) return;
    // Nothing is computed in a cell of no type or a control's: a text put there stays on
    // show (SetCellText's, or typed text) until the cell is left, also when a type is set
    // there since.
    if (auto kept = entered.find(cell.BorderColor); kept != entered.end() && shown == kept->second) return;
    Fail("the cell shows '" + shown + "', its record's CellValue is '" + cell.CellValue + "' (Formula '" +
         cell.Formula + "', type " + std::to_string(static_cast<int>(cell.CellType)) + ")" + at);
  }

  void CheckControl(const QWidget& w, const TControl& control, TCellControlKind kind, Longint c, Longint r,
                    const std::string& at) {
    if (w.parentWidget() != grid->viewport()) return Fail("a control is not a child of the grid's view" + at);
    if (grid->DefaultNaming() && control.Name() != DefaultName(kind, c, r))
      return Fail("a control is named " + control.Name() + at);
    if (!w.isVisible()) return;
    if (c < grid->FixedCols() || r < grid->FixedRows()) return Fail("a header cell's control is shown" + at);
    const TRect cell = grid->CellRect(c, r);
    const QRect rect(QPoint(cell.Left, cell.Top), QPoint(cell.Right, cell.Bottom));
    if (cell.IsEmpty() || !w.geometry().intersects(rect))
      return Fail("a control is shown away from its cell" + at);
  }
};

TGridRun::TGridRun(TChoices& choices, const TOptions& options)
    : s_(std::make_unique<TState>(choices, options)) {
  s_->Build();
  s_->Check();
}

TGridRun::~TGridRun() {
  // The form takes the grid and the controls with it; no handler of the run acts then.
  for (unsigned slot = 0; slot < SlotCount; ++slot) s_->SetHandler(static_cast<TSlot>(slot), aNone);
}

bool TGridRun::Step() {
  TState& s = *s_;
  if (!s.fault.empty() || s.in.Exhausted()) return false;
  s.written.clear();
  s.sheetCleared = false;
  s.acts = 0;
  s.structural = false;
  try {
    s.last = s.Operation();
  } catch (const EPlatformError& e) {
    ++s.caught;
    s.last += std::string(" (error: ") + e.what() + ")";
  } catch (const std::exception& e) {
    s.Fail(std::string("an error that is not the platform's left the grid: ") + e.what());
  }
  ++s.steps;
  s.Check();
  // Typed text is pending until it is taken: its record is current or Modified.
  s.ForgetTakenEntries();
  if (!s.fault.empty()) s.fault = "step " + std::to_string(s.steps) + " (" + s.last + "): " + s.fault;
  return s.fault.empty() && !s.in.Exhausted();
}

const std::string& TGridRun::Fault() const { return s_->fault; }
long TGridRun::Steps() const { return s_->steps; }
const std::string& TGridRun::Last() const { return s_->last; }
long TGridRun::CaughtErrors() const { return s_->caught; }

}  // namespace gridrun
}  // namespace calcora
