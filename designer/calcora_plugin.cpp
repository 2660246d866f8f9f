/*
 * Describes the grid and its companion controls to a form editor and makes them on request. The
 * collection's constructor builds one description per widget class, and each entry keeps its own
 * copy to answer from. A description carries a factory, used both to place a widget on a form and,
 * in domXml, to make a short-lived one whose settings are read.
 */
#include "designer/calcora_plugin.h"

#include <QPainter>
#include <QPixmap>
#include <memory>
#include <utility>

#include "calcora/calcora.h"
#include "designer/dom_xml.h"
#include "calcora/ui/controls.h"

namespace calcora::designer {

namespace {

// A small sheet: a grey header row and column over white cells, one cell marked.
QIcon GridIcon() {
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.fillRect(1, 1, 20, 20, Qt::white);
  p.fillRect(1, 1, 20, 5, QColor(0xc0, 0xc0, 0xc0));
  p.fillRect(1, 1, 6, 20, QColor(0xc0, 0xc0, 0xc0));
  p.fillRect(13, 11, 7, 4, QColor(0x33, 0x66, 0xcc));
  p.setPen(QColor(0x60, 0x60, 0x60));
  // Drawn after the fills so that they stay visible: the marked cell fills x 13 to 19 and y 11 to
  // 14, and the lines at 13 and 11 cover its left and top edges.
  for (int x : {1, 7, 13, 20}) p.drawLine(x, 1, x, 20);
  for (int y : {1, 6, 11, 15, 20}) p.drawLine(1, y, 20, y);
  p.end();
  return QIcon(pixmap);
}

// Makes a Widget (a component: it takes the design-mode state).
template <class Widget>
std::function<QWidget*(QWidget*, bool)> Maker() {
  return [](QWidget* parent, bool designing) -> QWidget* {
    // A parent owns the new widget; without one the caller must delete it. The constructor runs
    // before the design-mode state is set and cannot rely on it.
    auto* widget = new Widget(parent);
    widget->SetDesigning(designing);
    return widget;
  };
}

// One of the controls a form around the grid uses; no icon of its own.
template <class Control>
TWidgetDescription ControlDescription(const char* className, const char* extends,
                                      const char* defaultName, QSize size, const char* toolTip) {
  // A Control needs its own Q_OBJECT: without it OwnClass would be its base's meta-object, and the
  // base's settings would be written too.
  return {.ClassName = QString::fromLatin1(className),
          .IncludeFile = QStringLiteral("calcora/ui/controls.h"),
          .Extends = QString::fromLatin1(extends),
          .DefaultName = QString::fromLatin1(defaultName),
          .DefaultSize = size,
          .ToolTip = QString::fromLatin1(toolTip),
          .WhatsThis = QString::fromLatin1(toolTip),
          .Icon = QIcon(),
          .OwnClass = &Control::staticMetaObject,
          .Make = Maker<Control>()};
}

TWidgetDescription GridDescription() {
  // OwnClass names a class above the one Make creates, so that domXml also writes the settings
  // TStringGrid declares; TCalcora's meta-object would leave them out.
  return {
      .ClassName = QStringLiteral("calcora::TCalcora"),
      .IncludeFile = QStringLiteral("calcora/calcora.h"),
      .Extends = QStringLiteral("QAbstractScrollArea"),
      .DefaultName = QStringLiteral("Calcora1"),
      .DefaultSize = QSize(320, 120),
      .ToolTip = QStringLiteral("Worksheet grid with formulas, cell formats and cell controls"),
      .WhatsThis = QStringLiteral(
          "A string grid whose every cell carries a typed record: numbers and formulas "
          "(=a1*2, @sum(a1.a9)) computed by the grid's own evaluator, texts, dates and "
          "times, each cell with its own format, alignment, font, brush, lock, bitmap and "
          "embedded controls. On a form being designed it shows its empty cells and headers."),
      .Icon = GridIcon(),
      .OwnClass = &TStringGrid::staticMetaObject,
      .Make = Maker<TCalcora>()};
}

}  // namespace

TWidgetInterface::TWidgetInterface(TWidgetDescription description, QObject* parent)
    : QObject(parent), FDescription(std::move(description)) {}

QString TWidgetInterface::domXml() const {
  // A widget of its own, never shown: its settings are those of a new one.
  const std::unique_ptr<QWidget> fresh(FDescription.Make(nullptr, false));
  // Make gets false even after initialize, so the text does not depend on FInitialized.
  return WidgetDomXml(*fresh, *FDescription.OwnClass, FDescription.ClassName, FDescription.DefaultName, FDescription.IncludeFile,
                      FDescription.Extends, FDescription.DefaultSize.width(), FDescription.DefaultSize.height());
}

TCalcoraDesignerPlugins::TCalcoraDesignerPlugins(QObject* parent) : QObject(parent) {
  // The grid's icon is painted while this array is built, and a QPixmap needs a QGuiApplication,
  // so one must exist before the collection is made.
  const TWidgetDescription descriptions[] = {
      GridDescription(),
      ControlDescription<TPanel>("calcora::TPanel", "QFrame", "Panel1", {185, 41},
                                 "Panel with bevels and a caption"),
      ControlDescription<TBevel>("calcora::TBevel", "QFrame", "Bevel1", {50, 50},
                                 "Drawn frame or line"),
      ControlDescription<TLabel>("calcora::TLabel", "QLabel", "Label1", {65, 17}, "Text label"),
      ControlDescription<TButton>("calcora::TButton", "QPushButton", "Button1", {75, 25},
                                  "Push button"),
      ControlDescription<TCheckBox>("calcora::TCheckBox", "QCheckBox", "CheckBox1", {97, 17},
                                    "Check box"),
      ControlDescription<TRadioButton>("calcora::TRadioButton", "QRadioButton", "RadioButton1",
                                       {113, 17}, "Radio button"),
      ControlDescription<TComboBox>("calcora::TComboBox", "QComboBox", "ComboBox1", {145, 24},
                                    "Combo box"),
      ControlDescription<TSpinEdit>("calcora::TSpinEdit", "QAbstractSpinBox", "SpinEdit1",
                                    {121, 24}, "Spin edit: an integer with up and down arrows"),
  };
  // Each entry copies its description, since the array ends with the constructor. The collection
  // owns the entries as their parent; the list only points to them.
  for (const TWidgetDescription& d : descriptions) FWidgets.append(new TWidgetInterface(d, this));
}

}  // namespace calcora::designer
