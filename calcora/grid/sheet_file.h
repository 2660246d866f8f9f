// Saving and loading a sheet: the formats, the options and what a save or a load
// reports. TCalcora's SaveToFile and LoadFromFile take them.
#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "calcora/grid/export.h"
#include "calcora/runtime/errors.h"

namespace calcora {

enum class TFileFormat : std::uint8_t {
  FromExtension,  // by the file name: .calcora, .csv, .tsv (.tab, .txt), .xlsx, .ods
  CalcoraSheet,   // everything the grid holds, read back as it was
  Csv,            // comma-separated text (RFC 4180), UTF-8
  Tsv,            // the same, separated by tabs
  Xlsx,           // the spreadsheet format of Office Open XML
  Ods,            // OpenDocument spreadsheet (read only)
};

// What a CSV or TSV save writes for each cell.
enum class TTextContent : std::uint8_t {
  ShownTexts,  // the texts the grid shows
  Entries,     // the entries as typed (a formula's source); a cell without one, its shown text
};

struct TFileOptions {
  TTextContent TextContent = TTextContent::ShownTexts;
};

// What a save or a load did beside its plain work.
struct TFileReport {
  // XLSX save: formulas with no counterpart there, written as their computed values;
  // XLSX and ODS load: formulas outside the grid's language, read as their cached values.
  std::int64_t FormulasAsValues = 0;
  // Load: texts longer than 255 characters, cut.
  std::int64_t TextsCut = 0;
  // The cells these counts concern, a few named, for a message; empty when none.
  std::string Notes;
};

// A file that cannot be read or written. The message names the file and what is
// wrong with it (with the line or cell where there is one). A failed load leaves the
// grid as it was; a failed save leaves the file that was there as it was.
class CALCORA_EXPORT EFileError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// The format a file name stands for; FromExtension when the name says none.
CALCORA_EXPORT TFileFormat FileFormatOf(const QString& Path);

}  // namespace calcora
