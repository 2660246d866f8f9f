/*
 * Turns the current property values of a live widget into form XML. WidgetDomXml opens the
 * document, writes the geometry, walks the meta-object's properties by index and hands each value
 * to WriteProperty, which picks the element by kind. One stream writer is shared by reference, so
 * the order of calls is the order of the text, and each helper must close the elements it opens.
 */
#include "designer/dom_xml.h"

#include <QColor>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QStringList>
#include <QXmlStreamWriter>

namespace calcora::designer {

namespace {

// "scope::key" for each key, as the designer writes enumerators (uic compiles them).
QString QualifiedKeys(const QMetaEnum& e, int value) {
  const QString scope = QString::fromLatin1(e.scope());
  // Flags give their keys joined by '|', a plain enum gives one key: "A|B" in scope S becomes
  // "S::A|S::B". A flag value of 0 without a key of its own gives an empty text, which the loop
  // skips, so no bare "S::" is written.
  const QByteArray keys = e.isFlag() ? e.valueToKeys(value) : QByteArray(e.valueToKey(value));
  QStringList out;
  for (const QByteArray& key : keys.split('|')) {
    if (!key.isEmpty()) out << scope + QStringLiteral("::") + QString::fromLatin1(key);
  }
  return out.join(QLatin1Char('|'));
}

// Writes one property; false (and nothing written) for a kind .ui files do not hold.
bool WriteProperty(QXmlStreamWriter& xml, const QMetaProperty& p, const QVariant& v) {
  auto open = [&] {
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QString::fromLatin1(p.name()));
    // Without a Qt-style setter uic must go through setProperty.
    if (!p.hasStdCppSet()) xml.writeAttribute(QStringLiteral("stdset"), QStringLiteral("0"));
  };
  // Asked of the property and before the int case, because the variant may hold an enum as a plain
  // int, which would then be written as a number.
  if (p.isEnumType()) {
    const QMetaEnum e = p.enumerator();
    const int value = v.toInt();
    // This must come before open(), or a refused value would leave a started element behind. Flags
    // pass, since a combination need not have a single key.
    if (!e.isFlag() && !e.valueToKey(value)) return false;
    open();
    xml.writeTextElement(e.isFlag() ? QStringLiteral("set") : QStringLiteral("enum"),
                         QualifiedKeys(e, value));
  } else if (v.metaType() == QMetaType::fromType<bool>()) {
    open();
    xml.writeTextElement(QStringLiteral("bool"), v.toBool() ? QStringLiteral("true")
                                                            : QStringLiteral("false"));
  } else if (v.metaType() == QMetaType::fromType<int>() ||
             v.metaType() == QMetaType::fromType<uint>()) {
    open();
    xml.writeTextElement(QStringLiteral("number"), v.toString());
  } else if (v.metaType() == QMetaType::fromType<QString>()) {
    open();
    xml.writeStartElement(QStringLiteral("string"));
    // Marks the text as not for translation, so uic writes it as a plain string.
    xml.writeAttribute(QStringLiteral("notr"), QStringLiteral("true"));
    xml.writeCharacters(v.toString());
    xml.writeEndElement();
  } else if (v.metaType() == QMetaType::fromType<QColor>()) {
    const QColor c = v.value<QColor>();
    open();
    xml.writeStartElement(QStringLiteral("color"));
    xml.writeTextElement(QStringLiteral("red"), QString::number(c.red()));
    xml.writeTextElement(QStringLiteral("green"), QString::number(c.green()));
    xml.writeTextElement(QStringLiteral("blue"), QString::number(c.blue()));
    xml.writeEndElement();
  } else {
    return false;
  }
  xml.writeEndElement();
  return true;
}

// Written by hand because geometry is a QWidget property, below the index where the caller's loop
// starts for a widget class. The size is the one passed in, such as 320 by 120 for the grid, not
// the widget's current one.
void WriteGeometry(QXmlStreamWriter& xml, int width, int height) {
  xml.writeStartElement(QStringLiteral("property"));
  xml.writeAttribute(QStringLiteral("name"), QStringLiteral("geometry"));
  xml.writeStartElement(QStringLiteral("rect"));
  xml.writeTextElement(QStringLiteral("x"), QStringLiteral("0"));
  xml.writeTextElement(QStringLiteral("y"), QStringLiteral("0"));
  xml.writeTextElement(QStringLiteral("width"), QString::number(width));
  xml.writeTextElement(QStringLiteral("height"), QString::number(height));
  xml.writeEndElement();
  xml.writeEndElement();
}

}  // namespace

QString WidgetDomXml(const QObject& widget, const QMetaObject& firstOwnClass,
                     const QString& className, const QString& name, const QString& header,
                     const QString& extends, int width, int height) {
  QString text;
  QXmlStreamWriter xml(&text);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(1);
  xml.writeStartElement(QStringLiteral("ui"));
  xml.writeAttribute(QStringLiteral("language"), QStringLiteral("c++"));
  xml.writeStartElement(QStringLiteral("widget"));
  xml.writeAttribute(QStringLiteral("class"), className);
  xml.writeAttribute(QStringLiteral("name"), name);
  WriteGeometry(xml, width, height);
  const QMetaObject* meta = widget.metaObject();
  // propertyCount() includes inherited properties, which come first, so the superclass's count is
  // the index of the first own one: with 60 inherited, at 0 to 59, the loop starts at 60. This
  // holds only if firstOwnClass is the widget's class or one of its bases.
  const int first = firstOwnClass.superClass() ? firstOwnClass.superClass()->propertyCount() : 0;
  for (int i = first; i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    // A resettable setting of a new widget is at its reset state, which the form then
    // keeps by not naming it: the fixed colour stays the palette's button face instead of
    // the colour that face has where the form was made.
    if (p.isWritable() && p.isDesignable() && !p.isResettable()) WriteProperty(xml, p, p.read(&widget));
  }
  xml.writeEndElement();  // widget

  // A sibling of the widget element, which must be closed by now. The class text has to match the
  // widget's class attribute, so both come from className.
  xml.writeStartElement(QStringLiteral("customwidgets"));
  xml.writeStartElement(QStringLiteral("customwidget"));
  xml.writeTextElement(QStringLiteral("class"), className);
  xml.writeTextElement(QStringLiteral("extends"), extends);
  xml.writeTextElement(QStringLiteral("header"), header);
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndElement();  // ui
  return text;
}

}  // namespace calcora::designer
