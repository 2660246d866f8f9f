// Shared support for the Qt tests (tests/qt_main.cpp).
#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

namespace calcora::testing {
// Messages the application object would have shown in a message box, oldest first.
std::vector<std::string>& ShownErrors();

// Whether a US keyboard needs Shift held for this character.
inline bool NeedsShift(char ch) {
  if (ch >= 'A' && ch <= 'Z') return true;
  return std::string_view("~!@#$%^&*()_+{}|:\"<>?").find(ch) != std::string_view::npos;
}

// Types text (UTF-8) as a keyboard does: each key goes to the widget that has the focus
// then (the grid first, its editor once open), and a character that needs Shift comes
// with the Shift key pressed before it and released after it, as a real keyboard sends.
inline void TypeText(QWidget* fallback, std::string_view text) {
  auto target = [fallback] {
    QWidget* w = QApplication::focusWidget();
    return w ? w : fallback;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (static_cast<unsigned char>(ch) >= 0x80) {
      // A character beyond ASCII (typed with a keyboard layout of its locale): one key
      // whose code is the character's, as Qt gives it, and whose text is the character.
      std::size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      const QString character = QString::fromUtf8(text.data() + i, static_cast<qsizetype>(n));
      const auto key = static_cast<Qt::Key>(character.toUcs4().value(0));
      QTest::sendKeyEvent(QTest::Press, target(), key, character, Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, target(), key, character, Qt::NoModifier);
      i += n - 1;
      continue;
    }
    const bool shift = NeedsShift(ch);
    if (shift) QTest::keyPress(target(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(target(), ch, shift ? Qt::ShiftModifier : Qt::NoModifier);
    if (shift) QTest::keyRelease(target(), Qt::Key_Shift, Qt::NoModifier);
  }
}

// A key with its modifiers pressed and released around it, as a keyboard sends it.
inline void PressKey(QWidget* fallback, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  auto target = [fallback] {
    QWidget* w = QApplication::focusWidget();
    return w ? w : fallback;
  };
  const std::pair<Qt::KeyboardModifier, Qt::Key> held[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                            {Qt::ControlModifier, Qt::Key_Control},
                                                            {Qt::AltModifier, Qt::Key_Alt}};
  Qt::KeyboardModifiers down;
  for (auto [mod, modKey] : held)
    if (mods & mod) {
      down |= mod;
      QTest::keyPress(target(), modKey, down);
    }
  QTest::keyClick(target(), key, mods);
  for (auto [mod, modKey] : held)
    if (mods & mod) {
      down &= ~mod;
      QTest::keyRelease(target(), modKey, down);
    }
}

// Adds up the area a widget is asked to paint (a scroll step must paint less than the view).
// What a window shows: its backing store's pixels, not a fresh rendering.
inline QImage ShownPixels(QWidget& window) {
  return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
}

// What the window shows once it and everything on it are painted again.
inline QImage RepaintedWhole(QWidget& window) {
  window.update();
  for (QWidget* child : window.findChildren<QWidget*>()) child->update();
  QApplication::processEvents();
  return ShownPixels(window);
}

// The viewport's area in pixels, to weigh how much a step painted (PaintWatch::Area).
inline long long ViewArea(const QAbstractScrollArea& view) {
  return static_cast<long long>(view.viewport()->width()) * view.viewport()->height();
}

// Press at `from`, move through the middle to `to`, release: a user's drag.
inline void DragOn(QWidget* view, QPoint from, QPoint to) {
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  QTest::mouseMove(view, (from + to) / 2);
  QTest::mouseMove(view, to);
  QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* view) { view->installEventFilter(this); }
  long long Area = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
        Area += static_cast<long long>(r.width()) * r.height();
    }
    return false;
  }
};
}  // namespace calcora::testing
