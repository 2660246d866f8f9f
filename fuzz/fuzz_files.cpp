// libFuzzer target: the readers of the Calcora sheet and of CSV/TSV. The first byte
// picks the format, the rest is the file, loaded into a shown grid. A load either
// raises EFileError (and the grid holds what it held) or succeeds; a loaded sheet
// saved and loaded again saves to the same bytes. Anything else, a sanitizer report
// or a hang is a finding. Runs on Qt's offscreen platform.
#include <QBuffer>
#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "calcora/calcora.h"
#include "calcora/ui/application.h"

namespace {

using calcora::TCalcora;
using calcora::TFileFormat;

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "files: %s: %s\n", what, detail.c_str());
  __builtin_trap();
}

QByteArray Save(TCalcora& grid, TFileFormat format) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  grid.SaveToFile(buffer, format);
  return buffer.data();
}

// Sheets beyond a few thousand cells only make the run slow: the size bound itself
// is checked by the tests.
bool Small(const QByteArray& file, TFileFormat format) {
  if (format == TFileFormat::CalcoraSheet) {
    // The document as CBOR (what a save writes) or as JSON text.
    QCborValue document = QCborValue::fromCbor(file);
    if (document.isTag()) document = document.taggedValue();
    const QJsonObject root =
        document.isMap() ? document.toMap().toJsonObject() : QJsonDocument::fromJson(file).object();
    return root["colCount"].toDouble() * root["rowCount"].toDouble() <= 4096;
  }
  const char separator = format == TFileFormat::Tsv ? '\t' : ',';
  const auto lines = std::count(file.begin(), file.end(), '\n') + std::count(file.begin(), file.end(), '\r') + 1;
  const auto fields = std::count(file.begin(), file.end(), separator) + 1;
  return lines * fields <= 4096;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_files";
  static char* argv[] = {name, nullptr};
  static auto* app = new calcora::TApplication(argc, argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const TFileFormat formats[] = {TFileFormat::CalcoraSheet, TFileFormat::Csv, TFileFormat::Tsv};
  const TFileFormat format = formats[data[0] % 3];
  const QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (!Small(file, format)) return 0;

  // One grid for every input, brought back to the same sheet first.
  static QWidget* form = nullptr;
  static TCalcora* grid = nullptr;
  static QByteArray before;
  if (grid == nullptr) {
    form = new QWidget;
    form->resize(400, 300);
    grid = new TCalcora(form);
    grid->setGeometry(0, 0, 380, 280);
    grid->SetColCount(5);
    grid->SetRowCount(5);
    form->show();
    grid->HandleNeeded();
    grid->SetCellText(1, 1, "=2*3");
    grid->MakeButton(2, 2, "Press", "Kept");
    before = Save(*grid, TFileFormat::CalcoraSheet);
  } else {
    QBuffer start;
    start.setData(before);
    grid->LoadFromFile(start, TFileFormat::CalcoraSheet, "start");
  }
  // Controls taken out by the last load go when the event loop would delete them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  QBuffer in;
  in.setData(file);
  try {
    grid->LoadFromFile(in, format, "fuzz");
  } catch (const calcora::EFileError&) {
    if (Save(*grid, TFileFormat::CalcoraSheet) != before) Finding("a failed load changed the grid", "");
    return 0;
  } catch (const std::exception& e) {
    Finding("a load raised something other than EFileError", e.what());
  }
  if (const std::string fault = grid->StoreFault(); !fault.empty()) Finding("store", fault);
  // Saved and loaded, the sheet saves the same again. (The first save may write a
  // field that reads the same differently: a default font saves by its face's name.)
  const auto reload = [](TCalcora& g, const QByteArray& bytes) {
    QBuffer again;
    again.setData(bytes);
    try {
      g.LoadFromFile(again, TFileFormat::CalcoraSheet, "saved");
    } catch (const std::exception& e) {
      Finding("a saved sheet does not load", e.what());
    }
    return Save(g, TFileFormat::CalcoraSheet);
  };
  const QByteArray once = reload(*grid, Save(*grid, TFileFormat::CalcoraSheet));
  if (reload(*grid, once) != once) Finding("a saved sheet loads differently", "");
  return 0;
}
