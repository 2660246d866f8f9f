// The built Qt Designer plugin, loaded once per test program, and the grid it makes.
#pragma once

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "calcora/calcora.h"

namespace calcora::testing {

// The collection's entry for `className`, or nullptr (with a test failure) when the
// plugin does not load or does not hold it.
inline QDesignerCustomWidgetInterface* CollectionEntry(const QString& className) {
  static QPluginLoader loader(QStringLiteral(CALCORA_DESIGNER_PLUGIN));
  QObject* instance = loader.instance();
  EXPECT_NE(instance, nullptr) << loader.errorString().toStdString();
  auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(instance);
  EXPECT_NE(collection, nullptr);
  if (!collection) return nullptr;
  for (QDesignerCustomWidgetInterface* widget : collection->customWidgets()) {
    if (widget->name() == className) return widget;
  }
  ADD_FAILURE() << "the collection holds no " << className.toStdString();
  return nullptr;
}

// The grid's entry.
inline QDesignerCustomWidgetInterface* GridPlugin() {
  return CollectionEntry(QStringLiteral("calcora::TCalcora"));
}

// A widget the plugin made, as the grid. In a static build the plugin carries its own
// copy of the grid's code (so qobject_cast, which compares meta-objects, says no); the
// class and its layout are the same, so the test reads it through its own declaration.
inline TCalcora* AsGrid(QWidget* widget) {
  EXPECT_NE(widget, nullptr);
  if (!widget) return nullptr;
  EXPECT_STREQ(widget->metaObject()->className(), "calcora::TCalcora");
  return static_cast<TCalcora*>(static_cast<QAbstractScrollArea*>(widget));
}

}  // namespace calcora::testing
