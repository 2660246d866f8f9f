// A fresh main form per test, shown and active, with keyboard and mouse helpers
// that go where a user's input would go.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "demo/unit1.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/ui/controls.h"

namespace calcora::testing {

class DemoForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ShownErrors().clear();
    form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void TearDown() override { ResetSettings(); }

  TCalcora& Grid() const { return *form->Calcora1; }
  std::string Status() const { return form->Label2->Caption(); }

  // Where the keyboard goes now: the grid, its editor or a control of the panel.
  QWidget* Focused() const {
    QWidget* w = QApplication::focusWidget();
    return w ? w : form.get();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(Focused(), key, mods); }
  void Type(const char* text) { TypeText(Focused(), text); }

  void ClickCell(Longint c, Longint r) {
    const TRect rect = Grid().CellRect(c, r);
    ASSERT_FALSE(rect.IsEmpty()) << "cell " << c << "," << r << " is not in view";
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {},
                      QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2));
  }

  // Types `text` into cell (c, r) and leaves it downwards, as a user would.
  void Enter(Longint c, Longint r, const char* text) {
    ClickCell(c, r);
    Type(text);
    Key(Qt::Key_Down);
  }

  std::unique_ptr<TForm1> form;
};

}  // namespace calcora::testing
