// Saving and loading: the formats by name, the grid taken as data and put back, and
// the way every format goes to and from a file.
//
// Call flow: SaveToFile → the format's writer (the Calcora sheet's reads each record as
// it writes, the CSV table, XLSX) → QSaveFile. LoadFromFile → the whole file read → the
// format's reader (a checked TSheetFile or a text table, nothing of the grid touched
// yet) → Apply / PutTable, which on a failure puts back what the grid held before.
//
// The records are read and written in a few functions only (ImageOf, RecordInto,
// WriteRecord, PutFile), over the grid's public lookup and its store; the recalculation
// state is told once, at the end of a load.
#include "calcora/grid/sheet_file_p.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "calcora/grid/grid_p.h"
#include "calcora/runtime/text.h"
#include "calcora/ui/component.h"
#include "calcora/ui/controls.h"

namespace calcora {

TFileFormat FileFormatOf(const QString& Path) {
  const QString ext = QFileInfo(Path).suffix().toLower();
  if (ext == u"calcora") return TFileFormat::CalcoraSheet;
  if (ext == u"csv") return TFileFormat::Csv;
  if (ext == u"tsv" || ext == u"tab" || ext == u"txt") return TFileFormat::Tsv;
  if (ext == u"xlsx") return TFileFormat::Xlsx;
  if (ext == u"ods") return TFileFormat::Ods;
  return TFileFormat::FromExtension;
}

namespace sheet_file {

EFileError ReadError(const QString& name, const std::string& what) {
  return EFileError("Cannot read '" + name.toStdString() + "': " + what);
}

EFileError WriteError(const QString& name, const std::string& what) {
  return EFileError("Cannot save '" + name.toStdString() + "': " + what);
}

namespace {

// The one place the sheet files touch the grid's records and private part.
// A record into `image` (assigned over, so that a loop reuses its storage).
void ImageOf(const TCell& cell, TRecordImage& image) {
  image.Formula = cell.Formula;
  image.CellValue = cell.CellValue;
  image.Font = cell.Font;
  image.Brush = cell.Brush;
  image.BorderColor = cell.BorderColor;
  image.BorderWidth = cell.BorderWidth;
  image.Decimals = cell.Decimals;
  image.CellType = cell.CellType;
  image.Modified = cell.Modified;
  image.BorderSides = cell.BorderSides;
  image.BorderStyle = cell.BorderStyle;
  image.Alignment = cell.Alignment;
  image.Locked = cell.Locked;
  image.Format = cell.Format;
  image.ObjectAlignment = cell.ObjectAlignment;
  image.BitmapPng.clear();
  image.Controls.clear();
  if (cell.Bitmap && !cell.Bitmap->Empty()) {
    QBuffer buffer(&image.BitmapPng);
    buffer.open(QIODevice::WriteOnly);
    cell.Bitmap->Image().save(&buffer, "PNG");
  }
  const auto add = [&](TCellControlKind kind, const TControl& control) -> TControlImage& {
    TControlImage& entry = image.Controls.emplace_back();
    entry.Kind = kind;
    entry.Name = control.Name();
    entry.Text = control.Text();
    return entry;
  };
  if (cell.CheckBox) add(TCellControlKind::CheckBox, *cell.CheckBox).Checked = cell.CheckBox->Checked();
  if (cell.ComboBox) {
    TControlImage& box = add(TCellControlKind::ComboBox, *cell.ComboBox);
    box.Style = cell.ComboBox->Style();
    for (int i = 0; i < cell.ComboBox->ItemCount(); ++i) box.Items.push_back(cell.ComboBox->Item(i));
  }
  if (cell.Button) add(TCellControlKind::Button, *cell.Button);
  if (cell.SpinEdit) add(TCellControlKind::SpinEdit, *cell.SpinEdit).Value = cell.SpinEdit->Value();
}

void RecordInto(const TCalcora& grid, Longint c, Longint r, TRecordImage& image) {
  // Read without making a record: a cell never touched answers what its record would.
  TCell scratch;
  const TCell* read = TCalcoraPrivate::Of(grid).ReadRecord(c, r, scratch);
  ImageOf(read ? *read : scratch, image);
}

// Whether a cell the file leaves out gets its default record by being left unmade.
bool UnmadeIs(const TCalcora& grid, Longint c, Longint r, const TRecordImage& record) {
  TRecordImage unmade;
  ImageOf(TCalcoraPrivate::Of(grid).CellList.Unmade(c, r), unmade);
  return unmade == record;
}

// Makes the record's controls, then writes its fields over what making them set.
void WriteRecord(TCalcora& grid, Longint c, Longint r, const TRecordImage& image) {
  for (const TControlImage& control : image.Controls) {
    switch (control.Kind) {
      case TCellControlKind::CheckBox:
        grid.MakeCheckBox(c, r, control.Text, control.Checked, control.Name);
        break;
      case TCellControlKind::Button:
        grid.MakeButton(c, r, control.Text, control.Name);
        break;
      case TCellControlKind::ComboBox:
        grid.MakeComboBox(c, r, control.Style, control.Name);
        for (const std::string& item : control.Items) grid.AddComboItem(c, r, item);
        if (TCell* cell = grid.Cell(c, r); cell && cell->ComboBox) cell->ComboBox->SetText(control.Text);
        break;
      case TCellControlKind::SpinEdit:
        grid.MakeSpinEdit(c, r, static_cast<std::int16_t>(control.Value), control.Name);
        if (TCell* cell = grid.Cell(c, r); cell && cell->SpinEdit) {
          cell->SpinEdit->SetValue(control.Value);
          if (cell->SpinEdit->Text() != control.Text) cell->SpinEdit->SetText(control.Text);
        }
        break;
    }
  }
  TCell* cell = grid.Cell(c, r);
  if (cell == nullptr) return;
  cell->Formula = image.Formula;
  cell->CellValue = image.CellValue;
  cell->Font = image.Font;
  cell->Brush = image.Brush;
  cell->BorderColor = image.BorderColor;
  cell->BorderWidth = image.BorderWidth;
  cell->Decimals = image.Decimals;
  cell->CellType = image.CellType;
  cell->Modified = image.Modified;
  cell->BorderSides = image.BorderSides;
  cell->BorderStyle = image.BorderStyle;
  cell->Alignment = image.Alignment;
  cell->Locked = image.Locked;
  cell->Format = image.Format;
  cell->ObjectAlignment = image.ObjectAlignment;
  if (image.BitmapPng.isEmpty()) {
    cell->Bitmap.reset();
  } else {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(QImage::fromData(image.BitmapPng, "PNG"));
    cell->Bitmap = std::move(bitmap);
  }
}

void RecordsWritten(TCalcora& grid) { TCalcoraPrivate::Of(grid).InvalidateRecalc(); }

// A store of new records for the grid's counts (a change of the counts leaves the
// store as it was built); MakeNewSheet has taken every control and bitmap out before.
void FreshRecords(TCalcora& grid) {
  TCalcoraPrivate& d = TCalcoraPrivate::Of(grid);
  grid.HandleNeeded();
  // The store starts over at the grid's counts, and its cells take the settings of
  // now, as at a new grid's first window creation.
  d.CellList.clear();
  d.CellList.Resize(grid.ColCount(), grid.RowCount());
  d.InvalidateRecalc();
  d.FCellsPending = true;
  d.BuildCells();
}

// The image's settings, counts and sizes put into the grid, with a fresh store.
void PutFrame(TCalcora& grid, const TSheetImage& image) {
  grid.MakeNewSheet();
  const TSettingsImage& s = image.Settings;
  grid.SetDefaultNaming(s.DefaultNaming);
  grid.SetObjectAlignment(s.ObjectAlignment);
  grid.SetShowoptions(s.Showoptions);
  grid.SetShowZeros(s.ShowZeros);
  grid.SetCalcOrder(s.CalcOrder);
  grid.SetCalcOnChange(s.CalcOnChange);
  grid.SetDefaultCellformat(s.DefaultCellformat);
  grid.SetDefaultCellType(s.DefaultCellType);
  grid.SetDecimals(s.Decimals);
  grid.SetStretchBitmap(s.StretchBitmap);
  grid.SetDefaultCellAlignment(s.DefaultCellAlignment);
  grid.SetFixedColor(s.FixedColor);
  grid.SetGridLineWidth(s.GridLineWidth);
  grid.SetOptions(s.Options);

  // The fixed counts are clamped below the counts: set after growing, before shrinking.
  grid.SetFixedCols(std::min(grid.FixedCols(), image.FixedCols));
  grid.SetFixedRows(std::min(grid.FixedRows(), image.FixedRows));
  grid.SetColCount(image.ColCount);
  grid.SetRowCount(image.RowCount);
  grid.SetFixedCols(image.FixedCols);
  grid.SetFixedRows(image.FixedRows);
  grid.SetDefaultColWidth(image.DefaultColWidth);
  grid.SetDefaultRowHeight(image.DefaultRowHeight);
  FreshRecords(grid);
}

void PutSizes(TCalcora& grid, const TSheetImage& image) {
  for (Longint c = 0; c < image.ColCount; ++c)
    if (grid.ColWidths(c) != image.ColWidths[static_cast<std::size_t>(c)])
      grid.SetColWidths(c, image.ColWidths[static_cast<std::size_t>(c)]);
  for (Longint r = 0; r < image.RowCount; ++r)
    if (grid.RowHeights(r) != image.RowHeights[static_cast<std::size_t>(r)])
      grid.SetRowHeights(r, image.RowHeights[static_cast<std::size_t>(r)]);
  RecordsWritten(grid);
  grid.Invalidate();
}

// The image put into the grid; may raise (a control name the owner has already).
void PutImage(TCalcora& grid, const TSheetImage& image) {
  PutFrame(grid, image);
  const Longint cols = image.ColCount;
  for (Longint r = 0; r < image.RowCount; ++r)
    for (Longint c = 0; c < cols; ++c) {
      const auto index = static_cast<std::size_t>(std::int64_t{r} * cols + c);
      if (index < image.Records.size()) WriteRecord(grid, c, r, image.Records[index]);
      const std::string& text = index < image.Texts.size() ? image.Texts[index] : std::string();
      if (grid.Cells(c, r) != text) grid.SetCells(c, r, text);
    }
  PutSizes(grid, image);
}

// A file's sheet put into the grid: only its listed cells are written where the cells
// it leaves out read as their default records unmade (the usual case), else all are.
void PutFile(TCalcora& grid, const TSheetFile& file) {
  const TSheetImage& image = file.Sheet;
  PutFrame(grid, image);
  const Longint cols = image.ColCount, rows = image.RowCount;
  const bool anyFixed = image.FixedCols > 0 || image.FixedRows > 0;
  const bool anyNormal = image.FixedCols < cols && image.FixedRows < rows;
  const bool leaveOut = (!anyFixed || UnmadeIs(grid, 0, 0, file.Fixed)) &&
                        (!anyNormal || UnmadeIs(grid, cols - 1, rows - 1, file.Normal));
  const auto place = [&](std::size_t index) {
    return std::pair{static_cast<Longint>(index % static_cast<std::size_t>(cols)),
                     static_cast<Longint>(index / static_cast<std::size_t>(cols))};
  };
  const auto base = [&](std::size_t index) -> const TRecordImage& {
    const auto [c, r] = place(index);
    return r < image.FixedRows || c < image.FixedCols ? file.Fixed : file.Normal;
  };
  const auto put = [&](std::size_t index, const TRecordImage& record, const std::string& text) {
    const auto [c, r] = place(index);
    WriteRecord(grid, c, r, record);
    if (grid.Cells(c, r) != text) grid.SetCells(c, r, text);
  };
  // Texts go in without an accessibility notice each: the table hears of the new sheet
  // once, at the end.
  const TCalcoraPrivate::TBulkTexts bulk(TCalcoraPrivate::Of(grid));
  std::size_t next = 0;  // the listed cells come row by row, as the file has them
  ReadCalcoraCells(file, [&](const TListedCell& cell) {
    for (; !leaveOut && next < cell.Index; ++next) put(next, base(next), base(next).CellValue);
    next = std::max(next, cell.Index + 1);
    if (cell.Rich) {
      put(cell.Index, *cell.Rich, cell.Text ? *cell.Text : cell.Rich->CellValue);
      return;
    }
    const auto [c, r] = place(cell.Index);
    // The record made now is the default one where leaveOut holds.
    if (!leaveOut) WriteRecord(grid, c, r, base(cell.Index));
    // A grid in design mode holds no records, and takes the texts only.
    if (TCell* record = grid.Cell(c, r)) {
      if (cell.Formula) record->Formula = *cell.Formula;
      if (cell.CellValue) record->CellValue = *cell.CellValue;
      if (cell.CellType) record->CellType = *cell.CellType;
    }
    const std::string& text = cell.Text        ? *cell.Text
                              : cell.CellValue ? *cell.CellValue
                                               : base(cell.Index).CellValue;
    if (grid.Cells(c, r) != text) grid.SetCells(c, r, text);
  });
  for (const std::size_t all = static_cast<std::size_t>(cols) * rows; !leaveOut && next < all; ++next)
    put(next, base(next), base(next).CellValue);
  PutSizes(grid, image);
}

// What the grid would refuse, found before it changes; `names`: of the controls the
// sheet puts in.
void Check(const TSheetImage& image, const QString& name, std::vector<std::string> names) {
  if (image.ColCount <= 0 || image.RowCount <= 0)
    throw ReadError(name, "the sheet has no cells");
  if (std::int64_t{image.ColCount} * image.RowCount > TCalcora::MaxCellCount())
    throw ReadError(name, "a sheet of " + std::to_string(image.ColCount) + " columns by " +
                              std::to_string(image.RowCount) +
                              " rows is larger than the grid can hold");
  if (image.ColWidths.size() != static_cast<std::size_t>(image.ColCount) ||
      image.RowHeights.size() != static_cast<std::size_t>(image.RowCount))
    throw ReadError(name, "the column widths or row heights do not match the counts");
  for (const std::string& control : names)
    if (!TComponent::IsValidIdent(control))
      throw ReadError(name, "'" + control + "' is not a valid control name");
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return UpperCase(a) < UpperCase(b);
  });
  const auto same = std::adjacent_find(names.begin(), names.end(),
                                       [](const std::string& a, const std::string& b) {
                                         return UpperCase(a) == UpperCase(b);
                                       });
  if (same != names.end()) throw ReadError(name, "two controls are named " + *same);
}

// Runs `change` on the grid; when it fails, puts back what the grid held (`before`, its
// Capture) and raises the failure as a file error.
template <typename Change>
void Transaction(TCalcora& grid, const QString& name, Change change, const TSheetImage& before) {
  try {
    change();
  } catch (const std::exception& failure) {
    try {
      PutImage(grid, before);
    } catch (...) {
      // Putting back the grid's own state fails only where the first failure did.
    }
    if (dynamic_cast<const EFileError*>(&failure)) throw;
    throw ReadError(name, failure.what());
  }
}

template <typename Change>
void Transaction(TCalcora& grid, const QString& name, Change change) {
  Transaction(grid, name, change, Capture(grid));
}

QByteArray ReadAll(QIODevice& device, const QString& name) {
  if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
    throw ReadError(name, device.errorString().toStdString());
  const auto tooLarge = [&] {
    return ReadError(name, "the file is larger than " + std::to_string(MaxUnpackedBytes >> 20) + " MiB");
  };
  if (!device.isSequential() && device.size() - device.pos() > MaxUnpackedBytes) throw tooLarge();
  // In pieces: a read of the bound at once would reserve all of it.
  QByteArray bytes;
  if (!device.isSequential()) bytes.reserve(device.size() - device.pos());
  for (;;) {
    const QByteArray piece = device.read(qint64{1} << 20);
    if (piece.isEmpty() && !device.waitForReadyRead(-1)) break;
    bytes += piece;
    if (bytes.size() > MaxUnpackedBytes) throw tooLarge();
    if (!device.isSequential() && device.atEnd()) break;
  }
  return bytes;
}

TFileFormat Resolve(TFileFormat format, const QString& name, bool reading) {
  if (format != TFileFormat::FromExtension) return format;
  format = FileFormatOf(name);
  if (format == TFileFormat::FromExtension) {
    const std::string what = "the file name's extension names no sheet format "
                             "(.calcora, .csv, .tsv, .xlsx, .ods)";
    throw reading ? ReadError(name, what) : WriteError(name, what);
  }
  return format;
}

char Separator(TFileFormat format) { return format == TFileFormat::Tsv ? '\t' : ','; }

TTextTable ScrollableTexts(const TCalcora& grid, TTextContent content) {
  // Trailing empty rows and columns are left out.
  TTextTable table;
  for (Longint r = grid.FixedRows(); r < grid.RowCount(); ++r)
    for (Longint c = grid.FixedCols(); c < grid.ColCount(); ++c) {
      std::string text = grid.Cells(c, r);
      if (content == TTextContent::Entries)
        if (const TCell* cell = grid.Cell(c, r); cell && !cell->Formula.empty()) text = cell->Formula;
      if (text.empty()) continue;
      const auto row = static_cast<std::size_t>(r - grid.FixedRows());
      const auto col = static_cast<std::size_t>(c - grid.FixedCols());
      if (table.size() <= row) table.resize(row + 1);
      if (table[row].size() <= col) table[row].resize(col + 1);
      table[row][col] = std::move(text);
    }
  return table;
}

// Runs `clear` (which empties every text) and puts the header cells' texts back.
template <typename Clear>
void KeepingHeaders(TCalcora& grid, Clear clear) {
  std::vector<std::string> headers;
  const Longint cols = grid.ColCount(), rows = grid.RowCount();
  const auto header = [&](Longint c, Longint r) { return r < grid.FixedRows() || c < grid.FixedCols(); };
  for (Longint r = 0; r < rows; ++r)
    for (Longint c = 0; c < cols; ++c)
      if (header(c, r)) headers.push_back(grid.Cells(c, r));
  clear();
  std::size_t h = 0;
  for (Longint r = 0; r < rows; ++r)
    for (Longint c = 0; c < cols; ++c)
      if (header(c, r)) grid.SetCells(c, r, headers[h++]);
}

void PutTable(TCalcora& grid, const TTextTable& table, const QString& name, TFileReport& report) {
  std::size_t width = 0;
  for (const auto& row : table) width = std::max(width, row.size());
  const std::int64_t cols = std::max<std::int64_t>(grid.ColCount(), grid.FixedCols() + std::int64_t(width));
  const std::int64_t rows =
      std::max<std::int64_t>(grid.RowCount(), grid.FixedRows() + std::int64_t(table.size()));
  if (cols > std::numeric_limits<Longint>::max() || rows > std::numeric_limits<Longint>::max() ||
      cols * rows > TCalcora::MaxCellCount())
    throw ReadError(name, "a sheet of " + std::to_string(cols) + " columns by " +
                              std::to_string(rows) + " rows is larger than the grid can hold");
  KeepingHeaders(grid, [&] { grid.MakeNewSheet(); });
  const TCalcoraPrivate::TBulkTexts bulk(TCalcoraPrivate::Of(grid));
  // Grown a line at a time, so that the records there stay and the new ones are made.
  grid.HandleNeeded();
  while (grid.ColCount() < cols) grid.AddCol();
  while (grid.RowCount() < rows) grid.AddRow();
  for (std::size_t j = 0; j < table.size(); ++j)
    for (std::size_t i = 0; i < table[j].size(); ++i) {
      const std::string& field = table[j][i];
      if (field.empty()) continue;
      const Longint c = grid.FixedCols() + static_cast<Longint>(i);
      const Longint r = grid.FixedRows() + static_cast<Longint>(j);
      std::string text = CutText(field);
      if (text.size() != field.size()) {
        if (report.TextsCut++ < 3)
          report.Notes += (report.Notes.empty() ? "" : ", ") + std::string("line ") +
                          std::to_string(j + 1) + " field " + std::to_string(i + 1);
      }
      grid.SetCellText(c, r, text);
    }
  if (report.TextsCut > 0)
    report.Notes = std::to_string(report.TextsCut) +
                   " text(s) longer than 255 characters were cut (" + report.Notes + ")";
}

}  // namespace

void PutEntries(TCalcora& grid, const TSheetImage& before, Longint cols, Longint rows, const QString& name,
                const std::function<void()>& fill) {
  Transaction(grid, name, [&] {
    KeepingHeaders(grid, [&] {
      grid.MakeNewSheet();
      grid.SetColCount(cols);
      grid.SetRowCount(rows);
      grid.SetDefaultColWidth(grid.DefaultColWidth());
      grid.SetDefaultRowHeight(grid.DefaultRowHeight());
      FreshRecords(grid);
    });
    {
      // The accessibility tree hears of the new sheet once, not of each entry.
      const TCalcoraPrivate::TBulkTexts bulk(TCalcoraPrivate::Of(grid));
      fill();
    }
    RecordsWritten(grid);
  }, before);
}

namespace {

// The sheet but its texts and records.
TSheetImage CaptureFrame(const TCalcora& grid) {
  TSheetImage image;
  image.ColCount = grid.ColCount();
  image.RowCount = grid.RowCount();
  image.FixedCols = grid.FixedCols();
  image.FixedRows = grid.FixedRows();
  image.DefaultColWidth = grid.DefaultColWidth();
  image.DefaultRowHeight = grid.DefaultRowHeight();
  for (Longint c = 0; c < image.ColCount; ++c) image.ColWidths.push_back(grid.ColWidths(c));
  for (Longint r = 0; r < image.RowCount; ++r) image.RowHeights.push_back(grid.RowHeights(r));
  image.Settings = TSettingsImage{
      .DefaultNaming = grid.DefaultNaming(),
      .ObjectAlignment = grid.ObjectAlignment(),
      .Showoptions = grid.Showoptions(),
      .ShowZeros = grid.ShowZeros(),
      .CalcOrder = grid.CalcOrder(),
      .CalcOnChange = grid.CalcOnChange(),
      .DefaultCellformat = grid.DefaultCellformat(),
      .DefaultCellType = grid.DefaultCellType(),
      .Decimals = grid.Decimals(),
      .StretchBitmap = grid.StretchBitmap(),
      .DefaultCellAlignment = grid.DefaultCellAlignment(),
      .FixedColor = grid.FixedColor(),
      .GridLineWidth = grid.GridLineWidth(),
      .Options = grid.Options(),
  };
  return image;
}

}  // namespace

TSheetImage Capture(const TCalcora& grid) {
  TSheetImage image = CaptureFrame(grid);
  const std::size_t cells = static_cast<std::size_t>(image.ColCount) * image.RowCount;
  image.Texts.reserve(cells);
  image.Records.reserve(cells);
  // One scratch record for the cells never touched, each image filled in place.
  const TCalcoraPrivate& d = TCalcoraPrivate::Of(grid);
  TCell scratch;
  for (Longint r = 0; r < image.RowCount; ++r)
    for (Longint c = 0; c < image.ColCount; ++c) {
      image.Texts.push_back(grid.Cells(c, r));
      const TCell* read = d.ReadRecord(c, r, scratch);
      ImageOf(read ? *read : scratch, image.Records.emplace_back());
    }
  return image;
}

void Apply(TCalcora& grid, const TSheetFile& file, const QString& name) {
  std::vector<std::string> names = file.ControlNames;
  bool controls = file.HasControls;
  for (const TRecordImage* record : {&file.Normal, &file.Fixed})
    for (const TControlImage& control : record->Controls) {
      controls = true;
      if (!control.Name.empty()) names.push_back(control.Name);
    }
  Check(file.Sheet, name, std::move(names));
  // Past the checks only a control's name, taken on the form already, can fail the
  // load: without controls the grid's own copy for putting it back is not needed.
  if (controls) Transaction(grid, name, [&] { PutFile(grid, file); });
  else PutFile(grid, file);
}

}  // namespace sheet_file

using namespace sheet_file;

TFileReport TCalcora::SaveToFile(QIODevice& Device, TFileFormat Format, const TFileOptions& Options,
                                 const QString& Name) {
  Format = Resolve(Format, Name, false);
  QByteArray bytes;
  TFileReport report;
  switch (Format) {
    case TFileFormat::CalcoraSheet:
      bytes = WriteCalcoraSheet(CaptureFrame(*this), [this](Longint c, Longint r, TRecordImage& record,
                                                            std::string& text) {
        RecordInto(*this, c, r, record);
        text = Cells(c, r);
      });
      break;
    case TFileFormat::Csv:
    case TFileFormat::Tsv:
      bytes = WriteDelimited(ScrollableTexts(*this, Options.TextContent), Separator(Format));
      break;
    case TFileFormat::Xlsx:
      bytes = WriteXlsx(*this, Name, report);
      break;
    case TFileFormat::Ods:
      throw WriteError(Name, "ODS files are read only; save as XLSX or as a Calcora sheet");
    case TFileFormat::FromExtension:
      break;
  }
  if (!Device.isOpen() && !Device.open(QIODevice::WriteOnly))
    throw WriteError(Name, Device.errorString().toStdString());
  if (Device.write(bytes) != bytes.size()) throw WriteError(Name, Device.errorString().toStdString());
  return report;
}

TFileReport TCalcora::SaveToFile(const QString& Path, TFileFormat Format, const TFileOptions& Options) {
  Format = Resolve(Format, Path, false);
  QSaveFile file(Path);
  if (!file.open(QIODevice::WriteOnly)) throw WriteError(Path, file.errorString().toStdString());
  TFileReport report = SaveToFile(file, Format, Options, Path);
  if (!file.commit()) throw WriteError(Path, file.errorString().toStdString());
  return report;
}

TFileReport TCalcora::LoadFromFile(QIODevice& Device, TFileFormat Format, const QString& Name) {
  Format = Resolve(Format, Name, true);
  const QByteArray bytes = ReadAll(Device, Name);
  TFileReport report;
  // A scroll handler runs once the sheet is whole.
  const TEventHold hold(*this);
  // A load is no step: the history before it is forgotten.
  d->FUndo->Pause();
  const auto resume = qScopeGuard([this] { d->FUndo->Resume(); });
  switch (Format) {
    case TFileFormat::CalcoraSheet:
      Apply(*this, ReadCalcoraSheet(bytes, Name, report), Name);
      break;
    case TFileFormat::Csv:
    case TFileFormat::Tsv: {
      const TTextTable table = ReadDelimited(bytes, Separator(Format), Name);
      Transaction(*this, Name, [&] { PutTable(*this, table, Name, report); });
      break;
    }
    case TFileFormat::Xlsx:
    case TFileFormat::Ods:
      LoadPacked(*this, bytes, Format, Name, report);
      break;
    case TFileFormat::FromExtension:
      break;
  }
  return report;
}

TFileReport TCalcora::LoadFromFile(const QString& Path, TFileFormat Format) {
  Format = Resolve(Format, Path, true);
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) throw ReadError(Path, file.errorString().toStdString());
  return LoadFromFile(file, Format, Path);
}

}  // namespace calcora
