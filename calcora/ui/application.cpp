// TApplication: the application object.
//
// Sections:
//   1. Life — construction (error display, message-loop turn, regional settings).
//   2. Errors — notify() catching what leaves an event handler; HandleException.
//   3. Regional settings — separators, currency placement, date order, AM/PM texts
//      read from a QLocale.
//
// Call flow: Qt event → notify → QApplication::notify → handler throws → catch →
// HandleException → ShowException (message box) → the event loop goes on.
#include "calcora/ui/application.h"

#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdio>

#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/message_loop.h"
#include "calcora/ui/guard.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Life
// ---------------------------------------------------------------------------

namespace {

// The evaluator's turn of the message loop: pending events are dispatched. A sweep
// over a big sheet asks for a turn after every formula; asking Qt each time costs more
// than the formula itself, so the turn dispatches at most once per millisecond, which
// still keeps the window responsive during a long computation.
void ProcessPendingEvents() {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point lastTurn{};
  const Clock::time_point now = Clock::now();
  if (now - lastTurn < TApplication::MessageLoopTurnInterval) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  lastTurn = Clock::now();
}

void ShowInMessageBox(const std::string& message) {
  // The box takes the keyboard; once it is closed, the window and the widget that had
  // it get it back. A window manager would hand the activation back to the window;
  // without one (a bare X server, a kiosk) nothing does, and every key typed afterwards
  // would be lost until a click.
  const QPointer<QWidget> window = QApplication::activeWindow();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  QMessageBox::critical(window, QApplication::applicationDisplayName(), QString::fromStdString(message));
  if (!window || !window->isVisible()) return;
  window->activateWindow();
  if (focus && focus->window() == window) focus->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  ShowException = ShowInMessageBox;
  SetMessageLoopHook(&ProcessPendingEvents);
  LoadRegionalSettings(QLocale::system());
}

TApplication::~TApplication() {
  if (GetMessageLoopHook() == &ProcessPendingEvents) SetMessageLoopHook(nullptr);
}

TApplication* TApplication::Instance() {
  return qobject_cast<TApplication*>(QCoreApplication::instance());
}

// ---------------------------------------------------------------------------
// 2. Errors
// ---------------------------------------------------------------------------

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // A last net only: our event handlers and slots catch their own errors (Guard).
  bool handled = false;
  Guard([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

void HandleEscapedError(std::exception_ptr error) noexcept {
  auto show = [](const std::exception& e) {
    if (TApplication* app = TApplication::Instance())
      app->HandleException(e);
    else
      std::fprintf(stderr, "%s\n", e.what());
  };
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    show(e);
  } catch (...) {
    show(EPlatformError("An unknown error occurred"));
  }
}

void TApplication::HandleException(const std::exception& e) {
  // An error raised while another is on show (say, by a repaint behind the message
  // box) goes to the log instead: stacking a box per repaint would never end.
  static bool showing = false;
  if (showing || !ShowException) {
    std::fprintf(stderr, "%s\n", e.what());
    return;
  }
  showing = true;
  try {
    ShowException(e.what());
  } catch (const std::exception& inner) {
    std::fprintf(stderr, "%s\n%s\n", e.what(), inner.what());
  } catch (...) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  showing = false;
}

// ---------------------------------------------------------------------------
// 3. Regional settings
// ---------------------------------------------------------------------------

namespace {

// The settings hold one character per separator; a locale's may come with
// direction marks around it.
bool IsDirectionMark(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
         (u >= 0x2066 && u <= 0x2069);
}

std::string OneCharacter(const QString& text, const std::string& fallback) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (IsDirectionMark(text[i])) continue;
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return text.mid(i, n).toStdString();
  }
  return fallback;
}

// A currency text reduced to a shape: "$" for the symbol, "1" for the number,
// " " for any space, "-" for any minus sign.
std::string CurrencyShape(const QLocale& locale, qlonglong value) {
  QString text = locale.toCurrencyString(value, QStringLiteral("$"));
  text.replace(locale.toString(qlonglong{1}), QStringLiteral("1"));
  text.replace(locale.negativeSign(), QStringLiteral("-"));
  std::string shape;
  for (QChar c : text) {
    if (IsDirectionMark(c)) continue;
    if (c.isSpace()) shape += ' ';
    else if (c.unicode() == 0x2212) shape += '-';
    else if (c.unicode() < 0x80) shape += static_cast<char>(c.unicode());
  }
  return shape;
}

template <std::size_t N>
int IndexOf(const std::array<const char*, N>& shapes, const std::string& shape) {
  for (std::size_t i = 0; i < N; ++i) {
    if (shape == shapes[i]) return static_cast<int>(i);
  }
  return -1;
}

void LoadCurrencyFormats(const QLocale& locale, FormatSettings& s) {
  static constexpr std::array<const char*, 4> kPositive = {"$1", "1$", "$ 1", "1 $"};
  static constexpr std::array<const char*, 16> kNegative = {
      "($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",   "1-$",   "1$-",
      "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  const int positive = IndexOf(kPositive, CurrencyShape(locale, 1));
  if (positive >= 0) s.CurrencyFormat = static_cast<std::uint8_t>(positive);
  const int negative = IndexOf(kNegative, CurrencyShape(locale, -1));
  // A shape outside the table: a leading minus before the positive form.
  static constexpr std::array<std::uint8_t, 4> kMinusBefore = {1, 5, 9, 8};
  s.NegCurrFormat = negative >= 0 ? static_cast<std::uint8_t>(negative)
                                  : kMinusBefore[s.CurrencyFormat];
}

// The fields of a date or time format in the order they appear, and the first
// separator between them. Quoted literals are skipped.
struct FormatShape {
  std::string fields;  // e.g. "dMy"
  QString separator;
};

FormatShape ShapeOf(const QString& format, const QString& fieldLetters) {
  FormatShape shape;
  bool quoted = false;
  for (QChar c : format) {
    if (c == u'\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (fieldLetters.contains(c)) {
      const char field = c == u'H' ? 'h' : c.toLatin1();  // 24- and 12-hour alike
      if (shape.fields.find(field) == std::string::npos) shape.fields += field;
    } else if (!c.isLetter() && !c.isSpace() && !IsDirectionMark(c) && shape.separator.isEmpty() &&
               !shape.fields.empty()) {
      shape.separator = c;
    }
  }
  return shape;
}

void LoadDateFormat(const QLocale& locale, FormatSettings& s) {
  const FormatShape shape = ShapeOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("dMy"));
  if (!shape.separator.isEmpty()) s.DateSeparator = shape.separator.toStdString();
  const auto day = shape.fields.find('d'), month = shape.fields.find('M'),
             year = shape.fields.find('y');
  if (day == std::string::npos || month == std::string::npos) return;
  if (year != std::string::npos && year < day && year < month)
    s.ShortDateOrder = TDateOrder::YMD;
  else
    s.ShortDateOrder = month < day ? TDateOrder::MDY : TDateOrder::DMY;
}

// The digits in the group next to the decimal separator and in each one before it, as
// the locale writes a long number (3 and 2 where it writes 1,23,45,67,890).
void LoadGroupSizes(const QLocale& locale, FormatSettings& s) {
  const QString separator = locale.groupSeparator();
  if (separator.isEmpty()) return;
  const QStringList groups = locale.toString(qlonglong{1234567890}).split(separator);
  if (groups.size() < 3) return;
  s.GroupSize = static_cast<std::uint8_t>(groups[groups.size() - 1].size());
  s.SecondaryGroupSize = static_cast<std::uint8_t>(groups[groups.size() - 2].size());
}

}  // namespace

void TApplication::LoadRegionalSettings(const QLocale& locale) {
  ResetSettings();
  if (locale.language() == QLocale::C) return;  // the C locale: the defaults
  FormatSettings& s = Settings();
  s.ThousandSeparator = OneCharacter(locale.groupSeparator(), s.ThousandSeparator);
  s.DecimalSeparator = OneCharacter(locale.decimalPoint(), s.DecimalSeparator);
  LoadGroupSizes(locale, s);
  const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
  if (!symbol.isEmpty()) s.CurrencyString = symbol.toStdString();
  LoadCurrencyFormats(locale, s);
  LoadDateFormat(locale, s);
  const FormatShape time = ShapeOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral("hHms"));
  if (!time.separator.isEmpty()) s.TimeSeparator = time.separator.toStdString();
  if (!locale.amText().isEmpty()) s.TimeAMString = locale.amText().toStdString();
  if (!locale.pmText().isEmpty()) s.TimePMString = locale.pmText().toStdString();
}

}  // namespace calcora
