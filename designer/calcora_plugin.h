// The Qt Designer plugin: a custom-widget collection holding TCalcora, so that Qt
// Designer (and Qt Creator's form editor) can place the grid on a form and edit its
// published settings. A grid made for a designer is in design mode: it builds no cell
// records and draws as the base grid. A grid that a form loader (QUiLoader) makes
// through this plugin at run time is an ordinary grid.
#pragma once

#include <QList>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace calcora::designer {

class TCalcoraWidgetInterface : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  explicit TCalcoraWidgetInterface(QObject* parent = nullptr);

  QString name() const override;         // "calcora::TCalcora", the class uic makes
  QString group() const override;        // "Calcora"
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;  // "calcora/calcora.h"
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  // A new grid; in design mode once a form editor has initialised the plugin.
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override { return initialized_; }
  // Called by a form editor (never by a run-time form loader): from now on the grids
  // this plugin makes are in design mode.
  void initialize(QDesignerFormEditorInterface* core) override;
  // The default size and every published setting of a new grid, and the header.
  QString domXml() const override;

 private:
  bool initialized_ = false;
};

class TCalcoraDesignerPlugins : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit TCalcoraDesignerPlugins(QObject* parent = nullptr);
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return widgets_; }

 private:
  QList<QDesignerCustomWidgetInterface*> widgets_;
};

}  // namespace calcora::designer
