// Shared helpers for the grid core tests: a grid with its records built, typing into
// the real widget, and reading pixels of what it paints.
#pragma once

#include <QImage>
#include <QTest>
#include <memory>
#include <string>

#include "calcora/calcora.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {

// A shown grid of `cols` × `rows` (one fixed row and column) with its records built.
inline std::unique_ptr<TCalcora> MakeGrid(Longint cols = 20, Longint rows = 50) {
  ResetSettings();
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(cols);
  grid->SetRowCount(rows);
  grid->SetOptions(grid->Options() | goEditing);
  grid->resize(640, 480);
  grid->show();
  grid->HandleNeeded();
  return grid;
}

// Where keys go: the in-place editor while it is open, the grid otherwise.
inline QWidget* KeyTarget(TCalcora& grid) {
  QWidget* editor = grid.InplaceEditor();
  return grid.EditorMode() && editor ? editor : static_cast<QWidget*>(&grid);
}

// Types `text` into the current cell, key by key, as a user would: with Shift
// pressed and released around the characters that need it.
inline void Type(TCalcora& grid, const std::string& text) { TypeText(KeyTarget(grid), text); }

inline void Press(TCalcora& grid, Qt::Key key) { QTest::keyClick(KeyTarget(grid), key); }

// What the grid's viewport shows now, in grid coordinates.
inline QImage Snapshot(TCalcora& grid) {
  return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace calcora::testing
