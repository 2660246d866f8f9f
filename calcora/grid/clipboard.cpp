// The clipboard, clearing and selecting all: what a user reaches with Ctrl+C, Ctrl+X,
// Ctrl+V, Delete, Backspace and Ctrl+A.
//
// Sections:
//   1. the three clipboard forms (tab-separated text, HTML table, the grid's CBOR)
//   2. the selected block and ApplyEntries, the one path that writes pasted and
//      cleared entries
//   3. copy, cut, paste, clearSelectedCells, selectAll
//   4. the keys, and the switches
//
// Call flow: key -> event (ShortcutOverride: the window's shortcuts wait) ->
// keyPressEvent -> RunEditKey -> paste -> ReadClipboardBlock -> ApplyEntries ->
// SetCellText for each cell -> one message for what did not go in.
#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <exception>

#include "calcora/grid/clipboard_detail.h"
#include "calcora/grid/grid_p.h"
#include "calcora/runtime/errors.h"
#include "calcora/ui/guard.h"

namespace calcora {

namespace clipboard_detail {

// ---------------------------------------------------------------------------
// 1. The clipboard forms
// ---------------------------------------------------------------------------

TCellLook LookOf(const TCell& Cell) {
  return {Cell.CellType, Cell.Format,      Cell.Decimals,    Cell.Alignment,  Cell.Font,
          Cell.Brush,    Cell.BorderColor, Cell.BorderWidth, Cell.BorderSides, Cell.BorderStyle};
}

void ApplyLook(const TCellLook& Look, TCell& Cell) {
  // A control does not travel with its cell: the target keeps its own kind.
  if (Look.CellType != ctobject && Cell.CellType != ctobject) Cell.CellType = Look.CellType;
  Cell.Format = Look.Format;
  Cell.Decimals = Look.Decimals;
  Cell.Alignment = Look.Alignment;
  Cell.Font = Look.Font;
  Cell.Brush = Look.Brush;
  Cell.BorderColor = Look.BorderColor;
  Cell.BorderWidth = Look.BorderWidth;
  Cell.BorderSides = Look.BorderSides;
  Cell.BorderStyle = Look.BorderStyle;
}

std::string WriteDelimited(const std::vector<std::string>& Fields, Longint Cols, Longint Rows) {
  std::string out;
  std::size_t size = 0;
  for (const std::string& f : Fields) size += f.size() + 1;
  out.reserve(size + 16);
  for (Longint r = 0; r < Rows; ++r) {
    for (Longint c = 0; c < Cols; ++c) {
      const std::string& f = Fields[static_cast<std::size_t>(r) * Cols + c];
      if (c > 0) out += '\t';
      if (f.find_first_of("\t\n\r\"") == std::string::npos) {
        out += f;
        continue;
      }
      out += '"';
      for (char ch : f) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    }
    out += '\n';
  }
  return out;
}

namespace {

void FillBlock(std::vector<std::vector<QString>>& rows, TEntryBlock& block) {
  block.Rows = static_cast<Longint>(rows.size());
  block.Cols = 0;
  for (const auto& row : rows) block.Cols = std::max<Longint>(block.Cols, static_cast<Longint>(row.size()));
  block.Entries.assign(static_cast<std::size_t>(block.Cols) * block.Rows, std::string());
  for (Longint r = 0; r < block.Rows; ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      block.Entries[static_cast<std::size_t>(r) * block.Cols + c] = rows[r][c].toStdString();
  block.Looks.clear();
  block.LookIndex.clear();
}

}  // namespace

TEntryBlock ReadDelimited(QStringView Text) {
  std::vector<std::vector<QString>> rows;
  std::vector<QString> row;
  QString field;
  const qsizetype n = Text.size();
  qsizetype i = 0;
  bool rowOpen = false;
  while (i < n) {
    rowOpen = true;
    field.clear();
    if (Text[i] == u'"') {
      // Quoted: up to the quote not doubled; what follows it up to the separator stays.
      ++i;
      while (i < n) {
        if (Text[i] == u'"') {
          if (i + 1 < n && Text[i + 1] == u'"') {
            field += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += Text[i++];
      }
    }
    while (i < n && Text[i] != u'\t' && Text[i] != u'\n' && Text[i] != u'\r') field += Text[i++];
    row.push_back(field);
    if (i >= n) break;
    const QChar end = Text[i++];
    if (end == u'\t') {
      if (i >= n) row.emplace_back();
      continue;
    }
    if (end == u'\r' && i < n && Text[i] == u'\n') ++i;
    rows.push_back(std::move(row));
    row.clear();
    rowOpen = false;
  }
  if (rowOpen) rows.push_back(std::move(row));
  TEntryBlock block;
  FillBlock(rows, block);
  return block;
}

std::string WriteHtmlTable(const std::vector<std::string>& Fields, Longint Cols, Longint Rows) {
  std::string out =
      "<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\" cellspacing=\"0\">\n";
  out.reserve(out.size() + Fields.size() * 12);
  for (Longint r = 0; r < Rows; ++r) {
    out += "<tr>";
    for (Longint c = 0; c < Cols; ++c) {
      out += "<td>";
      for (char ch : Fields[static_cast<std::size_t>(r) * Cols + c]) {
        switch (ch) {
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          case '&': out += "&amp;"; break;
          case '"': out += "&quot;"; break;
          case '\n': out += "<br>"; break;
          case '\r': break;
          default: out += ch;
        }
      }
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table>\n</body></html>\n";
  return out;
}

namespace {

QTextTable* FirstTable(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) return table;
    if (QTextTable* inner = FirstTable(child)) return inner;
  }
  return nullptr;
}

}  // namespace

bool ReadHtmlTable(const QString& Html, TEntryBlock& Block) {
  QTextDocument document;
  document.setHtml(Html);
  QTextTable* table = FirstTable(document.rootFrame());
  if (!table) return false;
  std::vector<std::vector<QString>> rows(static_cast<std::size_t>(table->rows()));
  for (int r = 0; r < table->rows(); ++r) {
    for (int c = 0; c < table->columns(); ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      QString text;
      if (cell.row() == r && cell.column() == c) {
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        text = cursor.selectedText();
        text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
        text.replace(QChar::Nbsp, u' ');
      }
      rows[r].push_back(text);
    }
  }
  FillBlock(rows, Block);
  return true;
}

namespace {

constexpr int kLookFields = 13;

void WriteLook(QCborStreamWriter& w, const TCellLook& l) {
  w.startArray(kLookFields);
  w.append(static_cast<qint64>(l.CellType));
  w.append(static_cast<qint64>(l.Format));
  w.append(static_cast<qint64>(l.Decimals));
  w.append(static_cast<qint64>(l.Alignment));
  w.append(QString::fromStdString(l.Font.Name()));
  w.append(static_cast<qint64>(l.Font.Height()));
  w.append(static_cast<qint64>(l.Font.Color()));
  w.append(static_cast<qint64>(l.Font.Style()));
  w.append(static_cast<qint64>(l.Brush.Color));
  w.append(static_cast<qint64>(l.Brush.Style));
  w.append(static_cast<qint64>(l.BorderColor));
  w.append(static_cast<qint64>(l.BorderWidth));
  w.append(static_cast<qint64>(l.BorderSides.Bits()) << 8 | l.BorderStyle);
  w.endArray();
}

template <typename T>
bool ReadEnum(const QCborValue& v, T& out, qint64 last) {
  if (!v.isInteger() || v.toInteger() < 0 || v.toInteger() > last) return false;
  out = static_cast<T>(v.toInteger());
  return true;
}

bool ReadLook(const QCborArray& a, TCellLook& l) {
  if (a.size() != kLookFields) return false;
  for (const QCborValue& v : a)
    if (!v.isInteger() && !v.isString()) return false;
  const qint64 bits = a[12].toInteger();
  std::uint8_t sideBits = static_cast<std::uint8_t>(bits >> 8);
  TPenStyle style = psSolid;
  if (!ReadEnum(a[0], l.CellType, ctobject) || !ReadEnum(a[1], l.Format, ffCurrency) ||
      !ReadEnum(a[3], l.Alignment, taCenter) || !ReadEnum(a[9], l.Brush.Style, bsDiagCross) ||
      !ReadEnum(QCborValue(bits & 0xff), style, psInsideFrame))
    return false;
  l.Decimals = static_cast<std::int16_t>(a[2].toInteger());
  l.Font.SetName(a[4].toString().toStdString());
  l.Font.SetHeight(static_cast<int>(a[5].toInteger()));
  l.Font.SetColor(static_cast<TColor>(a[6].toInteger()));
  l.Font.SetStyle(static_cast<TFontStyles>(a[7].toInteger() & 0x0f));
  l.Brush.Color = static_cast<TColor>(a[8].toInteger());
  l.BorderColor = static_cast<TColor>(a[10].toInteger());
  l.BorderWidth = static_cast<std::int16_t>(a[11].toInteger());
  l.BorderSides = TBorderSides();
  for (int s = bdAll; s <= bdNone; ++s)
    if (sideBits & (1u << s)) l.BorderSides.Include(static_cast<TBorderSide>(s));
  l.BorderStyle = style;
  return true;
}

}  // namespace

QByteArray WriteCells(const TEntryBlock& Block) {
  QByteArray data;
  QCborStreamWriter w(&data);
  w.startMap(4);
  w.append(QLatin1StringView("cols"));
  w.append(static_cast<qint64>(Block.Cols));
  w.append(QLatin1StringView("rows"));
  w.append(static_cast<qint64>(Block.Rows));
  w.append(QLatin1StringView("looks"));
  w.startArray(Block.Looks.size());
  for (const TCellLook& look : Block.Looks) WriteLook(w, look);
  w.endArray();
  // Entry and look index, cell after cell.
  w.append(QLatin1StringView("cells"));
  w.startArray(Block.Entries.size() * 2);
  for (std::size_t i = 0; i < Block.Entries.size(); ++i) {
    const std::string& e = Block.Entries[i];
    w.appendTextString(e.data(), static_cast<qsizetype>(e.size()));
    w.append(static_cast<quint64>(Block.LookIndex.empty() ? 0 : Block.LookIndex[i]));
  }
  w.endArray();
  w.endMap();
  return data;
}

bool ReadCells(const QByteArray& Data, TEntryBlock& Block) {
  QCborParserError error;
  const QCborValue root = QCborValue::fromCbor(Data, &error);
  if (error.error != QCborError::NoError || !root.isMap()) return false;
  const QCborMap map = root.toMap();
  const qint64 cols = map[QLatin1StringView("cols")].toInteger(-1);
  const qint64 rows = map[QLatin1StringView("rows")].toInteger(-1);
  const QCborArray looks = map[QLatin1StringView("looks")].toArray();
  const QCborArray cells = map[QLatin1StringView("cells")].toArray();
  if (cols < 0 || rows < 0 || cols * rows * 2 != cells.size()) return false;
  if (cols * rows > 0 && looks.isEmpty()) return false;
  TEntryBlock block;
  block.Cols = static_cast<Longint>(cols);
  block.Rows = static_cast<Longint>(rows);
  block.Looks.resize(static_cast<std::size_t>(looks.size()));
  for (qsizetype i = 0; i < looks.size(); ++i)
    if (!looks[i].isArray() || !ReadLook(looks[i].toArray(), block.Looks[i])) return false;
  block.Entries.reserve(static_cast<std::size_t>(cols * rows));
  block.LookIndex.reserve(static_cast<std::size_t>(cols * rows));
  for (qsizetype i = 0; i < cells.size(); i += 2) {
    const QCborValue index = cells[i + 1];
    if (!cells[i].isString() || !index.isInteger() || index.toInteger() < 0 ||
        index.toInteger() >= looks.size())
      return false;
    block.Entries.push_back(cells[i].toString().toStdString());
    block.LookIndex.push_back(static_cast<std::uint32_t>(index.toInteger()));
  }
  Block = std::move(block);
  return true;
}

}  // namespace clipboard_detail

using clipboard_detail::TEntryBlock;

// ---------------------------------------------------------------------------
// 2. The selected block and ApplyEntries
// ---------------------------------------------------------------------------

TEntryBlock TCalcoraPrivate::SelectedBlock(std::vector<std::string>& Shown) const {
  const TGridRect sel = q->Selection();
  TEntryBlock block;
  block.Cols = sel.Right - sel.Left + 1;
  block.Rows = sel.Bottom - sel.Top + 1;
  const std::size_t count = static_cast<std::size_t>(block.Cols) * block.Rows;
  block.Entries.reserve(count);
  block.LookIndex.reserve(count);
  Shown.clear();
  Shown.reserve(count);
  for (Longint r = sel.Top; r <= sel.Bottom; ++r) {
    for (Longint c = sel.Left; c <= sel.Right; ++c) {
      const TCell* cell = q->Cell(c, r);
      const std::string& text = q->Cells(c, r);
      const bool formulaShown = FFormulaShownAt && FFormulaShownAt->first == c &&
                                FFormulaShownAt->second == r && cell && !cell->Modified;
      Shown.push_back(formulaShown ? cell->CellValue : text);
      // The entry: what was typed while it waits to be computed (or failed), else the
      // Formula; a cell given a text by code alone has that text.
      if (cell && !cell->Modified && !cell->Formula.empty())
        block.Entries.push_back(cell->Formula);
      else
        block.Entries.push_back(formulaShown ? cell->Formula : text);
      clipboard_detail::TCellLook look;
      if (cell) {
        look = clipboard_detail::LookOf(*cell);
      } else {
        look.CellType = FDefaultCellType;
        look.Format = FDefaultCellformat;
        look.Decimals = FDecimals;
        look.Alignment = FDefaultCellAlignment;
        look.Font = q->Font();
      }
      // Neighbours mostly share their look: the last few are looked at first.
      std::uint32_t index = 0;
      const std::size_t n = block.Looks.size();
      bool found = false;
      for (std::size_t k = n; k > 0 && n - k < 8; --k) {
        if (block.Looks[k - 1] == look) {
          index = static_cast<std::uint32_t>(k - 1);
          found = true;
          break;
        }
      }
      if (!found) {
        index = static_cast<std::uint32_t>(n);
        block.Looks.push_back(look);
      }
      block.LookIndex.push_back(index);
    }
  }
  return block;
}

std::string TCalcoraPrivate::ApplyEntries(Longint Col, Longint Row, const TEntryBlock& Block) {
  Longint leftOutCols = 0, leftOutRows = 0, failures = 0;
  std::string firstFailure;
  bool looks = false;
  for (Longint r = 0; r < Block.Rows; ++r) {
    for (Longint c = 0; c < Block.Cols; ++c) {
      // Counts read each time: a handler the entries fire may change the sheet.
      const Longint tc = Col + c, tr = Row + r;
      if (tc >= q->ColCount()) {
        leftOutCols = std::max(leftOutCols, Block.Cols - c);
        break;
      }
      if (tr >= q->RowCount()) {
        leftOutRows = std::max(leftOutRows, Block.Rows - r);
        break;
      }
      TCell* cell = q->Cell(tc, tr);
      if (cell && cell->Locked) continue;
      const std::size_t i = static_cast<std::size_t>(r) * Block.Cols + c;
      try {
        if (cell && !Block.LookIndex.empty()) {
          clipboard_detail::ApplyLook(Block.Looks[Block.LookIndex[i]], *cell);
          NoteCellChanged(tc, tr);
          looks = true;
        }
        q->SetCellText(tc, tr, Block.Entries[i]);
      } catch (const std::exception& e) {
        if (failures++ == 0) firstFailure = CellDisplayName(tc, tr) + ": " + e.what();
      }
    }
    if (Row + r >= q->RowCount()) break;
  }
  EntryRefused = false;  // a refused entry keeps no selection here
  if (looks) q->Invalidate();
  std::string message;
  if (leftOutCols > 0 || leftOutRows > 0) {
    auto plural = [](Longint n, const char* what) {
      return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    std::string parts;
    if (leftOutCols > 0) parts = plural(leftOutCols, "column");
    if (leftOutRows > 0) parts += (parts.empty() ? "" : " and ") + plural(leftOutRows, "row");
    message = "The pasted cells (" + std::to_string(Block.Cols) + " columns, " +
              std::to_string(Block.Rows) + " rows) do not fit from " + CellDisplayName(Col, Row) +
              " on: " + parts + " beyond the sheet were left out.";
  }
  if (failures > 0) {
    if (!message.empty()) message += '\n';
    message += firstFailure;
    if (failures > 1) message += " (and " + std::to_string(failures - 1) + " more cells)";
  }
  return message;
}

bool TCalcoraPrivate::ReadClipboardBlock(TEntryBlock& Block) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return false;
  if (data->hasFormat(QLatin1StringView(clipboard_detail::CellsMimeType)) &&
      clipboard_detail::ReadCells(data->data(QLatin1StringView(clipboard_detail::CellsMimeType)), Block))
    return true;
  if (data->hasHtml() && clipboard_detail::ReadHtmlTable(data->html(), Block)) return true;
  if (!data->hasText()) return false;
  Block = clipboard_detail::ReadDelimited(data->text());
  return true;
}

// ---------------------------------------------------------------------------
// 3. copy, cut, paste, clearSelectedCells, selectAll
// ---------------------------------------------------------------------------

namespace {

QLineEdit* OpenEditor(TCalcora& grid) {
  return grid.EditorMode() ? qobject_cast<QLineEdit*>(grid.InplaceEditor()) : nullptr;
}

void Report(const std::string& message) {
  if (!message.empty()) HandleEscapedError(std::make_exception_ptr(EPlatformError(message)));
}

}  // namespace

void TCalcora::copy() {
  if (Designing()) return;
  if (QLineEdit* editor = OpenEditor(*this)) return editor->copy();
  std::vector<std::string> shown;
  const TEntryBlock block = d->SelectedBlock(shown);
  auto* mime = new QMimeData;
  const std::string text = clipboard_detail::WriteDelimited(shown, block.Cols, block.Rows);
  mime->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  const std::string html = clipboard_detail::WriteHtmlTable(shown, block.Cols, block.Rows);
  mime->setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
  mime->setData(QLatin1StringView(clipboard_detail::CellsMimeType), clipboard_detail::WriteCells(block));
  QGuiApplication::clipboard()->setMimeData(mime);
}

void TCalcora::cut() {
  if (Designing()) return;
  if (QLineEdit* editor = OpenEditor(*this)) return editor->cut();
  copy();
  clearSelectedCells();
}

void TCalcora::paste() {
  if (Designing()) return;
  if (QLineEdit* editor = OpenEditor(*this)) return editor->paste();
  TEntryBlock block;
  if (!TCalcoraPrivate::ReadClipboardBlock(block) || block.Entries.empty()) return;
  Report(d->ApplyEntries(Col(), Row(), block));
}

void TCalcora::clearSelectedCells() {
  if (Designing() || EditorMode()) return;
  const TGridRect sel = Selection();
  TEntryBlock block;
  block.Cols = sel.Right - sel.Left + 1;
  block.Rows = sel.Bottom - sel.Top + 1;
  block.Entries.assign(static_cast<std::size_t>(block.Cols) * block.Rows, std::string());
  Report(d->ApplyEntries(sel.Left, sel.Top, block));
}

void TCalcora::selectAll() {
  if (Designing() || !(Options() & goRangeSelect)) return;
  SetSelection({FixedCols(), FixedRows(), ColCount() - 1, RowCount() - 1});
}

// ---------------------------------------------------------------------------
// 4. The keys and the switches
// ---------------------------------------------------------------------------

bool TCalcoraPrivate::UsesKeys() const { return !q->Designing() && !q->EditorMode(); }

bool TCalcoraPrivate::IsEditKey(const QKeyEvent& Event) const {
  if (!UsesKeys()) return false;
  if (FUseClipboard && (Event.matches(QKeySequence::Copy) || Event.matches(QKeySequence::Cut) ||
                        Event.matches(QKeySequence::Paste)))
    return true;
  if (!FUseEditKeys) return false;
  if (Event.matches(QKeySequence::SelectAll)) return true;
  const bool plain = (Event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  return plain && (Event.key() == Qt::Key_Delete || Event.key() == Qt::Key_Backspace);
}

bool TCalcoraPrivate::RunEditKey(const QKeyEvent& Event) {
  if (!IsEditKey(Event)) return false;
  // Cut before Delete: Shift+Delete is a cut on some systems.
  if (Event.matches(QKeySequence::Copy)) q->copy();
  else if (Event.matches(QKeySequence::Cut)) q->cut();
  else if (Event.matches(QKeySequence::Paste)) q->paste();
  else if (Event.matches(QKeySequence::SelectAll)) q->selectAll();
  else q->clearSelectedCells();
  return true;
}

bool TCalcora::event(QEvent* event) {
  // The grid's own keys come to the grid, not to a window shortcut bound to the same
  // keys (the demo's File > Exit on Ctrl+X, an Edit menu).
  if (event->type() == QEvent::ShortcutOverride && d->IsEditKey(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return TStringGrid::event(event);
}

void TCalcora::keyPressEvent(QKeyEvent* event) {
  bool ran = false;
  // A failing command has had its error shown: the key goes no further.
  if (!Guard([&] { ran = d->RunEditKey(*event); }) || ran) {
    event->accept();
    return;
  }
  TStringGrid::keyPressEvent(event);
}

bool TCalcora::UseClipboard() const { return d->FUseClipboard; }
void TCalcora::SetUseClipboard(bool v) { d->FUseClipboard = v; }
bool TCalcora::UseEditKeys() const { return d->FUseEditKeys; }
void TCalcora::SetUseEditKeys(bool v) { d->FUseEditKeys = v; }

}  // namespace calcora
