// Events of the grid and the controls as Qt delivers them: a handler may clear its
// own event while it runs, and an error a handler raises stops in our own code,
// where the application's handler shows it, before it can reach Qt's frames.
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>

#include "grid_probe.h"
#include "qt_test_support.h"
#include "calcora/runtime/errors.h"
#include "calcora/ui/controls.h"

namespace calcora::testing {
namespace {

// Runs event handlers of the grid and of the controls under two kinds of stress: a handler that
// empties its own event while it runs, and a handler that throws. Both kinds are table driven,
// with each case naming an event, setting its handler and triggering it. Deliver, KeyTo and
// ClickViewport hand events straight to the receiver, so an error that the receiving code lets
// through would reach the test itself. Caught errors are read back from ShownErrors, a list that
// outlives a single test and is therefore cleared around each one.
class EventsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    ShownErrors().clear();
    grid->SetRowCount(100);  // room to scroll
    grid->SetCells(1, 1, "old");
  }
  void TearDown() override { ShownErrors().clear(); }

  // Straight to the handlers, past notify (the application's last net).
  static bool Deliver(QObject* receiver, QEvent&& event) { return receiver->event(&event); }
  // Sends a press without a release. The text is what makes a key printable; Tab is sent with
  // none.
  void KeyTo(QObject* receiver, Qt::Key key, const QString& text = {}) {
    Deliver(receiver, QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  }
  // Press and release go to the centre of the cell. The last button argument is the state after
  // the event, so the release carries NoButton although the left button caused it.
  void ClickViewport(Longint c, Longint r) {
    const QPointF at = Center(c, r), global = grid->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
    grid->DeliverToViewport(&press);
    grid->DeliverToViewport(&release);
  }

  // Sets `event` to a handler that clears it, then copies `note` (a long text, on the
  // heap) into `seen`: a handler freed while it runs reads freed memory. Answers
  // whether the event is empty afterwards.
  template <typename Event>
  std::function<bool()> SelfClearing(Event& event) {
    // The copy n, the reference event and this all live inside the closure, so both statements
    // depend on it: once event is nullptr, the caller must still hold the closure for the second
    // one to work. The variadic parameters let one lambda fit events of different signatures.
    event = [this, &event, n = note](auto&&...) {
      event = nullptr;
      seen = n;
    };
    // Captures the event by reference, so it reads the state at the time it is called, not at the
    // time the handler was set.
    return [&event] { return !event; };
  }

  const std::string note = std::string(64, 'n');
  std::string seen;
};

TEST_F(EventsTest, AHandlerMayClearItsOwnEventWhileItRuns) {
  grid->SetOptions(grid->Options() | goEditing | goRowMoving | goColMoving);
  struct TCase {
    const char* name;
    std::function<std::function<bool()>()> arm;  // sets the event to clear itself
    std::function<void()> trigger;               // what a user or the program does
  };
  // The cases share one grid and build on each other: the click goes to (2, 2), Key_Down goes on
  // to (2, 3) and MoveCurrent to (3, 3), so each of these is a real move.
  const TCase cases[] = {
      {.name = "OnKeyPress", .arm = [this] { return SelfClearing(grid->OnKeyPress); },
       .trigger = [this] { Type("a"); }},
      {.name = "OnClick by mouse", .arm = [this] { return SelfClearing(grid->OnClick); },
       .trigger = [this] { Click(2, 2); }},
      {.name = "OnClick by keyboard", .arm = [this] { return SelfClearing(grid->OnClick); },
       .trigger = [this] { Key(Qt::Key_Down); }},
      {.name = "OnSelectCell", .arm = [this] { return SelfClearing(grid->OnSelectCell); },
       .trigger = [this] { grid->MoveCurrent(3, 3); }},
      {.name = "OnTopLeftChanged", .arm = [this] { return SelfClearing(grid->OnTopLeftChanged); },
       .trigger = [this] { grid->SetTopRow(3); }},
      {.name = "OnDrawCell", .arm = [this] { return SelfClearing(grid->OnDrawCell); },
       .trigger = [this] { grid->viewport()->repaint(); }},
      {.name = "OnRowMoved", .arm = [this] { return SelfClearing(grid->OnRowMoved); },
       .trigger = [this] { grid->MoveRow(1, 2); }},
      {.name = "OnColumnMoved", .arm = [this] { return SelfClearing(grid->OnColumnMoved); },
       .trigger = [this] { grid->MoveColumn(1, 2); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // Set one case at a time, just before its trigger. A trigger can fire several events, as a
    // click that moves also asks OnSelectCell, and would use up handlers meant for later cases.
    const std::function<bool()> cleared = c.arm();
    c.trigger();
    // seen was emptied before the trigger, so equality shows both that the handler ran and that
    // its captures were still readable after the event was cleared.
    EXPECT_EQ(seen, note);
    EXPECT_TRUE(cleared());
  }
}

TEST_F(EventsTest, AControlsHandlerMayClearItsOwnEventWhileItRuns) {
  QWidget window;
  TButton button(&window);
  TSpinEdit spin(&window);
  TMenuItem item(&window);
  struct TCase {
    const char* name;
    std::function<bool()> cleared;
    std::function<void()> trigger;
  };
  // Here all handlers are set while the table is built, which works because each case has an event
  // of its own. The window is not shown, so focus changes are delivered as hand-made events.
  const TCase cases[] = {
      {.name = "a button's OnClick", .cleared = SelfClearing(button.OnClick),
       .trigger = [&] { button.click(); }},
      {.name = "OnEnter", .cleared = SelfClearing(button.OnEnter),
       .trigger = [&] { Deliver(&button, QFocusEvent(QEvent::FocusIn, Qt::TabFocusReason)); }},
      {.name = "OnExit", .cleared = SelfClearing(button.OnExit),
       .trigger = [&] { Deliver(&button, QFocusEvent(QEvent::FocusOut, Qt::TabFocusReason)); }},
      {.name = "OnChange", .cleared = SelfClearing(spin.OnChange), .trigger = [&] { spin.SetValue(4); }},
      {.name = "a menu item's OnClick", .cleared = SelfClearing(item.OnClick),
       .trigger = [&] { item.trigger(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    c.trigger();
    EXPECT_EQ(seen, note);
    EXPECT_TRUE(c.cleared());
  }
}

TEST_F(EventsTest, AnErrorInAHandlerStopsInOurCodeAndIsShown) {
  grid->SetOptions(grid->Options() | goEditing | goTabs);
  // Makes a handler that accepts whatever arguments the event passes and throws. Holding the bare
  // pointer is enough because the texts passed in are string literals.
  auto raise = [](const char* what) { return [what](auto&&...) { throw EPlatformError(what); }; };
  struct TCase {
    const char* name;
    std::function<void()> deliver;  // arms a raising handler, then delivers
  };
  // Each case throws its own name, so the comparison with ShownErrors below tells which handler
  // failed and that it was reported exactly once.
  const TCase cases[] = {
      {.name = "key",
       .deliver = [&, this] {
         grid->OnKeyPress = raise("key");
         KeyTo(grid.get(), Qt::Key_A, "a");
       }},
      {.name = "key in the editor",
       .deliver = [&, this] {
         // The editor is opened before the throwing handler is set, so the one error comes from
         // the key sent to the editor.
         Key(Qt::Key_F2);
         grid->OnKeyPress = raise("key in the editor");
         KeyTo(grid->InplaceEditor(), Qt::Key_A, "a");
       }},
      {.name = "Tab",
       .deliver = [&, this] {
         grid->OnSelectCell = raise("Tab");
         KeyTo(grid.get(), Qt::Key_Tab);
       }},
      {.name = "mouse",
       .deliver = [&, this] {
         grid->OnClick = raise("mouse");
         ClickViewport(2, 2);
       }},
      {.name = "wheel",
       .deliver = [&, this] {
         grid->OnTopLeftChanged = raise("wheel");
         // An angle delta of -120 is one notch of an ordinary wheel, turned down; the 100 rows
         // leave room for the top row to change.
         QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         grid->DeliverToViewport(&wheel);
       }},
      {.name = "scroll bar",
       .deliver = [&, this] {
         grid->OnTopLeftChanged = raise("scroll bar");
         // This path starts from the scroll bar's value change, not from an event delivered to the
         // grid.
         grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 1);
       }},
      {.name = "paint",
       .deliver = [&, this] {
         // The handler stays set while several cells are in view, so a single reported error also
         // means that the paint ends at the first cell that fails.
         grid->OnDrawCell = raise("paint");
         QPaintEvent paint(grid->viewport()->rect());
         grid->DeliverToViewport(&paint);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShownErrors().clear();
    EXPECT_NO_THROW(c.deliver());
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{c.name});
    // A handler left in place would throw in a later case too: the one from Tab would fire again
    // when the mouse case moves to (2, 2).
    grid->OnKeyPress = nullptr;
    grid->OnSelectCell = nullptr;
    grid->OnClick = nullptr;
    grid->OnTopLeftChanged = nullptr;
    grid->OnDrawCell = nullptr;
    grid->SetEditorMode(false);
  }
  // The grid goes on, and so does the text under an editor whose key failed.
  EXPECT_EQ(grid->Cells(1, 1), "old");
  // The cases leave the current cell wherever they got to, so the closing check starts from a
  // known one.
  grid->MoveCurrent(1, 1);
  Key(Qt::Key_Down);
  EXPECT_EQ(Current(), (TCellCall{1, 2}));
}

TEST_F(EventsTest, AnErrorInAControlsHandlerStopsInOurCodeAndIsShown) {
  QWidget window;
  TButton button(&window);
  TSpinEdit spin(&window);
  TMenuItem item(&window);
  auto raise = [](const char* what) { return [what] { throw EPlatformError(what); }; };
  button.OnClick = raise("click");
  button.OnEnter = raise("enter");
  spin.OnChange = raise("change");
  item.OnClick = raise("menu");
  EXPECT_NO_THROW(button.click());
  EXPECT_NO_THROW(Deliver(&button, QFocusEvent(QEvent::FocusIn, Qt::TabFocusReason)));
  EXPECT_NO_THROW(spin.SetValue(3));
  EXPECT_NO_THROW(item.trigger());
  // One entry per trigger, in the order of the calls above.
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"click", "enter", "change", "menu"}));
  EXPECT_EQ(spin.Value(), 3) << "the change itself stands";
}

}  // namespace
}  // namespace calcora::testing
