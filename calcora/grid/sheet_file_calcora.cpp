// The Calcora sheet format: the whole grid as one CBOR document (docs/calcora-sheet.md),
// written and read as a stream, so that a sheet of a million cells builds no document
// in memory. A cell is listed only where it differs from the file's default records,
// and then with the fields that differ only; one table of fields does both directions.
// A file of version 1 (the same document as JSON text) is read by turning it into CBOR.
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QImage>
#include <QMetaEnum>

#include <cstring>
#include <limits>
#include <optional>
#include <functional>
#include <string_view>

#include "calcora/grid/sheet_file_p.h"
#include "calcora/runtime/text.h"

namespace calcora::sheet_file {

namespace {

constexpr int MajorVersion = 2;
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
  Longint col = 0, row = 0;  // the cell being read, for the notes
  std::string Where() const { return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")"; }
};

std::string ReadText(const QJsonValue& v, const char* key, TReadState* state) {
  if (!v.isString()) throw TBadField{std::string("'") + key + "' is not a text"};
  std::string text = v.toString().toStdString();
  if (state != nullptr && CutLength(text) != text.size()) {
    CutTextInPlace(text);
    if (state->report.TextsCut++ < 3)
      state->report.Notes += (state->report.Notes.empty() ? "" : ", ") + state->Where();
  }
  return text;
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

namespace {

// Everything but the cells, as the document's members.
QJsonObject HeaderObject(const TSheetImage& image, const TRecordImage& normal, const TRecordImage& fixed) {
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
  root["defaults"] = QJsonObject{{"cell", FullRecord(normal)}, {"fixedCell", FullRecord(fixed)}};
  return root;
}

// CBOR items appended as they are encoded (RFC 8949): a head (major type and
// argument), then a text's bytes. Qt's stream writer goes through a QBuffer for each
// item, which cost most of a save of a million cells.
void AppendHead(QByteArray& out, unsigned major, quint64 n) {
  const auto type = static_cast<char>(major << 5);
  if (n < 24) {
    out += static_cast<char>(type | static_cast<char>(n));
    return;
  }
  const int bytes = n <= 0xFF ? 1 : n <= 0xFFFF ? 2 : n <= 0xFFFFFFFFu ? 4 : 8;
  out += static_cast<char>(type | static_cast<char>(bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27));
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

void AppendText(QByteArray& out, std::string_view text) {
  AppendHead(out, 3, text.size());
  out.append(text.data(), static_cast<qsizetype>(text.size()));
}

void AppendUint(QByteArray& out, Longint n) { AppendHead(out, 0, static_cast<quint64>(n)); }

// The fields read and written most (every entered cell has them) go straight to and
// from the stream; the rest through the table's JSON form.
bool IsPlainText(const char* key) {
  return std::strcmp(key, "entry") == 0 || std::strcmp(key, "value") == 0;
}

}  // namespace

QByteArray WriteCalcoraSheet(const TSheetImage& sheet, const TCellSource& cell) {
  // The defaults: the last cell's record (rarely touched) and the first header cell's.
  TRecordImage normal, fixed;
  std::string text;
  cell(sheet.ColCount - 1, sheet.RowCount - 1, normal, text);
  cell(0, 0, fixed, text);
  for (TRecordImage* d : {&normal, &fixed}) {
    d->Controls.clear();
    d->BitmapPng.clear();
  }
  QByteArray out("\xd9\xd9\xf7\xbf");  // the self-describing tag, a map up to its break
  const QCborMap header = QCborValue::fromJsonValue(HeaderObject(sheet, normal, fixed)).toMap();
  for (auto it = header.begin(); it != header.end(); ++it) {
    out += it.key().toCbor();
    out += it.value().toCbor();
  }
  // The cells last, so that a reader knows the sheet before it meets them.
  AppendText(out, "cells");
  out += '\x9f';  // a list up to its break
  const std::vector<TField>& fields = Fields();
  std::vector<const TField*> differing;
  differing.reserve(fields.size());
  TRecordImage record;
  for (Longint r = 0; r < sheet.RowCount; ++r)
    for (Longint c = 0; c < sheet.ColCount; ++c) {
      cell(c, r, record, text);
      const TRecordImage& base = r < sheet.FixedRows || c < sheet.FixedCols ? fixed : normal;
      differing.clear();
      for (const TField& f : fields)
        if (!f.same(record, base)) differing.push_back(&f);
      const bool ownText = text != record.CellValue;
      if (differing.empty() && !ownText) continue;
      AppendHead(out, 5, 2 + differing.size() + (ownText ? 1 : 0));
      AppendText(out, "c");
      AppendUint(out, c);
      AppendText(out, "r");
      AppendUint(out, r);
      for (const TField* f : differing) {
        AppendText(out, f->key);
        if (IsPlainText(f->key))
          AppendText(out, f->key[0] == 'e' ? record.Formula : record.CellValue);
        else if (std::strcmp(f->key, "type") == 0)
          AppendText(out, QMetaEnum::fromType<Tctype>().valueToKey(record.CellType));
        else
          out += QCborValue::fromJsonValue(f->write(record)).toCbor();
      }
      if (ownText) {
        AppendText(out, "text");
        AppendText(out, text);
      }
    }
  out += "\xff\xff";  // the ends of the list and of the map
  return out;
}

namespace {

// The document walked over its bytes: the containers, the keys, and the texts and
// whole numbers of the cells are read here as they lie; every other value is one item
// read by Qt's CBOR reader. (Qt's stream reader makes a QString of each text it steps
// over, which cost most of a load of a million cells.)
struct TScan {
  const QByteArray& bytes;
  qsizetype at = 0;

  // Malformed CBOR: the whole file is refused as corrupt, whatever was being read.
  struct TCorrupt {
    qsizetype at;
  };
  [[noreturn]] void Corrupt() const { throw TCorrupt{at}; }

  unsigned char Peek() const {
    if (at >= bytes.size()) Corrupt();
    return static_cast<unsigned char>(bytes[at]);
  }
  unsigned Major() const { return Peek() >> 5; }
  bool AtBreak() const { return Peek() == 0xFF; }

  // An item's head: its major type's argument; nullopt for an indefinite length.
  std::optional<quint64> Head() {
    const unsigned extra = Peek() & 0x1F;
    ++at;
    if (extra < 24) return extra;
    if (extra == 31) return std::nullopt;
    if (extra > 27) Corrupt();
    const qsizetype n = qsizetype{1} << (extra - 24);
    if (n > bytes.size() - at) Corrupt();
    quint64 value = 0;
    for (qsizetype i = 0; i < n; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at++]);
    return value;
  }

  // A container's length (nullopt: up to a break), its head read.
  std::optional<quint64> Open(unsigned major) {
    if (Major() != major) return std::nullopt;
    return Head();
  }
  // Whether a container opened with `length` holds another item (`done` counted so far).
  bool More(const std::optional<quint64>& length, quint64 done) {
    if (length) return done < *length;
    if (!AtBreak()) return true;
    ++at;
    return false;
  }

  // One item of any kind, by Qt's reader, as JSON for the table's readers.
  QJsonValue Item() {
    if (at >= bytes.size()) Corrupt();
    QCborStreamReader reader(bytes.constData() + at, bytes.size() - at);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
      at += reader.currentOffset();
      Corrupt();
    }
    at += reader.currentOffset();
    return value.toJsonValue();
  }

  // A text of known length, taken where it lies, into `out`; any other item through
  // Item (so that the table's checks name what is wrong with it): false if no text.
  bool Text(std::string& out) {
    if (Major() != 3 || (Peek() & 0x1F) == 31) {
      const QJsonValue v = Item();
      if (!v.isString()) return false;
      out = v.toString().toStdString();
      return true;
    }
    const quint64 length = *Head();
    if (length > quint64(bytes.size() - at)) Corrupt();
    out.assign(bytes.constData() + at, static_cast<std::size_t>(length));
    at += static_cast<qsizetype>(length);
    // What is not plain ASCII goes through Qt's decoder, as the JSON form's texts did.
    if (std::any_of(out.begin(), out.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
      out = QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size())).toStdString();
    return true;
  }
  bool Text(std::string& out, const char* key) {
    if (!Text(out)) throw TBadField{std::string("'") + key + "' is not a text"};
    return true;
  }

  std::int64_t Int(const char* key, std::int64_t lo, std::int64_t hi) {
    const unsigned major = Major();
    if (major > 1) return ReadInt(Item(), key, lo, hi);
    const std::optional<quint64> n = Head();
    if (!n) Corrupt();
    // Past the range on either side: refused with the range named.
    const auto refuse = [&] { return ReadInt(QJsonValue(), key, lo, hi); };
    if (*n > quint64(std::numeric_limits<std::int64_t>::max())) return refuse();
    const std::int64_t value = major == 0 ? static_cast<std::int64_t>(*n) : -1 - static_cast<std::int64_t>(*n);
    if (value < lo || value > hi) return refuse();
    return value;
  }
};

// A record's text cut at 255 characters, the cut counted.
const std::string& TakeText(std::string& text, TReadState* state) {
  if (state != nullptr && CutLength(text) != text.size()) {
    CutTextInPlace(text);
    if (state->report.TextsCut++ < 3)
      state->report.Notes += (state->report.Notes.empty() ? "" : ", ") + state->Where();
  }
  return text;
}

// The document's members but the cells, read as in version 1.
struct THeader {
  TSheetImage sheet;
  TRecordImage normal, fixed;
};

THeader ReadHeader(const QJsonObject& root, const QString& name) {
  const QString version = root["version"].toString();
  if (root["format"].toString() != QLatin1String(FormatName.data(), FormatName.size()))
    throw ReadError(name, "not a Calcora sheet (its 'format' is not \"calcora-sheet\")");
  bool okMajor = false;
  const int major = version.section('.', 0, 0).toInt(&okMajor);
  if (!okMajor) throw ReadError(name, "the sheet's 'version' is not a version number");
  if (major > MajorVersion)
    throw ReadError(name, "it is a Calcora sheet of version " + version.toStdString() +
                              ", newer than this program reads (version " +
                              std::to_string(MajorVersion) + ")");
  THeader header;
  TSheetImage& image = header.sheet;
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
  header.normal = ReadDefault(defaults["cell"], "cell");
  header.fixed = ReadDefault(defaults["fixedCell"], "fixedCell");
  return header;
}

// A cell type by its name, without the text conversions of ReadEnum (a cell in two
// has one).
Tctype TypeNamed(const std::string& name) {
  bool ok = false;
  const int n = QMetaEnum::fromType<Tctype>().keyToValue(name.c_str(), &ok);
  if (!ok) return ReadEnum<Tctype>(QString::fromStdString(name), "type");  // raises
  return static_cast<Tctype>(n);
}

// The cells list: each cell checked, put over its default record where it has more
// than the common fields, and visited.
void ReadCells(TScan& in, const THeader& header, TReadState& state, const TCellVisit& visit) {
  const TSheetImage& image = header.sheet;
  if (in.Major() != 4) throw TBadField{"'cells' is not a list"};
  const std::optional<quint64> count = in.Open(4);
  const auto cellCount = static_cast<std::size_t>(image.ColCount) * image.RowCount;
  std::vector<bool> listed(cellCount);
  const auto& fields = Fields();
  std::vector<std::pair<QString, QJsonValue>> others;
  // Kept from cell to cell, so that their storage is reused.
  std::string key, entry, value, type, text;
  Tctype cellType = ctnone;
  TRecordImage rich;
  for (quint64 n = 0; in.More(count, n); ++n) {
    if (in.Major() != 5) throw TBadField{"a cell is not an object"};
    const std::optional<quint64> pairs = in.Open(5);
    std::optional<Longint> c, r;
    bool hasEntry = false, hasValue = false, hasType = false, hasText = false;
    others.clear();
    for (quint64 k = 0; in.More(pairs, k); ++k) {
      if (!in.Text(key)) throw TBadField{"a cell's key is not a text"};
      if (key == "c") c = static_cast<Longint>(in.Int("c", 0, image.ColCount - 1));
      else if (key == "r") r = static_cast<Longint>(in.Int("r", 0, image.RowCount - 1));
      else if (key == "entry") hasEntry = in.Text(entry, "entry");
      else if (key == "value") hasValue = in.Text(value, "value");
      else if (key == "type") hasType = in.Text(type, "type");
      else if (key == "text") hasText = in.Text(text, "text");
      else others.emplace_back(QString::fromStdString(key), in.Item());
    }
    // A cell without its place raises here.
    if (!c) ReadInt(QJsonValue(), "c", 0, image.ColCount - 1);
    if (!r) ReadInt(QJsonValue(), "r", 0, image.RowCount - 1);
    state.col = *c;
    state.row = *r;
    const auto index = static_cast<std::size_t>(std::int64_t{*r} * image.ColCount + *c);
    try {
      if (listed[index]) throw TBadField{"the cell is listed twice"};
      listed[index] = true;
      TListedCell cell;
      cell.Index = index;
      if (hasEntry) cell.Formula = &TakeText(entry, &state);
      if (hasValue) cell.CellValue = &TakeText(value, &state);
      if (hasType) cell.CellType = &(cellType = TypeNamed(type));
      if (hasText) cell.Text = &TakeText(text, &state);
      if (!others.empty()) {
        rich = *r < image.FixedRows || *c < image.FixedCols ? header.fixed : header.normal;
        if (cell.Formula) rich.Formula = *cell.Formula;
        if (cell.CellValue) rich.CellValue = *cell.CellValue;
        if (cell.CellType) rich.CellType = *cell.CellType;
        for (const auto& other : others) {
          const QString& name = other.first;
          const auto f = std::find_if(fields.begin(), fields.end(),
                                      [&](const TField& x) { return name == QLatin1String(x.key); });
          if (f == fields.end()) throw TBadField{"unknown field '" + name.toStdString() + "'"};
          f->read(other.second, rich, &state);
        }
        cell.Rich = &rich;
      }
      visit(cell);
    } catch (const TBadField& bad) {
      throw TBadField{state.Where() + ": " + bad.what};
    }
  }
}

// A file of version 1: its JSON text as the CBOR document it stands for.
QByteArray FromJsonText(const QByteArray& bytes, const QString& name) {
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError) {
    const qsizetype offset = std::min<qsizetype>(parse.offset, bytes.size());
    const qsizetype line = std::count(bytes.begin(), bytes.begin() + offset, '\n') + 1;
    throw ReadError(name, "not a Calcora sheet (line " + std::to_string(line) + ": " +
                              parse.errorString().toStdString() + ")");
  }
  if (!doc.isObject()) throw ReadError(name, "not a Calcora sheet (its 'format' is not \"calcora-sheet\")");
  QCborMap root = QCborValue::fromJsonValue(doc.object()).toMap();
  // JSON's members come sorted; the cells go last, as a writer puts them.
  const QCborValue cells = root.take(QLatin1StringView("cells"));
  if (!cells.isUndefined()) root.insert(QLatin1StringView("cells"), cells);
  return QCborValue(root).toCbor();
}

bool IsCbor(const QByteArray& bytes) { return bytes.startsWith("\xd9\xd9\xf7"); }

}  // namespace

TSheetFile ReadCalcoraSheet(const QByteArray& fileBytes, const QString& name, TFileReport& report) {
  TSheetFile file;
  file.Bytes = IsCbor(fileBytes) ? fileBytes : FromJsonText(fileBytes, name);
  TScan in{file.Bytes};
  TReadState state{report};
  // The first pass: every cell checked, the names of its controls kept for the grid's
  // own check.
  const TCellVisit check = [&](const TListedCell& cell) {
    if (cell.Rich == nullptr) return;
    for (const TControlImage& control : cell.Rich->Controls) {
      file.HasControls = true;
      if (!control.Name.empty()) file.ControlNames.push_back(control.Name);
    }
  };
  try {
    if (IsCbor(file.Bytes)) in.at = 3;  // the self-describing tag
    if (in.Major() != 5) throw ReadError(name, "not a Calcora sheet (its 'format' is not \"calcora-sheet\")");
    const std::optional<quint64> members = in.Open(5);
    QJsonObject root;
    std::optional<THeader> header;
    std::optional<qsizetype> cellsAt;
    std::string key;
    for (quint64 k = 0; in.More(members, k); ++k) {
      const bool named = in.Text(key);
      if (!named || key != "cells") {
        const QJsonValue v = in.Item();
        if (named && !header) root[QString::fromStdString(key)] = v;
        continue;
      }
      if (cellsAt) throw TBadField{"'cells' is listed twice"};
      cellsAt = in.at;
      // The members before the cells are the whole rest of a file this program wrote.
      if (root.contains(QLatin1StringView("defaults")) && root.contains(QLatin1StringView("settings"))) {
        header = ReadHeader(root, name);
        ReadCells(in, *header, state, check);
      } else {
        in.Item();
      }
    }
    if (in.at != file.Bytes.size()) in.Corrupt();
    if (!header) {
      header = ReadHeader(root, name);
      if (!cellsAt) throw TBadField{"'cells' is not a list"};
      TScan later{file.Bytes, *cellsAt};
      ReadCells(later, *header, state, check);
    }
    file.CellsAt = *cellsAt;
    file.Sheet = std::move(header->sheet);
    file.Normal = std::move(header->normal);
    file.Fixed = std::move(header->fixed);
  } catch (const TScan::TCorrupt& corrupt) {
    throw ReadError(name, "not a Calcora sheet (it is cut short or corrupt at byte " +
                              std::to_string(corrupt.at) + ")");
  } catch (const TBadField& bad) {
    throw ReadError(name, bad.what);
  }
  if (report.TextsCut > 0)
    report.Notes = std::to_string(report.TextsCut) +
                   " text(s) longer than 255 characters were cut (" + report.Notes + ")";
  return file;
}

void ReadCalcoraCells(const TSheetFile& file, const TCellVisit& visit) {
  // The second pass over what the first found whole: nothing here can fail.
  TScan in{file.Bytes, file.CellsAt};
  TFileReport again;
  TReadState state{again};
  ReadCells(in, THeader{file.Sheet, file.Normal, file.Fixed}, state, visit);
}

}  // namespace calcora::sheet_file
