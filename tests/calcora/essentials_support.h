// Shared helpers for the clipboard, command and failed-entry tests: a shown grid with
// the keyboard, the clipboard's forms as strings, keys as a keyboard sends them.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <memory>
#include <string>
#include <vector>

#include "core_support.h"
#include "calcora/grid/clipboard_detail.h"
#include "calcora/grid/grid_p.h"

namespace calcora::testing {

// A shown grid of cols × rows with the keyboard focus.
inline std::unique_ptr<TCalcora> MakeFocusedGrid(Longint cols = 8, Longint rows = 8) {
  auto grid = MakeGrid(cols, rows);
  grid->activateWindow();
  grid->setFocus();
  ShownErrors().clear();
  return grid;
}

inline void Keys(TCalcora& grid, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  PressKey(KeyTarget(grid), key, mods);
}

inline std::string ClipboardFormat(const char* mime) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data ? data->data(QString::fromLatin1(mime)).toStdString() : std::string();
}

inline void PutOnClipboard(const std::string& text, const std::string& html = {}) {
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(text));
  if (!html.empty()) data->setHtml(QString::fromStdString(html));
  QGuiApplication::clipboard()->setMimeData(data);
}

// The shown texts of a range, row by row, fields joined by "|".
inline std::vector<std::string> ShownRows(const TCalcora& grid, Longint left, Longint top,
                                          Longint right, Longint bottom) {
  std::vector<std::string> rows;
  for (Longint r = top; r <= bottom; ++r) {
    std::string row;
    for (Longint c = left; c <= right; ++c) row += (c > left ? "|" : "") + grid.Cells(c, r);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace calcora::testing
