// A form holding a grid at (10, 20), as a program would place it: the cell controls
// are children of the grid's viewport, placed in its coordinates.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>

#include "calcora/calcora.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/ui/controls.h"

namespace calcora::testing {

class ControlsForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ShownErrors().clear();
    form.resize(700, 500);
    grid = new TCalcora(&form);
    grid->setGeometry(10, 20, 600, 400);
    grid->SetColCount(10);
    grid->SetRowCount(40);
    grid->SetOptions(grid->Options() | goEditing);
    form.show();
    grid->HandleNeeded();
    ASSERT_EQ(grid->CellCount(), 400);
  }
  void TearDown() override { ResetSettings(); }

  // The rectangle of (c, r) in the viewport's coordinates, the controls' own.
  TRect InView(Longint c, Longint r) const { return grid->CellRect(c, r); }

  // Runs the deletions a removal leaves for the event loop.
  static void FinishDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  QWidget form;
  TCalcora* grid = nullptr;  // owned by the form
};

}  // namespace calcora::testing
