// Every published setting of the grid through a stored form: compiled by uic, and
// loaded at run time by QUiLoader with the Designer plugin found; the demo's form and a
// new grid's form text through QUiLoader.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QUiLoader>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "designer_fixture.h"
#include "calcora/ui/controls.h"
#include "ui_every_setting.h"

namespace calcora::testing {
namespace {

// A setting and the value every_setting.ui stores for it, none of them the default.
struct StoredSetting {
  const char* name;
  QVariant value;
};

const StoredSetting kEverySetting[] = {
    {.name = "ColCount", .value = 7},
    {.name = "RowCount", .value = 9},
    {.name = "FixedCols", .value = 2},
    {.name = "FixedRows", .value = 2},
    {.name = "FixedColor", .value = QColor(10, 20, 30)},
    {.name = "DefaultColWidth", .value = 50},
    {.name = "DefaultRowHeight", .value = 20},
    {.name = "GridLineWidth", .value = 2},
    {.name = "Options", .value = int(goFixedVertLine | goColSizing | goEditing | goTabs)},
    {.name = "DefaultDrawing", .value = false},
    {.name = "DefaultNaming", .value = false},
    {.name = "ObjectAlignment", .value = int(alcenter)},
    {.name = "Showoptions", .value = int(ssvalue)},
    {.name = "ShowZeros", .value = true},
    {.name = "CalcOrder", .value = int(coCols)},
    {.name = "CalcOnChange", .value = true},
    {.name = "DefaultCellformat", .value = int(ffCurrency)},
    {.name = "DefaultCellType", .value = int(cttext)},
    {.name = "Decimals", .value = 4},
    {.name = "StretchBitmap", .value = true},
    {.name = "DefaultCellAlignment", .value = int(taRightJustify)},
    {.name = "Version", .value = QStringLiteral("3.1")},  // stored "9.9": it stays 3.1
    {.name = "UseClipboard", .value = false},
    {.name = "UseEditKeys", .value = false},
    {.name = "UseCellMenu", .value = false},
    {.name = "MarkFailedEntries", .value = false},
    {.name = "UndoLimit", .value = 25},
};

// The property's value in the form the table holds (enumerations and flags as numbers).
QVariant Read(const QObject& grid, const char* name) {
  const QVariant v = grid.property(name);
  if (v.metaType().flags() & QMetaType::IsEnumeration) return v.toInt();
  return v;
}

void ExpectEverySetting(const QObject& grid) {
  for (const StoredSetting& s : kEverySetting) EXPECT_EQ(Read(grid, s.name), s.value) << s.name;
}

// Every published setting of the grid and the base grid.
std::vector<const char*> PublishedNames() {
  std::vector<const char*> names;
  const QMetaObject& meta = TCalcora::staticMetaObject;
  for (int i = QAbstractScrollArea::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
    names.push_back(meta.property(i).name());
  return names;
}

std::unique_ptr<QWidget> LoadForm(QIODevice& device) {
  QUiLoader loader;
  loader.clearPluginPaths();
  loader.addPluginPath(QStringLiteral(CALCORA_DESIGNER_PLUGIN_DIR));
  std::unique_ptr<QWidget> form(loader.load(&device));
  EXPECT_NE(form, nullptr) << loader.errorString().toStdString();
  return form;
}

std::unique_ptr<QWidget> LoadFormFile(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return LoadForm(file);
}

TEST(FormRoundTrip, TheTableNamesEveryPublishedSetting) {
  std::vector<std::string> table;
  for (const StoredSetting& s : kEverySetting) table.emplace_back(s.name);
  std::vector<std::string> published;
  for (const char* name : PublishedNames()) published.emplace_back(name);
  std::sort(table.begin(), table.end());
  std::sort(published.begin(), published.end());
  EXPECT_EQ(table, published);
}

TEST(FormRoundTrip, EverySettingSurvivesUic) {
  QWidget form;
  Ui::EverySetting ui;
  ui.setupUi(&form);
  ExpectEverySetting(*ui.Grid);
  EXPECT_EQ(ui.Grid->Options(), TGridOptions{goFixedVertLine | goColSizing | goEditing | goTabs});
  EXPECT_EQ(ui.Grid->FixedColor(), FromQColor(QColor(10, 20, 30)));
}

TEST(FormRoundTrip, EverySettingSurvivesQUiLoaderThroughThePlugin) {
  std::unique_ptr<QWidget> form =
      LoadFormFile(QStringLiteral(CALCORA_TEST_FORMS "/every_setting.ui"));
  ASSERT_NE(form, nullptr);
  QWidget* grid = form->findChild<QWidget*>(QStringLiteral("Grid"));
  ASSERT_NE(AsGrid(grid), nullptr);
  ExpectEverySetting(*grid);
}

TEST(FormRoundTrip, DemoFormLoadsWithItsGridSettingsAndAWorkingGrid) {
  std::unique_ptr<QWidget> form = LoadFormFile(QStringLiteral(CALCORA_DEMO_FORM));
  ASSERT_NE(form, nullptr);
  TCalcora* grid = AsGrid(form->findChild<QWidget*>(QStringLiteral("Calcora1")));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->ColCount(), 20);
  EXPECT_EQ(grid->RowCount(), 50);
  EXPECT_EQ(grid->DefaultRowHeight(), 18);
  EXPECT_EQ(grid->Options(), TGridOptions{goFixedVertLine | goFixedHorzLine | goVertLine |
                                          goHorzLine | goRangeSelect | goRowMoving |
                                          goColMoving | goEditing});
  EXPECT_EQ(grid->DefaultCellformat(), ffNumber);
  EXPECT_EQ(grid->Decimals(), 2);
  // The controls around it are made by the plugin too, with their stored settings.
  QWidget* panel = form->findChild<QWidget*>(QStringLiteral("Panel1"));
  ASSERT_NE(panel, nullptr);
  EXPECT_STREQ(panel->metaObject()->className(), "calcora::TPanel");
  EXPECT_EQ(panel->property("BevelInner").toInt(), int(bvRaised));
  QWidget* button = form->findChild<QWidget*>(QStringLiteral("Button1"));
  ASSERT_NE(button, nullptr);
  EXPECT_STREQ(button->metaObject()->className(), "calcora::TButton");
  EXPECT_EQ(button->property("text").toString(), QStringLiteral("&Execute Method"));
  // A form loaded at run time is no design: the grid builds its records when shown.
  EXPECT_FALSE(grid->Designing());
  form->show();
  EXPECT_EQ(grid->CellCount(), 20 * 50);
}

TEST(FormRoundTrip, NewGridFormTextGivesTheSettingsOfANewGrid) {
  QDesignerCustomWidgetInterface* plugin = GridPlugin();
  ASSERT_NE(plugin, nullptr);
  QByteArray text = plugin->domXml().toUtf8();
  QBuffer buffer(&text);
  std::unique_ptr<QWidget> loaded = LoadForm(buffer);
  ASSERT_NE(AsGrid(loaded.get()), nullptr);
  const TCalcora fresh;
  for (const char* name : PublishedNames()) EXPECT_EQ(Read(*loaded, name), Read(fresh, name)) << name;
  EXPECT_EQ(loaded->size(), QSize(320, 120));
}

// A new grid's form stored the button face as the colour it had where the form was
// made (239,239,239), so a form loaded under a dark palette kept light headers.
TEST(FormRoundTrip, NewGridFormKeepsTheFixedColorThePalettesButtonFace) {
  QDesignerCustomWidgetInterface* plugin = GridPlugin();
  ASSERT_NE(plugin, nullptr);
  QByteArray text = plugin->domXml().toUtf8();
  QBuffer buffer(&text);
  std::unique_ptr<QWidget> loaded = LoadForm(buffer);
  TCalcora* grid = AsGrid(loaded.get());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->FixedColor(), clBtnFace);

  QPalette dark = grid->palette();
  dark.setColor(QPalette::Button, QColor(40, 44, 52));
  dark.setColor(QPalette::Base, QColor(20, 22, 26));
  grid->setPalette(dark);
  grid->show();
  const QImage image = grid->viewport()->grab().toImage();
  const TRect header = grid->CellRect(2, 0), cell = grid->CellRect(2, 2);
  EXPECT_EQ(image.pixelColor(header.Left + 3, header.Top + 3), QColor(40, 44, 52));
  EXPECT_EQ(image.pixelColor(cell.Left + 3, cell.Top + 3), QColor(20, 22, 26));
  EXPECT_EQ(grid->property("FixedColor").value<QColor>(), QColor(40, 44, 52));
  // A colour picked in the designer is stored and kept; a reset brings the face back.
  grid->setProperty("FixedColor", QColor(10, 20, 30));
  EXPECT_EQ(grid->FixedColor(), FromQColor(QColor(10, 20, 30)));
  const int index = grid->metaObject()->indexOfProperty("FixedColor");
  ASSERT_TRUE(grid->metaObject()->property(index).reset(grid));
  EXPECT_EQ(grid->FixedColor(), clBtnFace);
}

}  // namespace
}  // namespace calcora::testing
