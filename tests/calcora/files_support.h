// What a sheet holds, field by field, as comparable texts: two grids hold the same
// sheet when every field reads the same in every cell. Used by the file round trips.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/ui/controls.h"

namespace calcora::testing {

// Pairs a label for failure messages with a reader that turns one cell into text. ExpectSameSheet
// walks the list from SheetFields and compares only what the readers return, so two cells whose
// texts agree count as equal, and a further cell property is covered once an entry for it joins
// that list.
struct SheetField {
  const char* name;
  std::function<std::string(const TCalcora&, Longint, Longint)> read;  // one cell's value
};

// Only these four properties take part; a difference in anything else about the font goes
// unnoticed by the "font" field.
inline std::string FontText(const TFont& f) {
  return f.Name() + "/" + std::to_string(f.Height()) + "/" + std::to_string(f.Color()) + "/" +
         std::to_string(f.Style());
}

// Adapts a reader of a cell record to a reader of the grid. The null check comes first, so `read`
// may use its argument freely, and a record present on one side only shows up as "(no record)"
// against a real value. `read` is captured by value because the returned field outlives this call.
template <typename Read>
SheetField RecordField(const char* name, Read read) {
  return {name, [read](const TCalcora& g, Longint c, Longint r) -> std::string {
            const TCell* cell = g.Cell(c, r);
            return cell ? read(*cell) : std::string("(no record)");
          }};
}

// A missing control reads "-", while one with empty name and text reads "|", so the two cannot be
// confused.
inline std::string ControlText(const TControl* control) {
  if (!control) return "-";
  return control->Name() + "|" + control->Text();
}

// Built on the first call and then shared by reference. "text" asks the grid itself; the other
// entries go through RecordField and so need a cell record to say more than "(no record)".
inline const std::vector<SheetField>& SheetFields() {
  static const std::vector<SheetField> fields = {
      {"text", [](const TCalcora& g, Longint c, Longint r) { return g.Cells(c, r); }},
      RecordField("entry", [](const TCell& x) { return x.Formula; }),
      RecordField("value", [](const TCell& x) { return x.CellValue; }),
      RecordField("font", [](const TCell& x) { return FontText(x.Font); }),
      RecordField("brush", [](const TCell& x) {
        return std::to_string(x.Brush.Color) + "/" + std::to_string(x.Brush.Style);
      }),
      RecordField("outline", [](const TCell& x) {
        return std::to_string(x.BorderColor) + "/" + std::to_string(x.BorderWidth) + "/" +
               std::to_string(x.BorderSides.Bits()) + "/" + std::to_string(x.BorderStyle);
      }),
      RecordField("format", [](const TCell& x) {
        return std::to_string(x.Format) + ":" + std::to_string(x.Decimals);
      }),
      RecordField("type", [](const TCell& x) { return std::to_string(x.CellType); }),
      RecordField("modified", [](const TCell& x) { return std::string(x.Modified ? "yes" : "no"); }),
      RecordField("alignment", [](const TCell& x) { return std::to_string(x.Alignment); }),
      RecordField("locked", [](const TCell& x) { return std::string(x.Locked ? "yes" : "no"); }),
      RecordField("object alignment", [](const TCell& x) { return std::to_string(x.ObjectAlignment); }),
      RecordField("bitmap", [](const TCell& x) -> std::string {
        if (!x.Bitmap) return "-";
        // Bringing both sides to one pixel format keeps a mere change of storage format from
        // altering the hash. At four bytes a pixel the rows need no padding, so the bytes hashed
        // are pixels alone.
        const QImage image = x.Bitmap->Image().convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        // The size is part of the text because the hash sees only a run of bytes: 2x8 and 4x4
        // images of one solid colour are both the same 64 bytes.
        return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " " +
               QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
      }),
      RecordField("check box", [](const TCell& x) {
        return ControlText(x.CheckBox) + (x.CheckBox ? (x.CheckBox->Checked() ? "|on" : "|off") : "");
      }),
      RecordField("combo box", [](const TCell& x) {
        std::string s = ControlText(x.ComboBox);
        if (x.ComboBox) {
          s += "|style " + std::to_string(x.ComboBox->Style());
          // Items are joined in list order, so the same items in another order count as a
          // difference.
          for (int i = 0; i < x.ComboBox->ItemCount(); ++i) s += "|" + x.ComboBox->Item(i);
        }
        return s;
      }),
      RecordField("button", [](const TCell& x) { return ControlText(x.Button); }),
      RecordField("spin edit", [](const TCell& x) {
        return ControlText(x.SpinEdit) + (x.SpinEdit ? "|" + std::to_string(x.SpinEdit->Value()) : "");
      }),
  };
  return fields;
}

// The sheet's own values: counts, sizes, settings.
inline std::vector<std::string> SheetSettings(const TCalcora& g) {
  std::vector<std::string> s = {
      "counts " + std::to_string(g.ColCount()) + "x" + std::to_string(g.RowCount()),
      "fixed " + std::to_string(g.FixedCols()) + "x" + std::to_string(g.FixedRows()),
      "default sizes " + std::to_string(g.DefaultColWidth()) + "x" + std::to_string(g.DefaultRowHeight()),
      "settings " + std::to_string(g.DefaultNaming()) + std::to_string(g.ObjectAlignment()) +
          std::to_string(g.Showoptions()) + std::to_string(g.ShowZeros()) +
          std::to_string(g.CalcOrder()) + std::to_string(g.CalcOnChange()) +
          std::to_string(g.DefaultCellformat()) + std::to_string(g.DefaultCellType()) + " " +
          std::to_string(g.Decimals()) + std::to_string(g.StretchBitmap()) +
          std::to_string(g.DefaultCellAlignment()) + " " + std::to_string(g.FixedColor()) + " " +
          std::to_string(g.GridLineWidth()) + " " + std::to_string(g.Options()),
  };
  // One line per column, with its index, so a failed comparison names the column. Grids of
  // different sizes give lists of different lengths, which compare unequal without either grid
  // being asked for a column it lacks.
  for (Longint c = 0; c < g.ColCount(); ++c)
    s.push_back("width " + std::to_string(c) + " " + std::to_string(g.ColWidths(c)));
  for (Longint r = 0; r < g.RowCount(); ++r)
    s.push_back("height " + std::to_string(r) + " " + std::to_string(g.RowHeights(r)));
  return s;
}

// Every field of every cell of `a` and `b` compared, each field failing on its own.
inline void ExpectSameSheet(const TCalcora& a, const TCalcora& b) {
  EXPECT_EQ(SheetSettings(a), SheetSettings(b));
  // The differing counts have already failed above. The loops below take their bounds from `a` and
  // would ask `b` for cells it does not have.
  if (a.ColCount() != b.ColCount() || a.RowCount() != b.RowCount()) return;
  for (const SheetField& field : SheetFields()) {
    int differences = 0;
    for (Longint r = 0; r < a.RowCount(); ++r)
      for (Longint c = 0; c < a.ColCount(); ++c) {
        const std::string x = field.read(a, c, r), y = field.read(b, c, r);
        // The counter moves only on a mismatch, since && stops at equal texts. It starts again for
        // each field: ten cells with a wrong font give three messages, and a wrong brush still
        // gets its own three.
        if (x != y && ++differences <= 3)
          ADD_FAILURE() << field.name << " of (" << c << ", " << r << "): " << x << " became " << y;
      }
  }
}

// The sheet as a Calcora sheet's bytes: equal bytes, equal sheets.
inline QByteArray SheetBytes(TCalcora& g) {
  // The buffer keeps its own byte array, and the returned QByteArray holds the bytes after the
  // buffer is gone.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  g.SaveToFile(buffer, TFileFormat::CalcoraSheet);
  return buffer.data();
}

}  // namespace calcora::testing
