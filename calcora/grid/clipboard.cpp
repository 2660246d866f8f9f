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
#include <QCborStreamReader>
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
#include <array>
#include <cstring>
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

namespace {

// The characters that make a field special for a writer, as a table: a copy looks at
// every character of every field.
class TCharSet {
 public:
  constexpr explicit TCharSet(std::string_view chars) {
    for (char ch : chars) FIn[static_cast<unsigned char>(ch)] = true;
  }
  bool In(const std::string& Field) const {
    for (char ch : Field)
      if (FIn[static_cast<unsigned char>(ch)]) return true;
    return false;
  }

 private:
  std::array<bool, 256> FIn{};
};

constexpr TCharSet kQuoted("\t\n\r\"");
constexpr TCharSet kEscaped("<>&\"\n\r");

// The writers measure first and then fill a buffer of the exact size: a copy of a big
// range is a few megabytes, written once.
class TBytesOut {
 public:
  explicit TBytesOut(qsizetype size) : FData(size, Qt::Uninitialized), FAt(FData.data()) {}
  void Put(char ch) { *FAt++ = ch; }
  void Put(std::string_view text) {
    std::memcpy(FAt, text.data(), text.size());
    FAt += text.size();
  }
  QByteArray Take() {
    FData.truncate(FAt - FData.constData());
    return std::move(FData);
  }

 private:
  QByteArray FData;
  char* FAt;
};

}  // namespace

QByteArray WriteDelimited(const std::vector<const std::string*>& Fields, Longint Cols, Longint Rows) {
  qsizetype size = 0;
  for (const std::string* f : Fields) {
    size += static_cast<qsizetype>(f->size()) + 1;
    if (kQuoted.In(*f)) size += static_cast<qsizetype>(f->size()) + 2;  // at most doubled
  }
  TBytesOut out(size);
  for (Longint r = 0; r < Rows; ++r) {
    for (Longint c = 0; c < Cols; ++c) {
      const std::string& f = *Fields[static_cast<std::size_t>(r) * Cols + c];
      if (c > 0) out.Put('\t');
      if (!kQuoted.In(f)) {
        out.Put(f);
        continue;
      }
      out.Put('"');
      for (char ch : f) {
        if (ch == '"') out.Put('"');
        out.Put(ch);
      }
      out.Put('"');
    }
    out.Put('\n');
  }
  return out.Take();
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

TEntryBlock ReadDelimited(std::string_view Text) {
  // Bytes of UTF-8: the tab, line breaks and quote never occur inside a character.
  TEntryBlock block;
  std::vector<std::string> fields;
  std::vector<std::size_t> rowEnds;  // fields before the end of each row
  const std::size_t n = Text.size();
  std::size_t i = 0;
  bool rowOpen = false;
  while (i < n) {
    rowOpen = true;
    std::string& field = fields.emplace_back();
    if (Text[i] == '"') {
      // Quoted: up to the quote not doubled; what follows it up to the separator stays.
      ++i;
      while (i < n) {
        const std::size_t quote = Text.find('"', i);
        if (quote == std::string_view::npos) {
          field.append(Text.substr(i));
          i = n;
          break;
        }
        field.append(Text.substr(i, quote - i));
        i = quote + 1;
        if (i < n && Text[i] == '"') {
          field += '"';
          ++i;
          continue;
        }
        break;
      }
    }
    const std::size_t stop = std::min(Text.find_first_of("\t\n\r", i), n);
    field.append(Text.substr(i, stop - i));
    i = stop;
    if (i >= n) break;
    const char end = Text[i++];
    if (end == '\t') {
      if (i >= n) fields.emplace_back();
      continue;
    }
    if (end == '\r' && i < n && Text[i] == '\n') ++i;
    rowEnds.push_back(fields.size());
    rowOpen = false;
  }
  if (rowOpen) rowEnds.push_back(fields.size());
  block.Rows = static_cast<Longint>(rowEnds.size());
  std::size_t begin = 0;
  for (std::size_t e : rowEnds) {
    block.Cols = std::max<Longint>(block.Cols, static_cast<Longint>(e - begin));
    begin = e;
  }
  bool whole = true;  // every row as long as the longest
  for (std::size_t r = 0; r < rowEnds.size() && whole; ++r)
    whole = rowEnds[r] == (r + 1) * static_cast<std::size_t>(block.Cols);
  if (whole) {
    block.Entries = std::move(fields);
    return block;
  }
  block.Entries.assign(static_cast<std::size_t>(block.Cols) * block.Rows, std::string());
  begin = 0;
  for (std::size_t r = 0; r < rowEnds.size(); ++r) {
    for (std::size_t f = begin; f < rowEnds[r]; ++f)
      block.Entries[r * block.Cols + (f - begin)] = std::move(fields[f]);
    begin = rowEnds[r];
  }
  return block;
}

QByteArray WriteHtmlTable(const std::vector<const std::string*>& Fields, Longint Cols, Longint Rows) {
  constexpr std::string_view head =
      "<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\" cellspacing=\"0\">\n";
  constexpr std::string_view tail = "</table>\n</body></html>\n";
  qsizetype size = static_cast<qsizetype>(head.size() + tail.size()) + 10 * Rows;
  for (const std::string* f : Fields) {
    size += static_cast<qsizetype>(f->size()) + 9;
    if (kEscaped.In(*f)) size += 5 * static_cast<qsizetype>(f->size());  // &quot; at most
  }
  TBytesOut out(size);
  out.Put(head);
  for (Longint r = 0; r < Rows; ++r) {
    out.Put("<tr>");
    for (Longint c = 0; c < Cols; ++c) {
      out.Put("<td>");
      const std::string& field = *Fields[static_cast<std::size_t>(r) * Cols + c];
      if (!kEscaped.In(field)) {
        out.Put(field);
        out.Put("</td>");
        continue;
      }
      for (char ch : field) {
        switch (ch) {
          case '<': out.Put("&lt;"); break;
          case '>': out.Put("&gt;"); break;
          case '&': out.Put("&amp;"); break;
          case '"': out.Put("&quot;"); break;
          case '\n': out.Put("<br>"); break;
          case '\r': break;
          default: out.Put(ch);
        }
      }
      out.Put("</td>");
    }
    out.Put("</tr>\n");
  }
  out.Put(tail);
  return out.Take();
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

namespace {

// A CBOR head: major type and argument, shortest form (RFC 8949, 3.1).
void PutCborHead(TBytesOut& out, std::uint8_t major, std::uint64_t value) {
  const auto type = static_cast<char>(major << 5);
  if (value < 24) return out.Put(static_cast<char>(type | value));
  int bytes = value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffu ? 4 : 8;
  out.Put(static_cast<char>(type | (bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27)));
  for (int b = bytes - 1; b >= 0; --b) out.Put(static_cast<char>(value >> (8 * b)));
}

}  // namespace

QByteArray WriteCells(const TCopiedCells& Cells) {
  // Qt's writer for the small part; the entries, the bulk, as one CBOR array of text
  // strings written straight into the buffer (a stream writer costs a device write per
  // item), last in the map. Qt's reader reads it all back.
  QByteArray data;
  {
    QCborStreamWriter w(&data);
    w.startMap(5);
    w.append(QLatin1StringView("cols"));
    w.append(static_cast<qint64>(Cells.Cols));
    w.append(QLatin1StringView("rows"));
    w.append(static_cast<qint64>(Cells.Rows));
    w.append(QLatin1StringView("looks"));
    w.startArray(Cells.Looks.size());
    for (const TCellLook& look : Cells.Looks) WriteLook(w, look);
    w.endArray();
    // The look of each entry: little-endian 32-bit numbers in one byte string.
    QByteArray indexes(static_cast<qsizetype>(Cells.Entries.size() * 4), '\0');
    for (std::size_t i = 0; i < Cells.LookIndex.size(); ++i)
      for (int b = 0; b < 4; ++b)
        indexes[static_cast<qsizetype>(i * 4 + b)] = static_cast<char>(Cells.LookIndex[i] >> (8 * b));
    w.append(QLatin1StringView("lookOf"));
    w.append(indexes);
    w.append(QLatin1StringView("cells"));
  }
  qsizetype size = 9;
  for (const std::string* e : Cells.Entries) size += static_cast<qsizetype>(e->size()) + 9;
  TBytesOut out(size);
  PutCborHead(out, 4, Cells.Entries.size());
  for (const std::string* e : Cells.Entries) {
    PutCborHead(out, 3, e->size());
    out.Put(*e);
  }
  data += out.Take();
  return data;
}

namespace {

// A text string as its UTF-8 bytes, chunk by chunk (no detour through UTF-16).
bool ReadText(QCborStreamReader& reader, std::string& out) {
  if (!reader.isString()) return false;
  out.clear();
  QCborStreamReader::StringResult<qsizetype> chunk;
  do {
    const qsizetype size = reader.currentStringChunkSize();
    if (size < 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    chunk = reader.readStringChunk(out.data() + at, size);
    out.resize(at + static_cast<std::size_t>(std::max<qsizetype>(chunk.data, 0)));
  } while (chunk.status == QCborStreamReader::Ok);
  return chunk.status == QCborStreamReader::EndOfString;
}

}  // namespace

bool ReadCells(const QByteArray& Data, TEntryBlock& Block) {
  QCborStreamReader reader(Data);
  if (!reader.isMap() || !reader.enterContainer()) return false;
  qint64 cols = -1, rows = -1;
  QCborArray looks;
  QByteArray lookOf;
  std::vector<std::string> entries;
  while (reader.hasNext() && reader.lastError() == QCborError::NoError) {
    std::string key;
    if (!ReadText(reader, key)) return false;
    if (key == "cells") {
      if (!reader.isArray() || !reader.enterContainer()) return false;
      while (reader.hasNext()) {
        if (!ReadText(reader, entries.emplace_back())) return false;
      }
      if (!reader.leaveContainer()) return false;
      continue;
    }
    const QCborValue value = QCborValue::fromCbor(reader);
    if (key == "cols") cols = value.toInteger(-1);
    else if (key == "rows") rows = value.toInteger(-1);
    else if (key == "looks") looks = value.toArray();
    else if (key == "lookOf") lookOf = value.toByteArray();
  }
  if (reader.lastError() != QCborError::NoError || !reader.leaveContainer()) return false;
  const auto count = static_cast<qint64>(entries.size());
  if (cols < 0 || rows < 0 || cols * rows != count || lookOf.size() != count * 4) return false;
  if (count > 0 && looks.isEmpty()) return false;
  TEntryBlock block;
  block.Cols = static_cast<Longint>(cols);
  block.Rows = static_cast<Longint>(rows);
  block.Looks.resize(static_cast<std::size_t>(looks.size()));
  for (qsizetype i = 0; i < looks.size(); ++i)
    if (!looks[i].isArray() || !ReadLook(looks[i].toArray(), block.Looks[i])) return false;
  block.LookIndex.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint32_t index = 0;
    for (int b = 0; b < 4; ++b)
      index |= static_cast<std::uint32_t>(static_cast<unsigned char>(lookOf[static_cast<qsizetype>(i * 4 + b)]))
               << (8 * b);
    if (index >= static_cast<std::uint32_t>(looks.size())) return false;
    block.LookIndex[i] = index;
  }
  block.Entries = std::move(entries);
  Block = std::move(block);
  return true;
}

}  // namespace clipboard_detail

using clipboard_detail::TEntryBlock;

// ---------------------------------------------------------------------------
// 2. The selected block and ApplyEntries
// ---------------------------------------------------------------------------

clipboard_detail::TCopiedCells TCalcoraPrivate::SelectedCells() const {
  const TGridRect sel = q->Selection();
  clipboard_detail::TCopiedCells cells;
  cells.Cols = sel.Right - sel.Left + 1;
  cells.Rows = sel.Bottom - sel.Top + 1;
  const std::size_t count = static_cast<std::size_t>(cells.Cols) * cells.Rows;
  cells.Shown.reserve(count);
  cells.Entries.reserve(count);
  cells.LookIndex.reserve(count);
  clipboard_detail::TCellLook blank;  // outside the store (design mode has none)
  blank.CellType = FDefaultCellType;
  blank.Format = FDefaultCellformat;
  blank.Decimals = FDecimals;
  blank.Alignment = FDefaultCellAlignment;
  blank.Font = q->Font();
  for (Longint r = sel.Top; r <= sel.Bottom; ++r) {
    for (Longint c = sel.Left; c <= sel.Right; ++c) {
      // Untouched cells are read, not made: a copy changes nothing.
      const TCell* cell = FindRecord(c, r);
      const std::string& text = q->Cells(c, r);
      const bool formulaShown = cell && FFormulaShownAt && FFormulaShownAt->first == c &&
                                FFormulaShownAt->second == r && !cell->Modified;
      cells.Shown.push_back(formulaShown ? &cell->CellValue : &text);
      // The entry: what was typed while it waits to be computed (or failed), else the
      // Formula; a cell given a text by code alone has that text.
      cells.Entries.push_back(cell && !cell->Modified && !cell->Formula.empty() ? &cell->Formula : &text);
      TCell scratch;
      const TCell* settings = cell ? cell : ReadRecord(c, r, scratch);
      const clipboard_detail::TCellLook look = settings ? clipboard_detail::LookOf(*settings) : blank;
      // Neighbours mostly share their look: the last few are looked at first.
      const std::size_t n = cells.Looks.size();
      std::size_t index = n;
      for (std::size_t k = n; k > 0 && n - k < 8; --k)
        if (cells.Looks[k - 1] == look) {
          index = k - 1;
          break;
        }
      if (index == n) cells.Looks.push_back(look);
      cells.LookIndex.push_back(static_cast<std::uint32_t>(index));
    }
  }
  return cells;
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
      const TCell* found = FindRecord(tc, tr);  // an untouched cell is not locked
      if (found && found->Locked) continue;
      const std::size_t i = static_cast<std::size_t>(r) * Block.Cols + c;
      // An empty entry into an untouched empty cell changes nothing: no record for it.
      if (!found && Block.Entries[i].empty() && q->Cells(tc, tr).empty()) continue;
      try {
        TCell scratch;
        const TCell* settings = found ? found : ReadRecord(tc, tr, scratch);
        if (settings && !Block.LookIndex.empty() &&
            !(clipboard_detail::LookOf(*settings) == Block.Looks[Block.LookIndex[i]])) {
          FUndo->Capture(tc, tr);
          if (TCell* cell = MakeRecord(tc, tr)) {
            clipboard_detail::ApplyLook(Block.Looks[Block.LookIndex[i]], *cell);
            NoteCellChanged(tc, tr);
            looks = true;
          }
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
  // As after a typed entry: the sheet follows the new entries once.
  if (q->CalcOnChange() && Block.Rows > 0 && Block.Cols > 0) {
    try {
      q->Recalculate();
    } catch (const std::exception& e) {
      if (failures++ == 0) firstFailure = e.what();
    }
  }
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
  Block = clipboard_detail::ReadDelimited(data->text().toStdString());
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
  const clipboard_detail::TCopiedCells cells = d->SelectedCells();
  // UTF-8 bytes as they are: QMimeData reads text/plain and text/html as UTF-8.
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/plain"), clipboard_detail::WriteDelimited(cells.Shown, cells.Cols, cells.Rows));
  mime->setData(QStringLiteral("text/html"), clipboard_detail::WriteHtmlTable(cells.Shown, cells.Cols, cells.Rows));
  mime->setData(QLatin1StringView(clipboard_detail::CellsMimeType), clipboard_detail::WriteCells(cells));
  QGuiApplication::clipboard()->setMimeData(mime);
}

void TCalcora::cut() {
  if (Designing()) return;
  if (QLineEdit* editor = OpenEditor(*this)) return editor->cut();
  const TEventHold hold(*this);
  d->FUndo->NameStep(tr("Cut"));
  copy();
  clearSelectedCells();
}

void TCalcora::paste() {
  if (Designing()) return;
  if (QLineEdit* editor = OpenEditor(*this)) return editor->paste();
  const TEventHold hold(*this);  // the signals of the cells go once the paste is whole
  TEntryBlock block;
  if (!TCalcoraPrivate::ReadClipboardBlock(block) || block.Entries.empty()) return;
  d->FUndo->NameStep(tr("Paste"));
  Report(d->ApplyEntries(Col(), Row(), block));
}

void TCalcora::clearSelectedCells() {
  if (Designing() || EditorMode()) return;
  const TEventHold hold(*this);
  d->FUndo->NameStep(tr("Clear"));
  const TGridRect sel = Selection();
  TEntryBlock block;
  block.Cols = sel.Right - sel.Left + 1;
  block.Rows = sel.Bottom - sel.Top + 1;
  block.Entries.assign(static_cast<std::size_t>(block.Cols) * block.Rows, std::string());
  Report(d->ApplyEntries(sel.Left, sel.Top, block));
}

void TCalcora::selectAll() {
  if (Designing() || !(Options() & goRangeSelect)) return;
  const TEventHold hold(*this);
  SetSelection({FixedCols(), FixedRows(), ColCount() - 1, RowCount() - 1});
}

// ---------------------------------------------------------------------------
// 4. The keys and the switches
// ---------------------------------------------------------------------------

bool TCalcoraPrivate::UsesKeys() const { return !q->Designing() && !q->EditorMode(); }

bool TCalcoraPrivate::IsUndoKey(const QKeyEvent& Event) {
  return Event.matches(QKeySequence::Undo);
}

bool TCalcoraPrivate::IsRedoKey(const QKeyEvent& Event) {
  // Ctrl+Y and Ctrl+Shift+Z on every system, whatever its own redo key is.
  const auto mods = Event.modifiers() & ~Qt::KeypadModifier;
  return Event.matches(QKeySequence::Redo) || (mods == Qt::ControlModifier && Event.key() == Qt::Key_Y) ||
         (mods == (Qt::ControlModifier | Qt::ShiftModifier) && Event.key() == Qt::Key_Z);
}

bool TCalcoraPrivate::IsEditKey(const QKeyEvent& Event) const {
  if (!UsesKeys()) return false;
  if (FUseClipboard && (Event.matches(QKeySequence::Copy) || Event.matches(QKeySequence::Cut) ||
                        Event.matches(QKeySequence::Paste)))
    return true;
  if (!FUseEditKeys) return false;
  if (Event.matches(QKeySequence::SelectAll) || IsUndoKey(Event) || IsRedoKey(Event)) return true;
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
  else if (IsRedoKey(Event)) q->redo();  // before undo: Ctrl+Shift+Z is no undo
  else if (IsUndoKey(Event)) q->undo();
  else q->clearSelectedCells();
  return true;
}

bool TCalcora::event(QEvent* event) {
  // The grid's own keys come to the grid, not to a window shortcut bound to the same
  // keys (the demo's File > Exit on Ctrl+X, an Edit menu).
  // Only while the grid itself has the keyboard: a key a cell control leaves unused
  // passes the grid by.
  if (event->type() == QEvent::ShortcutOverride && hasFocus() &&
      d->IsEditKey(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  if (event->type() == QEvent::LanguageChange && d->FUndo) d->FUndo->LanguageChanged();
  return TStringGrid::event(event);
}

void TCalcora::keyPressEvent(QKeyEvent* event) {
  // A key a focused cell control left unused comes here too: it passes the grid by.
  if (KeyboardInHostedWidget() || !d->IsEditKey(*event)) {
    TStringGrid::keyPressEvent(event);
    return;
  }
  // A failing command has had its error shown: the key goes no further either way.
  // OnKeyPress sees the command keys as it sees every other key, and may swallow them.
  Guard([&] {
    const TEventHold hold(*this);
    if (KeyPressPasses(event)) d->RunEditKey(*event);
  });
  event->accept();
}

bool TCalcora::UseClipboard() const { return d->FUseClipboard; }
void TCalcora::SetUseClipboard(bool v) { d->FUseClipboard = v; }
bool TCalcora::UseEditKeys() const { return d->FUseEditKeys; }
void TCalcora::SetUseEditKeys(bool v) { d->FUseEditKeys = v; }

}  // namespace calcora
