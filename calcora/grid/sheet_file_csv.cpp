// CSV and tab-separated text (RFC 4180): UTF-8 without a byte order mark on writing,
// one accepted on reading; records end in CRLF, LF or CR.
#include <algorithm>

#include "calcora/grid/sheet_file_p.h"

namespace calcora::sheet_file {

namespace {

bool NeedsQuotes(const std::string& field, char separator) {
  return field.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string::npos ||
         (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

// The offset of the first byte that is not part of well-formed UTF-8 (no overlong
// forms, surrogates or code points past U+10FFFF), or -1.
qsizetype FirstInvalidUtf8(QByteArrayView text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0, min = 0;
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
    else return i;
    if (i + len > n) return i;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return -1;
}

}  // namespace

QByteArray WriteDelimited(const TTextTable& table, char separator) {
  QByteArray out;
  for (const auto& row : table) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += separator;
      const std::string& field = row[i];
      if (!NeedsQuotes(field, separator)) {
        out.append(field.data(), static_cast<qsizetype>(field.size()));
        continue;
      }
      out += '"';
      for (char ch : field) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

TTextTable ReadDelimited(const QByteArray& bytes, char separator, const QString& name) {
  QByteArrayView text(bytes);
  if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
  if (text.startsWith("PK\x03\x04"))
    throw ReadError(name, "it is a packed file (such as XLSX or ODS), not delimited text");
  // Text in UTF-8, and no NUL: a binary file under a text name is refused.
  if (const qsizetype bad = FirstInvalidUtf8(text); bad >= 0)
    throw ReadError(name, "line " + std::to_string(std::count(text.begin(), text.begin() + bad, '\n') + 1) +
                              " is not UTF-8 text");
  if (text.contains('\0')) throw ReadError(name, "it holds NUL bytes: not a text file");

  TTextTable table;
  std::vector<std::string> row;
  std::string field;
  qsizetype line = 1;
  qsizetype i = 0;
  const qsizetype n = text.size();
  bool rowOpen = false;  // anything read on the current record
  const auto endField = [&] {
    row.push_back(std::move(field));
    field.clear();
  };
  const auto endRow = [&] {
    endField();
    table.push_back(std::move(row));
    row.clear();
    rowOpen = false;
  };
  while (i < n) {
    const char ch = text[i];
    if (ch == '"' && field.empty()) {
      // A quoted field: "" is a quote; it ends at a lone quote.
      const qsizetype startLine = line;
      ++i;
      for (;;) {
        if (i >= n)
          throw ReadError(name, "line " + std::to_string(startLine) + ": a quoted field is not closed");
        const char q = text[i];
        if (q == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (q == '\n') ++line;
        field += q;
        ++i;
      }
      rowOpen = true;
      if (i < n && text[i] != separator && text[i] != '\r' && text[i] != '\n')
        throw ReadError(name, "line " + std::to_string(line) + ": text after a closing quote");
      continue;
    }
    if (ch == separator) {
      endField();
      rowOpen = true;
      ++i;
    } else if (ch == '\r' || ch == '\n') {
      endRow();
      i += (ch == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      ++line;
    } else {
      field += ch;
      rowOpen = true;
      ++i;
    }
  }
  if (rowOpen) endRow();
  // A record holding one empty field is an empty line: no fields.
  for (auto& r : table)
    if (r.size() == 1 && r.front().empty()) r.clear();
  return table;
}

}  // namespace calcora::sheet_file
