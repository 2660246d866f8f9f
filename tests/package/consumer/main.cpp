// Makes a grid, types a formula into it and checks the shown result; then loads a
// form holding a grid through QUiLoader, which finds the installed Designer plugin
// through QT_PLUGIN_PATH. Prints what differs and fails, or prints "ok".
#include <QBuffer>
#include <QLabel>
#include <QUiLoader>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>

#include "calcora/calcora.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/errors.h"
#include "calcora/ui/application.h"

namespace {

int failures = 0;

void Expect(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    ++failures;
  }
}

const char* const kForm = R"(<ui version="4.0"><class>Form</class>
<widget class="QWidget" name="Form">
 <widget class="calcora::TCalcora" name="Grid">
  <property name="ColCount" stdset="0"><number>8</number></property>
  <property name="Showoptions" stdset="0"><enum>calcora::ssvalue</enum></property>
 </widget>
</widget>
<customwidgets><customwidget><class>calcora::TCalcora</class>
 <extends>QAbstractScrollArea</extends><header>calcora/calcora.h</header>
</customwidget></customwidgets></ui>)";

}  // namespace

int main(int argc, char** argv) {
  calcora::TApplication app(argc, argv);

  calcora::TCalcora grid;
  grid.show();  // the records are built when the window first exists
  grid.SetCellText(1, 1, "12");
  grid.SetCellText(1, 2, "=a1*2+1");
  Expect(grid.Cells(1, 2) == "25.00", "=a1*2+1 shows 25.00, got '" + grid.Cells(1, 2) + "'");
  Expect(grid.GetCellType(1, 2) == calcora::ctformula, "the formula cell's type");

  // The README's signal example: the slot reads the cell as computed.
  QLabel shown;  // shows the text of the cell that changed last
  QObject::connect(&grid, &calcora::TCalcora::cellChanged, &shown, [&](int col, int row) {
    shown.setText(QString::fromStdString(grid.Cells(col, row)));
  });
  QObject::connect(&grid, &calcora::TCalcora::currentCellChanged, &shown,
                   [&](int col, int row, int, int) { shown.setToolTip(QStringLiteral("%1,%2").arg(col).arg(row)); });
  grid.SetCellText(1, 3, "=a1+a2");  // shown reads 37.00 once SetCellText returns
  Expect(shown.text() == "37.00", "cellChanged shows 37.00, got '" + shown.text().toStdString() + "'");
  grid.MoveCurrent(2, 2);
  Expect(shown.toolTip() == "2,2", "currentCellChanged names 2,2");

  // The library's error classes are caught by their type across the library boundary.
  bool caught = false;
  try {
    calcora::StrToFloat("twelve");
  } catch (const calcora::EConvertError&) {
    caught = true;
  }
  Expect(caught, "EConvertError caught by type");

  QByteArray text(kForm);
  QBuffer buffer(&text);
  QUiLoader loader;
  std::unique_ptr<QWidget> form(loader.load(&buffer));
  Expect(form != nullptr, "QUiLoader loads the form: " + loader.errorString().toStdString());
  QWidget* loaded = form ? form->findChild<QWidget*>("Grid") : nullptr;
  Expect(loaded && std::string(loaded->metaObject()->className()) == "calcora::TCalcora",
         "the installed plugin makes the grid");
  Expect(loaded && loaded->property("ColCount").toInt() == 8, "stored ColCount 8");
  Expect(loaded && loaded->property("Showoptions").toInt() == calcora::ssvalue,
         "stored Showoptions ssvalue");

  if (failures == 0) std::puts("ok");
  return failures == 0 ? 0 : 1;
}
