// The application object: errors that leave event handlers, the message-loop turn,
// regional settings.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "qt_test_support.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/message_loop.h"
#include "calcora/ui/application.h"
#include "calcora/ui/controls.h"

namespace calcora {
namespace {

TEST(Application, AnErrorFromAButtonsHandlerIsShownAndTheProgramGoesOn) {
  ASSERT_NE(TApplication::Instance(), nullptr);
  // The list of shown errors is shared by the tests, so it is emptied first; the exact comparison
  // after the first click would also count leftovers.
  testing::ShownErrors().clear();
  QWidget window;
  window.resize(200, 100);
  TButton button(&window);
  button.SetBounds(10, 10, 100, 25);
  int clicks = 0;
  button.OnClick = [&] {
    ++clicks;
    throw EConvertError::InvalidFloat("1e39x");
  };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(testing::ShownErrors(), (std::vector<std::string>{"'1e39x' is not a valid floating point value"}));
  // Still working: the next click runs the handler again and is shown again.
  button.OnClick = [&] {
    // Both handlers count in the same variable, so the final 2 means each of them ran once.
    ++clicks;
    throw EOverflow();
  };
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  // This must stop the test on failure, because the next line indexes the second entry.
  ASSERT_EQ(testing::ShownErrors().size(), 2u);
  EXPECT_EQ(testing::ShownErrors()[1], "Floating point overflow");
  // The exception cut the click short, yet the button must not stay pressed.
  EXPECT_FALSE(button.isDown());
  testing::ShownErrors().clear();
}

TEST(Application, TheMessageLoopTurnDispatchesPendingEvents) {
  ASSERT_NE(GetMessageLoopHook(), nullptr);
  // Two intervals of waiting keep a turn taken by an earlier test from suppressing this one.
  std::this_thread::sleep_for(2 * TApplication::MessageLoopTurnInterval);
  bool ran = false;
  // A zero timer fires only when events are dispatched, so the flag shows that the turn did so.
  QTimer::singleShot(0, [&] { ran = true; });
  ProcessMessages();
  EXPECT_TRUE(ran);
}

TEST(Application, TurnsAskedForInQuickSuccessionDispatchOncePerInterval) {
  std::this_thread::sleep_for(2 * TApplication::MessageLoopTurnInterval);
  // Taken before the first turn, while the end is read after the second, so the measured time is
  // never shorter than the real gap. If it is below the interval, the second turn surely fell
  // inside it.
  const auto start = std::chrono::steady_clock::now();
  ProcessMessages();  // dispatches, and starts the interval
  int ran = 0;
  // Queued after the first turn, so only a later one can run it.
  QTimer::singleShot(0, [&] { ++ran; });
  ProcessMessages();
  const bool withinInterval =
      std::chrono::steady_clock::now() - start < TApplication::MessageLoopTurnInterval;
  if (withinInterval) {
    EXPECT_EQ(ran, 0);
  }  // else a loaded machine may have passed the interval
  std::this_thread::sleep_for(2 * TApplication::MessageLoopTurnInterval);
  ProcessMessages();
  // The timer is single-shot: the count is 1 whether this turn ran it or, on a slow machine, the
  // second one did.
  EXPECT_EQ(ran, 1);
}

TEST(Application, AnErrorRaisedWhileShowingAnotherGoesToTheLog) {
  testing::ShownErrors().clear();
  TApplication* app = TApplication::Instance();
  // The application object outlives this test, so its handler is kept here and put back before the
  // checks.
  const auto show = app->ShowException;
  // A handler that raises again while the first error is on show, as a repaint behind
  // a message box might: no second box, and the first one still shows.
  app->ShowException = [&](const std::string& message) {
    testing::ShownErrors().push_back(message);
    // If this nested error were shown too, it would enter this same handler again and recurse
    // without end.
    app->HandleException(EZeroDivide());
  };
  app->HandleException(EOverflow());
  app->ShowException = show;
  EXPECT_EQ(testing::ShownErrors(), (std::vector<std::string>{"Floating point overflow"}));
  // Once shown, the next error is shown again.
  app->HandleException(EDivByZero());
  // Goes through the restored handler, which appends to the same list, so the newest entry is the
  // one to check.
  EXPECT_EQ(testing::ShownErrors().back(), "Division by zero");
  testing::ShownErrors().clear();
}

class RegionalSettings : public ::testing::Test {
 protected:
  // Loading a locale changes settings shared by the whole program; this runs after a failed test
  // as well.
  void TearDown() override { ResetSettings(); }
};

TEST_F(RegionalSettings, AreReadFromTheLocale) {
  struct Case {
    QLocale locale;
    // Separators are strings rather than single characters: the Swedish thousands separator takes
    // two bytes.
    const char *thousands, *decimal, *currency;
    int currencyFormat, negCurrFormat;
    const char* dateSeparator;
    TDateOrder order;
    const char* timeSeparator;
  };
  const Case cases[] = {
      {.locale = QLocale(QLocale::German, QLocale::Germany), .thousands = ".", .decimal = ",",
       .currency = "\xE2\x82\xAC", .currencyFormat = 3, .negCurrFormat = 8, .dateSeparator = ".",
       .order = TDateOrder::DMY, .timeSeparator = ":"},
      {.locale = QLocale(QLocale::English, QLocale::UnitedStates), .thousands = ",", .decimal = ".",
       .currency = "$", .currencyFormat = 0, .negCurrFormat = 0, .dateSeparator = "/",
       .order = TDateOrder::MDY, .timeSeparator = ":"},
      {.locale = QLocale(QLocale::Swedish, QLocale::Sweden), .thousands = "\xC2\xA0",
       .decimal = ",", .currency = "kr", .currencyFormat = 3, .negCurrFormat = 8,
       .dateSeparator = "-", .order = TDateOrder::YMD, .timeSeparator = ":"},
  };
  // Nothing is reset between locales, so each load must replace what the previous one left, such
  // as the date order going from DMY to MDY.
  for (const Case& c : cases) {
    TApplication::LoadRegionalSettings(c.locale);
    const FormatSettings& s = Settings();
    const std::string name = c.locale.name().toStdString();
    EXPECT_EQ(s.ThousandSeparator, c.thousands) << name;
    EXPECT_EQ(s.DecimalSeparator, c.decimal) << name;
    EXPECT_EQ(s.CurrencyString, c.currency) << name;
    EXPECT_EQ(s.CurrencyFormat, c.currencyFormat) << name;
    EXPECT_EQ(s.NegCurrFormat, c.negCurrFormat) << name;
    EXPECT_EQ(s.DateSeparator, c.dateSeparator) << name;
    EXPECT_EQ(s.ShortDateOrder, c.order) << name;
    EXPECT_EQ(s.TimeSeparator, c.timeSeparator) << name;
    // Compared with the locale's own texts, not literals, since these come from Qt's locale data.
    EXPECT_EQ(s.TimeAMString, c.locale.amText().toStdString()) << name;
    EXPECT_EQ(s.TimePMString, c.locale.pmText().toStdString()) << name;
  }
}

TEST_F(RegionalSettings, TheCLocaleGivesTheDefaults) {
  // German goes first so that the defaults must be put back: its decimal separator is a comma, and
  // the check below expects a point.
  TApplication::LoadRegionalSettings(QLocale(QLocale::German));
  TApplication::LoadRegionalSettings(QLocale::c());
  const FormatSettings& s = Settings();
  // A fresh object that the loads do not touch, unlike the shared settings.
  const FormatSettings defaults;
  EXPECT_EQ(s.ThousandSeparator, ",");
  EXPECT_EQ(s.DecimalSeparator, ".");
  EXPECT_EQ(s.CurrencyString, "$");
  EXPECT_EQ(s.CurrencyFormat, 0);
  EXPECT_EQ(s.NegCurrFormat, 0);
  EXPECT_EQ(s.DateSeparator, "/");
  EXPECT_EQ(s.ShortDateOrder, TDateOrder::MDY);
  EXPECT_EQ(s.TimeSeparator, ":");
  EXPECT_EQ(s.TimeAMString, defaults.TimeAMString);
  EXPECT_EQ(s.TimePMString, defaults.TimePMString);
}

}  // namespace
}  // namespace calcora
