// Screen-reader access to the worksheet grid.
//
// Sections:
//   1. names — a cell's address (B3) from its position
//   2. TCellAccessible — one cell: name, value, description, state, place, header
//      cells, its controls as children, and its shown text for readers that read text
//   3. TGridAccessible — the table: its cells as children (row-major over the whole
//      grid, header cells included), counts, selection, the current cell as focus
//      child, and the cell interfaces it handed out
//   4. the factory and the notifications the grid sends
//
// Call flow: QAccessible::queryAccessibleInterface(grid) → GridFactory →
// TGridAccessible; child / cellAt → TGridAccessible::CellAt → one TCellAccessible per
// cell, registered with QAccessible (which owns it; the table deletes the ones it made
// when they go stale or it goes). TCalcora::TextsChanged → NotifyAccessibleText →
// DataChanged, NameChanged or ModelReset; TCalcora::SelectionMoved →
// NotifyAccessibleSelection → Focus, SelectionWithin; a failed entry →
// NotifyAccessibleEntryError → DescriptionChanged.
#include "calcora/grid/grid_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <climits>
#include <map>
#include <utility>

#include "calcora/grid/grid_p.h"
#include "calcora/ui/controls.h"

namespace calcora {

namespace {

// ---------------------------------------------------------------------------
// 1. Names
// ---------------------------------------------------------------------------

// Positional letters, as cell names read them: A..Z, AA..AZ, BA, ...
std::string ColumnLetters(Longint index) {
  std::string letters;
  // Bijective base 26, last letter first: each pass puts a letter in front, and the -1 is there
  // because this numbering has no zero digit. Index 27 gives 27 % 26 = 1, 'B', then n = 27 / 26 -
  // 1 = 0, 'A', then n = -1 ends the loop: "AB". Index 25 stops after "Z". The loop relies on n
  // being signed; a negative index yields an empty string.
  for (Longint n = index; n >= 0; n = n / 26 - 1)
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
  return letters;
}

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// Tables alive: while there is none, no reader has asked and no grid sends anything.
std::atomic<int> LiveTables{0};

// Declared ahead because a cell keeps a pointer to its table. The cell methods that call into the
// table are defined after the table class, where its type is complete.
class TGridAccessible;

// ---------------------------------------------------------------------------
// 2. TCellAccessible
// ---------------------------------------------------------------------------

class TCellAccessible : public QAccessibleInterface,
                        public QAccessibleTableCellInterface,
                        public QAccessibleTextInterface {
 public:
  // The position is in grid coordinates, fixed rows and columns included. It stays the same for
  // the life of the object, so after a change that shifts cells the table has to drop the
  // interface, not move it.
  TCellAccessible(const TGridAccessible* table, TCalcora* grid, Longint col, Longint row)
      : FTable(table), FGrid(grid), FCol(col), FRow(row) {}

  // Lets the table tell its own cells from those of another grid in indexOfChild.
  const TGridAccessible* Table() const { return FTable; }
  Longint Col() const { return FCol; }
  Longint Row() const { return FRow; }

  // --- QAccessibleInterface
  bool isValid() const override {
    // Only the upper bounds are tested, because CellAt turns away negative positions before it
    // builds a cell. They are read afresh on each call: a grid that shrinks makes the cells beyond
    // its new edge invalid, and a destroyed grid clears FGrid.
    return FGrid && FCol < FGrid->ColCount() && FRow < FGrid->RowCount();
  }
  QObject* object() const override { return nullptr; }  // the grid's is the table's
  QWindow* window() const override {
    // windowHandle() is itself null until the top-level widget has a native window.
    return FGrid && FGrid->window() ? FGrid->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> controls = Controls();
    if (index < 0 || index >= controls.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(controls[index]);
  }
  int childCount() const override { return static_cast<int>(Controls().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    // A child without an object, or with one that is no widget, casts to null. Controls() holds no
    // nulls, so the search then answers -1.
    return static_cast<int>(Controls().indexOf(qobject_cast<QWidget*>(child->object())));
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QWidget* control : Controls()) {
      // x and y are screen coordinates, as are the rectangles of the controls' interfaces. Where
      // controls overlap, the first in Controls() order wins.
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
      if (iface && iface->rect().contains(x, y)) return iface;
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    // An empty rectangle here is the same condition that state() reports as offscreen.
    const TRect r = FGrid->CellRect(FCol, FRow);
    if (r.IsEmpty()) return {};
    return {FGrid->viewport()->mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height())};
  }
  QAccessible::Role role() const override {
    if (!isValid()) return QAccessible::Cell;
    // Rows are tested before columns, so a corner cell that is fixed both ways counts as a column
    // header. With one fixed row and one fixed column, (0, 0) is a ColumnHeader, column 0 of row 1
    // a RowHeader, and (1, 1) a Cell.
    if (FRow < FGrid->FixedRows()) return QAccessible::ColumnHeader;
    if (FCol < FGrid->FixedCols()) return QAccessible::RowHeader;
    return QAccessible::Cell;
  }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: with several base classes each interface sits at its own address in the
    // object, and a void* built from plain this would point at the wrong one.
    if (type == QAccessible::TableCellInterface && Scrollable())
      return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
  }

  // --- QAccessibleTableCellInterface (scrollable cells; header cells are no table cells)
  bool isSelected() const override {
    if (!Scrollable()) return false;
    // The corners of Selection() may come in either order, so both axes are compared through min
    // and max; the edges are inclusive.
    const TGridRect s = FGrid->Selection();
    return FCol >= std::min(s.Left, s.Right) && FCol <= std::max(s.Left, s.Right) &&
           FRow >= std::min(s.Top, s.Bottom) && FRow <= std::max(s.Top, s.Bottom);
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override;
  // Table numbers count from the first scrollable cell: with one fixed column, grid column 3 is
  // table column 2.
  int columnIndex() const override { return FGrid ? FCol - FGrid->FixedCols() : -1; }
  int rowIndex() const override { return FGrid ? FRow - FGrid->FixedRows() : -1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // --- QAccessibleTextInterface: the shown text, read-only, without a caret
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    const QString shown = Shown();
    // The end is settled first, so that clamp gets bounds in order (0 <= endOffset). For the shown
    // text "1250", (1, -1) becomes 1..4 and gives "250"; (9, 3) has its start pulled back to 3 and
    // gives an empty string.
    if (endOffset < 0 || endOffset > shown.size()) endOffset = static_cast<int>(shown.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return shown.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  bool Scrollable() const {
    // isValid() has to come first, since it is what establishes that FGrid can be dereferenced.
    return isValid() && FCol >= FGrid->FixedCols() && FRow >= FGrid->FixedRows();
  }
  QString Shown() const { return isValid() ? FromStd(FGrid->Cells(FCol, FRow)) : QString(); }
  QString Description() const;
  // The cell's controls, in the record's order.
  QList<QWidget*> Controls() const {
    QList<QWidget*> controls;
    // A cell without a record has no controls and therefore no children.
    const TCell* cell = isValid() ? FGrid->Cell(FCol, FRow) : nullptr;
    if (!cell) return controls;
    // The casts give the list one element type. Its order fixes the child indexes, and absent
    // controls leave no gap: a cell with only a ComboBox and a SpinEdit has them as children 0 and
    // 1.
    for (QWidget* w : {static_cast<QWidget*>(cell->CheckBox), static_cast<QWidget*>(cell->ComboBox),
                       static_cast<QWidget*>(cell->Button), static_cast<QWidget*>(cell->SpinEdit)})
      if (w) controls << w;
    return controls;
  }

  // A plain pointer, because the table deletes its cells in its destructor. The grid can go before
  // the interfaces do, so it is held by a QPointer that turns null.
  const TGridAccessible* FTable;
  QPointer<TCalcora> FGrid;
  Longint FCol, FRow;
};

// ---------------------------------------------------------------------------
// 3. TGridAccessible
// ---------------------------------------------------------------------------

class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TGridAccessible(TCalcora* grid) : QAccessibleWidget(grid, QAccessible::Table) {
    // Counted here and in the destructor, so that TableOf can skip all work while no table exists.
    ++LiveTables;
  }
  ~TGridAccessible() override {
    // The cells point back at this table, so they go while it still exists.
    DropCells();
    --LiveTables;
  }
  TGridAccessible(const TGridAccessible&) = delete;
  TGridAccessible& operator=(const TGridAccessible&) = delete;

  // Null once the widget is gone, which is why callers test the result before use.
  TCalcora* Grid() const { return qobject_cast<TCalcora*>(object()); }

  // The interface of cell (c, r), made on first use; nullptr outside the grid.
  QAccessibleInterface* CellAt(Longint c, Longint r) const {
    TCalcora* grid = Grid();
    if (!grid || c < 0 || r < 0 || c >= grid->ColCount() || r >= grid->RowCount()) return nullptr;
    // Asking twice for a cell gives the same interface. An id that QAccessible no longer resolves
    // falls through, and its entry is overwritten with a new cell's id.
    if (auto it = FCells.find({c, r}); it != FCells.end())
      if (QAccessibleInterface* known = QAccessible::accessibleInterface(it->second)) return known;
    auto* cell = new TCellAccessible(this, grid, c, r);
    // Registration passes ownership to QAccessible. Only the id is kept, so an interface deleted
    // elsewhere is noticed at the lookup above and no dangling pointer is followed.
    FCells[{c, r}] = QAccessible::registerAccessibleInterface(cell);
    return cell;
  }
  // The cells' interfaces handed out no longer name the cells they did.
  void DropCells() {
    // The map is emptied before anything is deleted, so a CellAt reached during the deletions
    // would fill the new map and leave this loop undisturbed.
    const auto cells = std::exchange(FCells, {});
    for (const auto& [place, id] : cells) QAccessible::deleteAccessibleInterface(id);
  }
  // The child index of (c, r): row-major over the whole grid.
  int IndexOf(Longint c, Longint r) const {
    const TCalcora* grid = Grid();
    if (!grid) return -1;
    // Widened before multiplying, so that large grids don't overflow. With 10 columns, (3, 2) is 2
    // * 10 + 3 = 23, which child() takes apart again as 23 % 10 = 3 and 23 / 10 = 2. 70,000
    // columns by 40,000 rows passes INT_MAX, and cells beyond that limit answer -1.
    const std::int64_t index = std::int64_t{r} * grid->ColCount() + c;
    return index <= INT_MAX ? static_cast<int>(index) : -1;
  }

  // --- QAccessibleInterface
  int childCount() const override {
    const TCalcora* grid = Grid();
    if (!grid) return 0;
    return static_cast<int>(std::min<std::int64_t>(
        INT_MAX, std::int64_t{grid->ColCount()} * grid->RowCount()));
  }
  QAccessibleInterface* child(int index) const override {
    const TCalcora* grid = Grid();
    // A grid without columns has childCount() 0 and leaves here, so the division below never sees
    // a zero.
    if (!grid || index < 0 || index >= childCount()) return nullptr;
    return CellAt(index % grid->ColCount(), index / grid->ColCount());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* cell = dynamic_cast<const TCellAccessible*>(child);
    // Null and foreign interfaces fail the cast; cells of another table and cells that fell off
    // the grid are refused as well.
    if (!cell || cell->Table() != this || !cell->isValid()) return -1;
    return IndexOf(cell->Col(), cell->Row());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    TCalcora* grid = Grid();
    if (!grid) return nullptr;
    // The point arrives in screen coordinates, while MouseToCell is given viewport ones.
    const QPoint at = grid->viewport()->mapFromGlobal(QPoint(x, y));
    Longint c = 0, r = 0;
    if (!grid->MouseToCell(at.x(), at.y(), c, r)) return nullptr;
    return CellAt(c, r);
  }
  // The current cell, as a table view answers with its current index.
  QAccessibleInterface* focusChild() const override {
    const TCalcora* grid = Grid();
    return grid ? CellAt(grid->Col(), grid->Row()) : nullptr;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // --- QAccessibleTableInterface: rows and columns are the scrollable ones
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    const TCalcora* grid = Grid();
    // Bounds are checked in table numbers, before the fixed counts are added. With one fixed row
    // and column, cellAt(0, 0) is grid cell (1, 1); header cells are reached through child()
    // instead.
    if (!grid || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
    return CellAt(column + grid->FixedCols(), row + grid->FixedRows());
  }
  int selectedCellCount() const override {
    const TGridRect s = Selected();
    // Both edges are inclusive, hence the + 1: columns 2..4 and rows 1..2 make 3 * 2 = 6. The
    // Grid() test is needed because the default rectangle from Selected() does not mean an empty
    // selection.
    return Grid() ? static_cast<int>((s.Right - s.Left + 1) * (s.Bottom - s.Top + 1)) : 0;
  }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    if (!Grid()) return cells;
    const TGridRect s = Selected();
    // Row by row, left to right. Each selected cell gets an interface that stays registered until
    // DropCells.
    for (Longint r = s.Top; r <= s.Bottom; ++r)
      for (Longint c = s.Left; c <= s.Right; ++c) cells << CellAt(c, r);
    return cells;
  }
  // The header text nearest the cells: the last fixed row's (column's).
  QString columnDescription(int column) const override {
    const TCalcora* grid = Grid();
    // Without fixed rows there is no header text, and the index below would be -1. With two fixed
    // rows, row 1 is read.
    if (!grid || grid->FixedRows() == 0) return {};
    return FromStd(grid->Cells(column + grid->FixedCols(), grid->FixedRows() - 1));
  }
  QString rowDescription(int row) const override {
    const TCalcora* grid = Grid();
    if (!grid || grid->FixedCols() == 0) return {};
    return FromStd(grid->Cells(grid->FixedCols() - 1, row + grid->FixedRows()));
  }
  int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override {
    const TCalcora* grid = Grid();
    return grid ? static_cast<int>(grid->ColCount() - grid->FixedCols()) : 0;
  }
  int rowCount() const override {
    const TCalcora* grid = Grid();
    return grid ? static_cast<int>(grid->RowCount() - grid->FixedRows()) : 0;
  }
  // Only columns selected over their full scrollable height count; a partly selected one is left
  // out.
  QList<int> selectedColumns() const override { return WholeLinesSelected(TAxisKind::Cols); }
  QList<int> selectedRows() const override { return WholeLinesSelected(TAxisKind::Rows); }
  bool isColumnSelected(int column) const override { return selectedColumns().contains(column); }
  bool isRowSelected(int row) const override { return selectedRows().contains(row); }
  // Through the grid's own selection, so its selection checks run.
  bool selectRow(int row) override {
    TCalcora* grid = Grid();
    if (!grid || row < 0 || row >= rowCount() || !(grid->Options() & goRangeSelect)) return false;
    const Longint r = row + grid->FixedRows();
    // Spans the scrollable columns only, leaving the row's header cells out.
    grid->SetSelection({.Left = grid->FixedCols(), .Top = r, .Right = grid->ColCount() - 1, .Bottom = r});
    // Read back from the grid, so the answer is true only if the selection really covers the row
    // afterwards.
    return isRowSelected(row);
  }
  bool selectColumn(int column) override {
    TCalcora* grid = Grid();
    if (!grid || column < 0 || column >= columnCount() || !(grid->Options() & goRangeSelect))
      return false;
    const Longint c = column + grid->FixedCols();
    grid->SetSelection({.Left = c, .Top = grid->FixedRows(), .Right = c, .Bottom = grid->RowCount() - 1});
    return isColumnSelected(column);
  }
  // The current cell is always selected: there is nothing to take away.
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // A data change leaves each cell where it was, so its interface still fits. After other
    // changes, such as inserted or removed rows, a stored position may name a different cell.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) DropCells();
  }

 private:
  // The selection with its corners in order.
  TGridRect Selected() const {
    const TCalcora* grid = Grid();
    if (!grid) return {};
    const TGridRect s = grid->Selection();
    return {std::min(s.Left, s.Right), std::min(s.Top, s.Bottom), std::max(s.Left, s.Right),
            std::max(s.Top, s.Bottom)};
  }

  // The columns (rows) in table numbers that the range covers all of.
  QList<int> WholeLinesSelected(TAxisKind axis) const {
    QList<int> lines;
    const TCalcora* grid = Grid();
    if (!grid) return lines;
    const TGridRect s = Selected();
    const bool cols = axis == TAxisKind::Cols;
    // A column counts when the selection runs from the first scrollable row to the last. With one
    // fixed row and column and 10 rows, columns 2..3 over rows 1..9 give table columns 1 and 2;
    // over rows 1..8 they give none.
    const bool whole = cols ? s.Top == grid->FixedRows() && s.Bottom == grid->RowCount() - 1
                            : s.Left == grid->FixedCols() && s.Right == grid->ColCount() - 1;
    if (!whole) return lines;
    const Longint first = cols ? s.Left : s.Top, last = cols ? s.Right : s.Bottom;
    const Longint fixed = cols ? grid->FixedCols() : grid->FixedRows();
    for (Longint i = first; i <= last; ++i) lines << static_cast<int>(i - fixed);
    return lines;
  }

  // Grid position (column, row) to registered id. Mutable because the const queries create cells
  // on demand through CellAt.
  mutable std::map<std::pair<Longint, Longint>, QAccessible::Id> FCells;
};

// --- TCellAccessible's parts that need the table

QAccessibleInterface* TCellAccessible::parent() const {
  return FGrid ? QAccessible::queryAccessibleInterface(FGrid.data()) : nullptr;
}

QString TCellAccessible::text(QAccessible::Text t) const {
  if (!isValid()) return {};
  switch (t) {
    case QAccessible::Name:
      // The address below would make no sense for a header, whose offset from the first scrollable
      // cell can be negative.
      if (!Scrollable()) return Shown();  // a header cell is named by what it shows
      // Letters count from 0 and row numbers from 1, both past the fixed cells. With one fixed row
      // and column, grid column 2 and row 3 become "B" and 3 - 1 + 1 = 3: "B3".
      return FromStd(ColumnLetters(FCol - FGrid->FixedCols()) +
                     std::to_string(FRow - FGrid->FixedRows() + 1));
    case QAccessible::Value:
      return Shown();
    case QAccessible::Description:
      return Description();
    default:
      return {};
  }
}

// What the failed-entry mark's tooltip says ("B3: Division by zero") until the cell
// computes cleanly; otherwise the formula behind a computed text.
QString TCellAccessible::Description() const {
  // FGrid is used unchecked: text() has already tested isValid() before calling this.
  const TCell* cell = FGrid->Cell(FCol, FRow);
  if (!cell) return {};
  const std::string failed = TCalcoraPrivate::Of(*FGrid).EntryErrorText(FCol, FRow);
  if (!failed.empty()) return FromStd(failed);
  const std::string& shown = FGrid->Cells(FCol, FRow);
  // A formula equal to the shown text is left out, since Value already gives that text.
  if (!cell->Formula.empty() && cell->Formula != shown) return FromStd(cell->Formula);
  return {};
}

QAccessible::State TCellAccessible::state() const {
  QAccessible::State s;
  if (!isValid()) {
    s.invalid = true;
    return s;
  }
  const TRect r = FGrid->CellRect(FCol, FRow);
  if (r.IsEmpty()) s.offscreen = true;
  // A column or row of zero size is hidden, which differs from being scrolled out of view; such a
  // cell may carry both flags.
  if (FGrid->ColWidths(FCol) <= 0 || FGrid->RowHeights(FRow) <= 0) s.invisible = true;
  // Header cells stop here: they can be neither selected, focused nor edited through this state.
  if (!Scrollable()) return s;
  const TCell* cell = FGrid->Cell(FCol, FRow);
  const bool current = FCol == FGrid->Col() && FRow == FGrid->Row();
  s.selectable = true;
  s.focusable = true;
  s.selected = isSelected();
  s.active = current;
  QWidget* focus = QApplication::focusWidget();
  // Focus inside a child widget of the grid, such as a control in a cell, counts as focus on the
  // current cell.
  s.focused = current && focus && (focus == FGrid || FGrid->isAncestorOf(focus));
  // Editing needs the grid's option and an unlocked cell; a cell without a record counts as
  // unlocked.
  const bool editable = (FGrid->Options() & goEditing) && !(cell && cell->Locked);
  s.editable = editable;
  s.readOnly = !editable;
  return s;
}

QList<QAccessibleInterface*> TCellAccessible::columnHeaderCells() const {
  QList<QAccessibleInterface*> headers;
  if (!Scrollable()) return headers;
  // Topmost header first. They come from the table's CellAt, so they are the same interfaces that
  // child() hands out.
  for (Longint r = 0; r < FGrid->FixedRows(); ++r) headers << FTable->CellAt(FCol, r);
  return headers;
}

QList<QAccessibleInterface*> TCellAccessible::rowHeaderCells() const {
  QList<QAccessibleInterface*> headers;
  if (!Scrollable()) return headers;
  for (Longint c = 0; c < FGrid->FixedCols(); ++c) headers << FTable->CellAt(c, FRow);
  return headers;
}

// ---------------------------------------------------------------------------
// 4. Factory and notifications
// ---------------------------------------------------------------------------

QAccessibleInterface* GridFactory(const QString& className, QObject* object) {
  // Qt asks the factories with the object's class name and then those of its base classes, so a
  // subclass of TCalcora gets here too. Null for other names lets Qt go on looking.
  if (className != QLatin1String(TCalcora::staticMetaObject.className())) return nullptr;
  auto* grid = qobject_cast<TCalcora*>(object);
  return grid ? new TGridAccessible(grid) : nullptr;
}

// The grid's table, when a reader has asked for one.
TGridAccessible* TableOf(TCalcora& grid) {
  // Tested before the query because queryAccessibleInterface would itself create a table. The
  // count spans all grids: once one table lives, a notification from another grid can create that
  // grid's table.
  if (LiveTables.load() == 0) return nullptr;
  return dynamic_cast<TGridAccessible*>(QAccessible::queryAccessibleInterface(&grid));
}

}  // namespace

void InstallGridAccessibility() {
  // The initialiser of a function-local static runs once, so repeated calls install the factory a
  // single time.
  static const bool installed = [] {
    QAccessible::installFactory(&GridFactory);
    return true;
  }();
  (void)installed;
}

void NotifyAccessibleText(TCalcora& Grid, Longint Col, Longint Row) {
  TGridAccessible* table = TableOf(Grid);
  if (!table) return;
  // A negative column or row stands for the whole grid. The cells are dropped before the event
  // goes out, so a reader that responds to it by asking for cells gets new interfaces.
  if (Col < 0 || Row < 0) {
    table->DropCells();
    QAccessibleTableModelChangeEvent reset(&Grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
    return;
  }
  if (Col < Grid.FixedCols() || Row < Grid.FixedRows()) {
    // A header cell is named by its text.
    QAccessibleEvent renamed(&Grid, QAccessible::NameChanged);
    // Child indexes cover the whole grid, so a header cell has one although it has no table row or
    // column number.
    renamed.setChild(table->IndexOf(Col, Row));
    QAccessible::updateAccessibility(&renamed);
    return;
  }
  // As a table view tells a change of its data; no cell interface is made for it.
  QAccessibleTableModelChangeEvent changed(&Grid, QAccessibleTableModelChangeEvent::DataChanged);
  // The event speaks in table numbers, and first equals last because one cell changed: with one
  // fixed row and column, grid column 3 and row 5 are sent as column 2 and row 4.
  changed.setFirstRow(static_cast<int>(Row - Grid.FixedRows()));
  changed.setLastRow(static_cast<int>(Row - Grid.FixedRows()));
  changed.setFirstColumn(static_cast<int>(Col - Grid.FixedCols()));
  changed.setLastColumn(static_cast<int>(Col - Grid.FixedCols()));
  QAccessible::updateAccessibility(&changed);
}

void NotifyAccessibleSelection(TCalcora& Grid, Longint PrevCol, Longint PrevRow) {
  TGridAccessible* table = TableOf(Grid);
  if (!table) return;
  QWidget* focus = QApplication::focusWidget();
  const bool focused = focus && (focus == &Grid || Grid.isAncestorOf(focus));
  // Focus is announced only when the current cell really changed and the keyboard is in the grid
  // or a child of it. Otherwise a selection set from code would draw the reader away from the
  // widget in use.
  if ((Grid.Col() != PrevCol || Grid.Row() != PrevRow) && focused) {
    QAccessibleEvent moved(&Grid, QAccessible::Focus);
    moved.setChild(table->IndexOf(Grid.Col(), Grid.Row()));
    QAccessible::updateAccessibility(&moved);
  }
  // Sent even if the current cell stayed put, since the selected range may have changed around it.
  QAccessibleEvent selection(&Grid, QAccessible::SelectionWithin);
  QAccessible::updateAccessibility(&selection);
}

void NotifyAccessibleEntryError(TCalcora& Grid, Longint Col, Longint Row) {
  TGridAccessible* table = TableOf(Grid);
  if (!table) return;
  QAccessibleEvent described(&Grid, QAccessible::DescriptionChanged);
  // The event carries only the child index; the reader fetches the new text through the cell's
  // Description().
  described.setChild(table->IndexOf(Col, Row));
  QAccessible::updateAccessibility(&described);
}

void TCalcora::SelectionMoved(Longint PrevCol, Longint PrevRow) {
  // The base class handles the move first, so readers that query the grid during the events find
  // that work done.
  TStringGrid::SelectionMoved(PrevCol, PrevRow);
  NotifyAccessibleSelection(*this, PrevCol, PrevRow);
}

}  // namespace calcora
