#include "designer/calcora_plugin.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "calcora/calcora.h"
#include "designer/dom_xml.h"

namespace calcora::designer {

namespace {

// A new grid on a form gets this size, in pixels.
constexpr int DefaultWidth = 320;
constexpr int DefaultHeight = 120;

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
  for (int x : {1, 7, 13, 20}) p.drawLine(x, 1, x, 20);
  for (int y : {1, 6, 11, 15, 20}) p.drawLine(1, y, 20, y);
  p.end();
  return QIcon(pixmap);
}

}  // namespace

TCalcoraWidgetInterface::TCalcoraWidgetInterface(QObject* parent) : QObject(parent) {}

QString TCalcoraWidgetInterface::name() const { return QStringLiteral("calcora::TCalcora"); }
QString TCalcoraWidgetInterface::group() const { return QStringLiteral("Calcora"); }
QString TCalcoraWidgetInterface::includeFile() const { return QStringLiteral("calcora/calcora.h"); }
QIcon TCalcoraWidgetInterface::icon() const { return GridIcon(); }

QString TCalcoraWidgetInterface::toolTip() const {
  return QStringLiteral("Worksheet grid with formulas, cell formats and cell controls");
}

QString TCalcoraWidgetInterface::whatsThis() const {
  return QStringLiteral(
      "A string grid whose every cell carries a typed record: numbers and formulas "
      "(=a1*2, @sum(a1..a9)) computed by the grid's own evaluator, texts, dates and "
      "times, each cell with its own format, alignment, font, brush, lock, bitmap and "
      "embedded controls. On a form being designed it shows its empty cells and headers.");
}

QWidget* TCalcoraWidgetInterface::createWidget(QWidget* parent) {
  auto* grid = new TCalcora(parent);
  grid->SetDesigning(initialized_);
  return grid;
}

void TCalcoraWidgetInterface::initialize(QDesignerFormEditorInterface*) { initialized_ = true; }

QString TCalcoraWidgetInterface::domXml() const {
  const TCalcora grid;
  return WidgetDomXml(grid, TStringGrid::staticMetaObject, name(), QStringLiteral("Calcora1"),
                      includeFile(), QStringLiteral("QAbstractScrollArea"), DefaultWidth,
                      DefaultHeight);
}

TCalcoraDesignerPlugins::TCalcoraDesignerPlugins(QObject* parent) : QObject(parent) {
  widgets_.append(new TCalcoraWidgetInterface(this));
}

}  // namespace calcora::designer
