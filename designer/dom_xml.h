// The form-description (.ui) text of a widget's published settings, as a form designer
// stores them: one <property> per Qt property that the widget's own classes declare,
// written with its current value in the element for its kind.
#pragma once

#include <QString>

class QMetaObject;
class QObject;

namespace calcora::designer {

// A <ui> document holding `widget` as a <widget> of class `className` named `name`,
// with its geometry (`width` × `height` at 0,0) and every property that the classes
// from `firstOwnClass` down to the widget's own class declare (those of Qt's classes
// above it are left to the designer) except the resettable ones, left at their reset
// state, then a <customwidgets> entry that names the
// header uic includes and the Qt class it extends. Properties of a kind with no .ui
// element are left out.
QString WidgetDomXml(const QObject& widget, const QMetaObject& firstOwnClass,
                     const QString& className, const QString& name, const QString& header,
                     const QString& extends, int width, int height);

}  // namespace calcora::designer
