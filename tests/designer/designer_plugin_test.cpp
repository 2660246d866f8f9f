// The plugin as Qt Designer uses it: the collection's entry, a grid made for a form
// being designed, and the form text of a new grid.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QXmlStreamReader>
#include <memory>

#include "designer_fixture.h"

namespace calcora::testing {
namespace {

TEST(DesignerPlugin, CollectionOffersTheGridInItsOwnGroup) {
  QDesignerCustomWidgetInterface* plugin = GridPlugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->group(), QStringLiteral("Calcora"));
  EXPECT_EQ(plugin->includeFile(), QStringLiteral("calcora/calcora.h"));
  EXPECT_FALSE(plugin->toolTip().isEmpty());
  EXPECT_FALSE(plugin->whatsThis().isEmpty());
  EXPECT_FALSE(plugin->icon().isNull());
  EXPECT_FALSE(plugin->isContainer());
}

// Every class of a form around the grid, as the demo's form names them: each one is in
// the group, makes a widget of its class, and its form text names the class and header.
TEST(DesignerPlugin, CollectionOffersEveryClassOfTheDemoForm) {
  struct Offered {
    const char* className;
    const char* header;
  };
  const Offered offered[] = {
      {.className = "calcora::TCalcora", .header = "calcora/calcora.h"},
      {.className = "calcora::TPanel", .header = "calcora/ui/controls.h"},
      {.className = "calcora::TBevel", .header = "calcora/ui/controls.h"},
      {.className = "calcora::TLabel", .header = "calcora/ui/controls.h"},
      {.className = "calcora::TButton", .header = "calcora/ui/controls.h"},
      {.className = "calcora::TCheckBox", .header = "calcora/ui/controls.h"},
      {.className = "calcora::TRadioButton", .header = "calcora/ui/controls.h"},
      {.className = "calcora::TComboBox", .header = "calcora/ui/controls.h"},
      {.className = "calcora::TSpinEdit", .header = "calcora/ui/controls.h"},
  };
  QWidget form;
  for (const Offered& o : offered) {
    QDesignerCustomWidgetInterface* entry = CollectionEntry(QString::fromLatin1(o.className));
    ASSERT_NE(entry, nullptr) << o.className;
    EXPECT_EQ(entry->group(), QStringLiteral("Calcora")) << o.className;
    EXPECT_EQ(entry->includeFile(), QString::fromLatin1(o.header)) << o.className;
    QWidget* made = entry->createWidget(&form);
    ASSERT_NE(made, nullptr) << o.className;
    EXPECT_STREQ(made->metaObject()->className(), o.className);
    EXPECT_TRUE(entry->domXml().contains(QStringLiteral("<header>%1</header>").arg(o.header)))
        << o.className;
  }
}

TEST(DesignerPlugin, GridOnADesignedFormBuildsNoRecordsAndDrawsItsEmptyCells) {
  QDesignerCustomWidgetInterface* plugin = GridPlugin();
  ASSERT_NE(plugin, nullptr);
  plugin->initialize(nullptr);  // what a form editor does before it makes widgets
  ASSERT_TRUE(plugin->isInitialized());
  QWidget form;
  form.resize(400, 200);
  TCalcora* grid = AsGrid(plugin->createWidget(&form));
  ASSERT_NE(grid, nullptr);
  grid->setGeometry(0, 0, 320, 120);
  grid->SetFixedColor(clSilver);
  form.show();
  ASSERT_TRUE(grid->HandleAllocated());

  EXPECT_TRUE(grid->Designing());
  EXPECT_EQ(grid->CellCount(), 0);
  EXPECT_TRUE(grid->CellsPending());
  grid->SetCellText(1, 1, "=2*3");  // finds no record: nothing is computed
  EXPECT_EQ(grid->CellCount(), 0);

  const QImage image = grid->grab().toImage();
  const TRect header = grid->CellRect(2, 0);
  const TRect cell = grid->CellRect(2, 2);
  EXPECT_EQ(image.pixelColor(header.Left + 5, header.Top + 5), ToQColor(clSilver));
  EXPECT_NE(image.pixelColor(cell.Left + 5, cell.Top + 5), ToQColor(clSilver));
  EXPECT_NE(image.pixelColor(cell.Right, cell.Top + 5), image.pixelColor(cell.Left + 5, cell.Top + 5))
      << "grid line after the cell";
}

// Qt Designer renamed a control to a name its owner already holds in another letter
// case, and the refusal, raised inside Designer's property editor, ended Designer.
TEST(DesignerPlugin, RenamingToATakenNameOnADesignedFormKeepsTheOldName) {
  QDesignerCustomWidgetInterface* panels = CollectionEntry(QStringLiteral("calcora::TPanel"));
  QDesignerCustomWidgetInterface* buttons = CollectionEntry(QStringLiteral("calcora::TButton"));
  ASSERT_NE(panels, nullptr);
  ASSERT_NE(buttons, nullptr);
  panels->initialize(nullptr);
  buttons->initialize(nullptr);
  QWidget form;
  QWidget* panel = panels->createWidget(&form);
  QWidget* first = buttons->createWidget(panel);
  QWidget* second = buttons->createWidget(panel);
  panel->setObjectName(QStringLiteral("Panel1"));
  first->setObjectName(QStringLiteral("Button1"));
  second->setObjectName(QStringLiteral("Button2"));

  EXPECT_NO_THROW(second->setObjectName(QStringLiteral("button1")));
  EXPECT_EQ(second->objectName(), QStringLiteral("Button2"));
  EXPECT_NO_THROW(second->setObjectName(QStringLiteral("Button3")));  // a free name is taken
  EXPECT_EQ(second->objectName(), QStringLiteral("Button3"));
}

TEST(DesignerPlugin, FormTextOfANewGridNamesItsClassHeaderAndEverySetting) {
  QDesignerCustomWidgetInterface* plugin = GridPlugin();
  ASSERT_NE(plugin, nullptr);
  QXmlStreamReader xml(plugin->domXml());
  QString widgetClass, customClass, header;
  QSet<QString> properties;
  QStringList path;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      path << xml.name().toString();
      if (xml.name() == QStringLiteral("widget"))
        widgetClass = xml.attributes().value(QStringLiteral("class")).toString();
      if (xml.name() == QStringLiteral("property") && path.size() == 3)
        properties << xml.attributes().value(QStringLiteral("name")).toString();
    } else if (xml.isEndElement()) {
      path.removeLast();
    } else if (xml.isCharacters() && path.size() == 4 && path[1] == QStringLiteral("customwidgets")) {
      if (path.last() == QStringLiteral("class")) customClass = xml.text().toString();
      if (path.last() == QStringLiteral("header")) header = xml.text().toString();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(widgetClass, QStringLiteral("calcora::TCalcora"));
  EXPECT_EQ(customClass, QStringLiteral("calcora::TCalcora"));
  EXPECT_EQ(header, QStringLiteral("calcora/calcora.h"));

  // Every setting the grid and the base grid publish, and the default size; a
  // resettable one (the fixed colour, the palette's button face) is left to its reset
  // state, so that the form keeps it symbolic.
  const QMetaObject& meta = TCalcora::staticMetaObject;
  int stored = 0;
  for (int i = QAbstractScrollArea::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
    const QMetaProperty p = meta.property(i);
    EXPECT_EQ(properties.contains(QString::fromLatin1(p.name())), !p.isResettable()) << p.name();
    if (!p.isResettable()) ++stored;
  }
  EXPECT_FALSE(properties.contains(QStringLiteral("FixedColor")));
  EXPECT_TRUE(properties.contains(QStringLiteral("geometry")));
  EXPECT_EQ(properties.size(), stored + 1);
}

}  // namespace
}  // namespace calcora::testing
