// The Qt Designer plugin: a custom-widget collection holding TCalcora and the
// controls a form around it uses (panel, label, button, check box, radio button,
// combo box, spin edit, bevel), so that Qt Designer (and Qt Creator's form editor) can
// place them on a form and edit their published settings. A widget made for a designer
// is in design mode: the grid then builds no cell records and draws as the base grid.
// A widget that a form loader (QUiLoader) makes through this plugin at run time is an
// ordinary one.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>

namespace calcora::designer {

// What the designer is told of one widget class.
struct TWidgetDescription {
  QString ClassName;    // as uic writes it, e.g. "calcora::TCalcora"
  QString IncludeFile;  // the header uic includes
  QString Extends;      // the Qt class a form loader falls back to without the plugin
  QString DefaultName;  // of the first one placed on a form
  QSize DefaultSize;
  QString ToolTip;
  QString WhatsThis;
  QIcon Icon;
  const QMetaObject* OwnClass;  // the first of our classes: its settings and those below
  std::function<QWidget*(QWidget* parent, bool designing)> Make;
};

class TWidgetInterface : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  TWidgetInterface(TWidgetDescription description, QObject* parent);

  QString name() const override { return FDescription.ClassName; }
  QString group() const override { return QStringLiteral("Calcora"); }
  QString toolTip() const override { return FDescription.ToolTip; }
  QString whatsThis() const override { return FDescription.WhatsThis; }
  QString includeFile() const override { return FDescription.IncludeFile; }
  QIcon icon() const override { return FDescription.Icon; }
  bool isContainer() const override { return false; }
  // A new widget; in design mode once a form editor has initialised the plugin.
  QWidget* createWidget(QWidget* parent) override { return FDescription.Make(parent, FInitialized); }
  bool isInitialized() const override { return FInitialized; }
  // Called by a form editor (never by a run-time form loader): from now on the widgets
  // this entry makes are in design mode.
  void initialize(QDesignerFormEditorInterface*) override { FInitialized = true; }
  // The default size and every published setting of a new widget, and its header.
  QString domXml() const override;

 private:
  TWidgetDescription FDescription;
  bool FInitialized = false;
};

class TCalcoraDesignerPlugins : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit TCalcoraDesignerPlugins(QObject* parent = nullptr);
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return FWidgets; }

 private:
  QList<QDesignerCustomWidgetInterface*> FWidgets;
};

}  // namespace calcora::designer
