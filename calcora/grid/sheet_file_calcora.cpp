// The Calcora sheet format: the whole grid as one JSON document (docs/calcora-sheet.md).
// A cell is listed only where it differs from the file's default records, and then
// with the fields that differ only; one table of fields does both directions.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QImage>
#include <QMetaEnum>

#include <cstdio>
#include <functional>
#include <string_view>

#include "calcora/grid/sheet_file_p.h"
#include "calcora/runtime/text.h"

namespace calcora::sheet_file {

namespace {

constexpr int MajorVersion = 1;
constexpr int MinorVersion = 0;
constexpr std::string_view FormatName = "calcora-sheet";

// A malformed part of the document; `where` says which one.
struct TBadField {
  std::string what;
};

QJsonValue Text(const std::string& s) { return QString::fromStdString(s); }

template <typename E>
QJsonValue EnumName(E value) {
  return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

template <typename E>
E ReadEnum(const QJsonValue& v, const char* key) {
  bool ok = false;
  const int n = QMetaEnum::fromType<E>().keyToValue(v.toString().toLatin1().constData(), &ok);
  if (!v.isString() || !ok) throw TBadField{std::string("'") + key + "' is no " +
                                            QMetaEnum::fromType<E>().name() + " name"};
  return static_cast<E>(n);
}

std::int64_t ReadInt(const QJsonValue& v, const char* key, std::int64_t lo, std::int64_t hi) {
  const double d = v.toDouble(-1e300);
  if (!v.isDouble() || d != static_cast<double>(static_cast<std::int64_t>(d)) || d < double(lo) ||
      d > double(hi))
    throw TBadField{std::string("'") + key + "' is not a whole number from " + std::to_string(lo) +
                    " to " + std::to_string(hi)};
  return static_cast<std::int64_t>(d);
}

bool ReadBool(const QJsonValue& v, const char* key) {
  if (!v.isBool()) throw TBadField{std::string("'") + key + "' is not true or false"};
  return v.toBool();
}

// Texts of a record are cut at 255 characters; the cuts are counted.
struct TReadState {
  TFileReport& report;
  std::string where;  // the cell being read, for the notes
};

std::string ReadText(const QJsonValue& v, const char* key, TReadState* state) {
  if (!v.isString()) throw TBadField{std::string("'") + key + "' is not a text"};
  std::string text = v.toString().toStdString();
  if (state != nullptr && CutLength(text) != text.size()) {
    CutTextInPlace(text);
    if (state->report.TextsCut++ < 3)
      state->report.Notes += (state->report.Notes.empty() ? "" : ", ") + state->where;
  }
  return text;
}

// A text as a JSON string.
void AppendJsonText(QByteArray& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += '"';
}

// A value as JSON: texts and whole numbers directly, the rest as Qt writes them.
void AppendJson(QByteArray& out, const QJsonValue& v) {
  if (v.isString()) {
    AppendJsonText(out, v.toString().toStdString());
  } else if (v.isBool()) {
    out += v.toBool() ? "true" : "false";
  } else if (v.isDouble()) {
    out += QByteArray::number(static_cast<qint64>(v.toDouble()));
  } else if (v.isArray()) {
    out += QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
  } else {
    out += QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
  }
}

QJsonObject FontObject(const TFont& f) {
  return {{"name", Text(f.Name())}, {"height", f.Height()}, {"color", double(f.Color())},
          {"style", f.Style()}};
}

TFont ReadFont(const QJsonValue& v) {
  if (!v.isObject()) throw TBadField{"'font' is not an object"};
  const QJsonObject o = v.toObject();
  TFont f;
  f.SetName(ReadText(o["name"], "font name", nullptr));
  f.SetHeight(static_cast<int>(ReadInt(o["height"], "font height", -32768, 32767)));
  f.SetColor(static_cast<TColor>(ReadInt(o["color"], "font color", 0, 0xFFFFFFFF)));
  f.SetStyle(static_cast<TFontStyles>(ReadInt(o["style"], "font style", 0, 15)));
  return f;
}

QJsonObject BrushObject(const TBrush& b) { return {{"color", double(b.Color)}, {"style", b.Style}}; }

TBrush ReadBrush(const QJsonValue& v) {
  if (!v.isObject()) throw TBadField{"'brush' is not an object"};
  const QJsonObject o = v.toObject();
  TBrush b;
  b.Color = static_cast<TColor>(ReadInt(o["color"], "brush color", 0, 0xFFFFFFFF));
  b.Style = static_cast<TBrushStyle>(ReadInt(o["style"], "brush style", 0, bsDiagCross));
  return b;
}

const char* KindName(TCellControlKind k) {
  switch (k) {
    case TCellControlKind::CheckBox: return "CheckBox";
    case TCellControlKind::ComboBox: return "ComboBox";
    case TCellControlKind::Button: return "Button";
    case TCellControlKind::SpinEdit: return "SpinEdit";
  }
  return "";
}

QJsonArray ControlsArray(const std::vector<TControlImage>& controls) {
  QJsonArray list;
  for (const TControlImage& c : controls) {
    QJsonObject o{{"kind", KindName(c.Kind)}, {"name", Text(c.Name)}, {"text", Text(c.Text)}};
    switch (c.Kind) {
      case TCellControlKind::CheckBox: o["checked"] = c.Checked; break;
      case TCellControlKind::ComboBox: {
        o["style"] = EnumName(c.Style);
        QJsonArray items;
        for (const std::string& item : c.Items) items.append(Text(item));
        o["items"] = items;
        break;
      }
      case TCellControlKind::SpinEdit: o["value"] = c.Value; break;
      case TCellControlKind::Button: break;
    }
    list.append(o);
  }
  return list;
}

std::vector<TControlImage> ReadControls(const QJsonValue& v, TReadState* state) {
  if (!v.isArray()) throw TBadField{"'controls' is not a list"};
  std::vector<TControlImage> controls;
  bool seen[4] = {};
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isObject()) throw TBadField{"a control is not an object"};
    const QJsonObject o = item.toObject();
    TControlImage c;
    const QString kind = o["kind"].toString();
    if (kind == u"CheckBox") c.Kind = TCellControlKind::CheckBox;
    else if (kind == u"ComboBox") c.Kind = TCellControlKind::ComboBox;
    else if (kind == u"Button") c.Kind = TCellControlKind::Button;
    else if (kind == u"SpinEdit") c.Kind = TCellControlKind::SpinEdit;
    else throw TBadField{"a control's 'kind' is not CheckBox, ComboBox, Button or SpinEdit"};
    if (std::exchange(seen[static_cast<int>(c.Kind)], true))
      throw TBadField{std::string("two controls of kind ") + KindName(c.Kind)};
    c.Name = ReadText(o["name"], "name", nullptr);
    c.Text = ReadText(o["text"], "text", state);
    switch (c.Kind) {
      case TCellControlKind::CheckBox: c.Checked = ReadBool(o["checked"], "checked"); break;
      case TCellControlKind::ComboBox:
        c.Style = ReadEnum<TComboBoxStyle>(o["style"], "style");
        if (!o["items"].isArray()) throw TBadField{"'items' is not a list"};
        for (const QJsonValue& i : o["items"].toArray()) c.Items.push_back(ReadText(i, "items", state));
        break;
      case TCellControlKind::SpinEdit:
        c.Value = static_cast<Longint>(ReadInt(o["value"], "value", -32768, 32767));
        break;
      case TCellControlKind::Button: break;
    }
    controls.push_back(std::move(c));
  }
  return controls;
}

// One field of a record: its key, its JSON form, and how it is read back.
struct TField {
  const char* key;
  std::function<QJsonValue(const TRecordImage&)> write;
  std::function<bool(const TRecordImage&, const TRecordImage&)> same;
  std::function<void(const QJsonValue&, TRecordImage&, TReadState*)> read;
};

template <auto Member>
bool Same(const TRecordImage& a, const TRecordImage& b) { return a.*Member == b.*Member; }

const std::vector<TField>& Fields() {
  static const std::vector<TField> fields = {
      {"entry", [](auto& r) { return Text(r.Formula); }, Same<&TRecordImage::Formula>,
       [](auto& v, auto& r, auto* s) { r.Formula = ReadText(v, "entry", s); }},
      {"value", [](auto& r) { return Text(r.CellValue); }, Same<&TRecordImage::CellValue>,
       [](auto& v, auto& r, auto* s) { r.CellValue = ReadText(v, "value", s); }},
      {"font", [](auto& r) { return FontObject(r.Font); }, Same<&TRecordImage::Font>,
       [](auto& v, auto& r, auto*) { r.Font = ReadFont(v); }},
      {"brush", [](auto& r) { return BrushObject(r.Brush); }, Same<&TRecordImage::Brush>,
       [](auto& v, auto& r, auto*) { r.Brush = ReadBrush(v); }},
      {"borderColor", [](auto& r) { return double(r.BorderColor); }, Same<&TRecordImage::BorderColor>,
       [](auto& v, auto& r, auto*) { r.BorderColor = TColor(ReadInt(v, "borderColor", 0, 0xFFFFFFFF)); }},
      {"borderWidth", [](auto& r) { return r.BorderWidth; }, Same<&TRecordImage::BorderWidth>,
       [](auto& v, auto& r, auto*) { r.BorderWidth = std::int16_t(ReadInt(v, "borderWidth", -32768, 32767)); }},
      {"borderSides", [](auto& r) { return r.BorderSides.Bits(); }, Same<&TRecordImage::BorderSides>,
       [](auto& v, auto& r, auto*) {
         const auto bits = ReadInt(v, "borderSides", 0, 63);
         r.BorderSides = {};
         for (int side = bdAll; side <= bdNone; ++side)
           if (bits & (1 << side)) r.BorderSides.Include(static_cast<TBorderSide>(side));
       }},
      {"borderStyle", [](auto& r) { return r.BorderStyle; }, Same<&TRecordImage::BorderStyle>,
       [](auto& v, auto& r, auto*) { r.BorderStyle = TPenStyle(ReadInt(v, "borderStyle", 0, psInsideFrame)); }},
      {"decimals", [](auto& r) { return r.Decimals; }, Same<&TRecordImage::Decimals>,
       [](auto& v, auto& r, auto*) { r.Decimals = std::int16_t(ReadInt(v, "decimals", -32768, 32767)); }},
      {"type", [](auto& r) { return EnumName(r.CellType); }, Same<&TRecordImage::CellType>,
       [](auto& v, auto& r, auto*) { r.CellType = ReadEnum<Tctype>(v, "type"); }},
      {"modified", [](auto& r) { return r.Modified; }, Same<&TRecordImage::Modified>,
       [](auto& v, auto& r, auto*) { r.Modified = ReadBool(v, "modified"); }},
      {"alignment", [](auto& r) { return EnumName(r.Alignment); }, Same<&TRecordImage::Alignment>,
       [](auto& v, auto& r, auto*) { r.Alignment = ReadEnum<TAlignment>(v, "alignment"); }},
      {"locked", [](auto& r) { return r.Locked; }, Same<&TRecordImage::Locked>,
       [](auto& v, auto& r, auto*) { r.Locked = ReadBool(v, "locked"); }},
      {"format", [](auto& r) { return EnumName(r.Format); }, Same<&TRecordImage::Format>,
       [](auto& v, auto& r, auto*) { r.Format = ReadEnum<TFloatFormat>(v, "format"); }},
      {"objectAlignment", [](auto& r) { return EnumName(r.ObjectAlignment); },
       Same<&TRecordImage::ObjectAlignment>,
       [](auto& v, auto& r, auto*) { r.ObjectAlignment = ReadEnum<Talignoptions>(v, "objectAlignment"); }},
      {"bitmap", [](auto& r) { return QString::fromLatin1(r.BitmapPng.toBase64()); },
       Same<&TRecordImage::BitmapPng>,
       [](auto& v, auto& r, auto*) {
         if (!v.isString()) throw TBadField{"'bitmap' is not a text"};
         if (v.toString().isEmpty()) {
           r.BitmapPng.clear();
           return;
         }
         auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
         if (!decoded || QImage::fromData(*decoded, "PNG").isNull())
           throw TBadField{"'bitmap' is not a PNG image in base64"};
         r.BitmapPng = std::move(*decoded);
       }},
      {"controls", [](auto& r) { return ControlsArray(r.Controls); }, Same<&TRecordImage::Controls>,
       [](auto& v, auto& r, auto* s) { r.Controls = ReadControls(v, s); }},
  };
  return fields;
}

QJsonObject FullRecord(const TRecordImage& r) {
  QJsonObject o;
  for (const TField& f : Fields()) o[f.key] = f.write(r);
  return o;
}

// Every field of `o` read over `r` (those absent stay); unknown keys are refused.
void ReadRecord(const QJsonObject& o, TRecordImage& r, TReadState* state) {
  for (auto it = o.begin(); it != o.end(); ++it) {
    const QString key = it.key();
    if (key == u"c" || key == u"r" || key == u"text") continue;
    const auto& fields = Fields();
    const auto f = std::find_if(fields.begin(), fields.end(),
                                [&](const TField& x) { return key == QLatin1String(x.key); });
    if (f == fields.end()) throw TBadField{"unknown field '" + key.toStdString() + "'"};
    f->read(it.value(), r, state);
  }
}

TRecordImage ReadDefault(const QJsonValue& v, const char* key) {
  if (!v.isObject()) throw TBadField{std::string("'defaults' has no '") + key + "' record"};
  TRecordImage r;
  ReadRecord(v.toObject(), r, nullptr);
  for (const TField& f : Fields())
    if (!v.toObject().contains(QLatin1String(f.key)))
      throw TBadField{std::string("the default record '") + key + "' lacks '" + f.key + "'"};
  return r;
}

template <typename E>
QJsonValue Setting(E v) {
  if constexpr (std::is_same_v<E, bool>) return v;
  else return EnumName(v);
}

}  // namespace

QByteArray WriteCalcoraSheet(const TSheetImage& image) {
  QJsonObject root;
  root["format"] = QString::fromLatin1(FormatName.data(), FormatName.size());
  root["version"] = QString("%1.%2").arg(MajorVersion).arg(MinorVersion);
  root["colCount"] = image.ColCount;
  root["rowCount"] = image.RowCount;
  root["fixedCols"] = image.FixedCols;
  root["fixedRows"] = image.FixedRows;
  root["defaultColWidth"] = image.DefaultColWidth;
  root["defaultRowHeight"] = image.DefaultRowHeight;
  QJsonArray widths, heights;
  for (int w : image.ColWidths) widths.append(w);
  for (int h : image.RowHeights) heights.append(h);
  root["colWidths"] = widths;
  root["rowHeights"] = heights;
  const TSettingsImage& s = image.Settings;
  root["settings"] = QJsonObject{
      {"DefaultNaming", s.DefaultNaming},
      {"ObjectAlignment", EnumName(s.ObjectAlignment)},
      {"Showoptions", EnumName(s.Showoptions)},
      {"ShowZeros", s.ShowZeros},
      {"CalcOrder", EnumName(s.CalcOrder)},
      {"CalcOnChange", s.CalcOnChange},
      {"DefaultCellformat", EnumName(s.DefaultCellformat)},
      {"DefaultCellType", EnumName(s.DefaultCellType)},
      {"Decimals", s.Decimals},
      {"StretchBitmap", s.StretchBitmap},
      {"DefaultCellAlignment", EnumName(s.DefaultCellAlignment)},
      {"FixedColor", double(s.FixedColor)},
      {"GridLineWidth", s.GridLineWidth},
      {"Options", double(s.Options)},
  };

  // The defaults: the last cell's record (rarely touched) and the first header cell's.
  TRecordImage normal, fixed;
  if (!image.Records.empty()) {
    normal = image.Records.back();
    normal.Controls.clear();
    normal.BitmapPng.clear();
    fixed = image.Records.front();
    fixed.Controls.clear();
    fixed.BitmapPng.clear();
  }
  root["defaults"] = QJsonObject{{"cell", FullRecord(normal)}, {"fixedCell", FullRecord(fixed)}};

  // The cells, one a line, written as text directly: a sheet of a million cells would
  // otherwise build a million JSON objects first.
  QByteArray cells;
  for (Longint r = 0; r < image.RowCount; ++r)
    for (Longint c = 0; c < image.ColCount; ++c) {
      const auto index = static_cast<std::size_t>(std::int64_t{r} * image.ColCount + c);
      const bool isFixed = r < image.FixedRows || c < image.FixedCols;
      const qsizetype start = cells.size();
      cells += cells.isEmpty() ? "\n  {\"c\": " : ",\n  {\"c\": ";
      cells += QByteArray::number(c);
      cells += ", \"r\": ";
      cells += QByteArray::number(r);
      bool any = false;
      const auto key = [&](const char* name) {
        cells += ", \"";
        cells += name;
        cells += "\": ";
        any = true;
      };
      if (index < image.Records.size()) {
        const TRecordImage& record = image.Records[index];
        const TRecordImage& base = isFixed ? fixed : normal;
        for (const TField& f : Fields()) {
          if (f.same(record, base)) continue;
          key(f.key);
          AppendJson(cells, f.write(record));
        }
      }
      const std::string& text = image.Texts[index];
      const std::string& value =
          index < image.Records.size() ? image.Records[index].CellValue : std::string();
      if (text != value) {
        key("text");
        AppendJsonText(cells, text);
      }
      if (!any) {
        cells.truncate(start);
        continue;
      }
      cells += '}';
    }
  // The rest of the document as Qt writes it, the cells put in as its last member.
  root["cells"] = QJsonArray();
  QByteArray out = QJsonDocument(root).toJson(QJsonDocument::Indented);
  const qsizetype member = out.indexOf("\"cells\": [");
  const qsizetype open = member + 9, close = out.indexOf(']', open);
  out.replace(open, close - open + 1, "[" + cells + (cells.isEmpty() ? "]" : "\n    ]"));
  return out;
}

TSheetImage ReadCalcoraSheet(const QByteArray& bytes, const QString& name, TFileReport& report) {
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError) {
    const qsizetype offset = std::min<qsizetype>(parse.offset, bytes.size());
    const qsizetype line = std::count(bytes.begin(), bytes.begin() + offset, '\n') + 1;
    throw ReadError(name, "not a Calcora sheet (line " + std::to_string(line) + ": " +
                              parse.errorString().toStdString() + ")");
  }
  const QJsonObject root = doc.object();
  if (!doc.isObject() || root["format"].toString() != QLatin1String(FormatName.data(), FormatName.size()))
    throw ReadError(name, "not a Calcora sheet (its 'format' is not \"calcora-sheet\")");
  const QString version = root["version"].toString();
  bool okMajor = false;
  const int major = version.section('.', 0, 0).toInt(&okMajor);
  if (!okMajor) throw ReadError(name, "the sheet's 'version' is not a version number");
  if (major > MajorVersion)
    throw ReadError(name, "it is a Calcora sheet of version " + version.toStdString() +
                              ", newer than this program reads (version " +
                              std::to_string(MajorVersion) + ")");

  TSheetImage image;
  TReadState state{report, {}};
  try {
    image.ColCount = static_cast<Longint>(ReadInt(root["colCount"], "colCount", 1, 0x7FFFFFFF));
    image.RowCount = static_cast<Longint>(ReadInt(root["rowCount"], "rowCount", 1, 0x7FFFFFFF));
    if (std::int64_t{image.ColCount} * image.RowCount > TCalcora::MaxCellCount())
      throw TBadField{"a sheet of " + std::to_string(image.ColCount) + " columns by " +
                      std::to_string(image.RowCount) + " rows is larger than the grid can hold"};
    image.FixedCols = static_cast<int>(ReadInt(root["fixedCols"], "fixedCols", 0, image.ColCount - 1));
    image.FixedRows = static_cast<int>(ReadInt(root["fixedRows"], "fixedRows", 0, image.RowCount - 1));
    image.DefaultColWidth = static_cast<int>(ReadInt(root["defaultColWidth"], "defaultColWidth", 0, 32767));
    image.DefaultRowHeight = static_cast<int>(ReadInt(root["defaultRowHeight"], "defaultRowHeight", 0, 32767));
    const auto readSizes = [&](const char* key, Longint count, std::vector<int>& out) {
      const QJsonArray list = root[key].toArray();
      if (!root[key].isArray() || list.size() != count)
        throw TBadField{std::string("'") + key + "' does not hold " + std::to_string(count) + " sizes"};
      out.reserve(static_cast<std::size_t>(count));
      for (const QJsonValue& v : list) out.push_back(static_cast<int>(ReadInt(v, key, 0, 32767)));
    };
    readSizes("colWidths", image.ColCount, image.ColWidths);
    readSizes("rowHeights", image.RowCount, image.RowHeights);

    if (!root["settings"].isObject()) throw TBadField{"'settings' is not an object"};
    const QJsonObject s = root["settings"].toObject();
    TSettingsImage& set = image.Settings;
    set.DefaultNaming = ReadBool(s["DefaultNaming"], "DefaultNaming");
    set.ObjectAlignment = ReadEnum<Talignoptions>(s["ObjectAlignment"], "ObjectAlignment");
    set.Showoptions = ReadEnum<Tsoptions>(s["Showoptions"], "Showoptions");
    set.ShowZeros = ReadBool(s["ShowZeros"], "ShowZeros");
    set.CalcOrder = ReadEnum<Tcoptions>(s["CalcOrder"], "CalcOrder");
    set.CalcOnChange = ReadBool(s["CalcOnChange"], "CalcOnChange");
    set.DefaultCellformat = ReadEnum<TFloatFormat>(s["DefaultCellformat"], "DefaultCellformat");
    set.DefaultCellType = ReadEnum<Tctype>(s["DefaultCellType"], "DefaultCellType");
    set.Decimals = static_cast<std::int16_t>(ReadInt(s["Decimals"], "Decimals", -32768, 32767));
    set.StretchBitmap = ReadBool(s["StretchBitmap"], "StretchBitmap");
    set.DefaultCellAlignment = ReadEnum<TAlignment>(s["DefaultCellAlignment"], "DefaultCellAlignment");
    set.FixedColor = static_cast<TColor>(ReadInt(s["FixedColor"], "FixedColor", 0, 0xFFFFFFFF));
    set.GridLineWidth = static_cast<int>(ReadInt(s["GridLineWidth"], "GridLineWidth", 0, 32767));
    set.Options = static_cast<std::uint32_t>(ReadInt(s["Options"], "Options", 0, 0xFFFFFFFF));

    const QJsonObject defaults = root["defaults"].toObject();
    const TRecordImage normal = ReadDefault(defaults["cell"], "cell");
    const TRecordImage fixed = ReadDefault(defaults["fixedCell"], "fixedCell");

    const auto cellCount = static_cast<std::size_t>(image.ColCount) * image.RowCount;
    image.Records.reserve(cellCount);
    for (Longint r = 0; r < image.RowCount; ++r)
      for (Longint c = 0; c < image.ColCount; ++c)
        image.Records.push_back(r < image.FixedRows || c < image.FixedCols ? fixed : normal);
    std::vector<bool> listed(cellCount);
    std::vector<std::pair<std::size_t, std::string>> texts;

    if (!root["cells"].isArray()) throw TBadField{"'cells' is not a list"};
    for (const QJsonValue& v : root["cells"].toArray()) {
      if (!v.isObject()) throw TBadField{"a cell is not an object"};
      const QJsonObject o = v.toObject();
      const auto c = static_cast<Longint>(ReadInt(o["c"], "c", 0, image.ColCount - 1));
      const auto r = static_cast<Longint>(ReadInt(o["r"], "r", 0, image.RowCount - 1));
      state.where = "cell (" + std::to_string(c) + ", " + std::to_string(r) + ")";
      const auto index = static_cast<std::size_t>(std::int64_t{r} * image.ColCount + c);
      try {
        if (listed[index]) throw TBadField{"the cell is listed twice"};
        listed[index] = true;
        ReadRecord(o, image.Records[index], &state);
        if (o.contains("text")) texts.emplace_back(index, ReadText(o["text"], "text", &state));
      } catch (const TBadField& bad) {
        throw TBadField{state.where + ": " + bad.what};
      }
    }
    image.Texts.resize(cellCount);
    for (std::size_t i = 0; i < cellCount; ++i) image.Texts[i] = image.Records[i].CellValue;
    for (auto& [index, text] : texts) image.Texts[index] = std::move(text);
  } catch (const TBadField& bad) {
    throw ReadError(name, bad.what);
  }
  if (report.TextsCut > 0)
    report.Notes = std::to_string(report.TextsCut) +
                   " text(s) longer than 255 characters were cut (" + report.Notes + ")";
  return image;
}

}  // namespace calcora::sheet_file
