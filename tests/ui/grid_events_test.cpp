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
#include "runtime/errors.h"
#include "ui/controls.h"

namespace calcora::testing {
namespace {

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
  void KeyTo(QObject* receiver, Qt::Key key, const QString& text = {}) {
    Deliver(receiver, QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  }
  void ClickViewport(Longint c, Longint r) {
    const QPointF at = Center(c, r);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      grid->DeliverToViewport(std::make_unique<QMouseEvent>(type, at, grid->viewport()->mapToGlobal(at),
                                                            Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier).get());
  }

  // A long text lives on the heap: a handler freed while it runs reads freed memory.
  const std::string note = std::string(64, 'n');
  std::string seen;
};

TEST_F(EventsTest, AHandlerMayClearItsOwnEventWhileItRuns) {
  grid->SetOptions(grid->Options() | goEditing | goRowMoving | goColMoving);
  struct TCase {
    const char* name;
    std::function<void()> arm;      // a handler that clears itself, then reads `note`
    std::function<void()> trigger;  // what a user or the program does
    std::function<bool()> cleared;
  };
  const TCase cases[] = {
      {.name = "OnKeyPress",
       .arm = [this] { grid->OnKeyPress = [this, n = note](char32_t&) { grid->OnKeyPress = nullptr; seen = n; }; },
       .trigger = [this] { Type("a"); },
       .cleared = [this] { return !grid->OnKeyPress; }},
      {.name = "OnClick by mouse",
       .arm = [this] { grid->OnClick = [this, n = note] { grid->OnClick = nullptr; seen = n; }; },
       .trigger = [this] { Click(2, 2); },
       .cleared = [this] { return !grid->OnClick; }},
      {.name = "OnClick by keyboard",
       .arm = [this] { grid->OnClick = [this, n = note] { grid->OnClick = nullptr; seen = n; }; },
       .trigger = [this] { Key(Qt::Key_Down); },
       .cleared = [this] { return !grid->OnClick; }},
      {.name = "OnSelectCell",
       .arm = [this] { grid->OnSelectCell = [this, n = note](Longint, Longint, bool&) { grid->OnSelectCell = nullptr; seen = n; }; },
       .trigger = [this] { grid->MoveCurrent(3, 3); },
       .cleared = [this] { return !grid->OnSelectCell; }},
      {.name = "OnTopLeftChanged",
       .arm = [this] { grid->OnTopLeftChanged = [this, n = note] { grid->OnTopLeftChanged = nullptr; seen = n; }; },
       .trigger = [this] { grid->SetTopRow(3); },
       .cleared = [this] { return !grid->OnTopLeftChanged; }},
      {.name = "OnDrawCell",
       .arm = [this] { grid->OnDrawCell = [this, n = note](Longint, Longint, const TRect&, TGridDrawState) { grid->OnDrawCell = nullptr; seen = n; }; },
       .trigger = [this] { grid->viewport()->repaint(); },
       .cleared = [this] { return !grid->OnDrawCell; }},
      {.name = "OnRowMoved",
       .arm = [this] { grid->OnRowMoved = [this, n = note](Longint, Longint) { grid->OnRowMoved = nullptr; seen = n; }; },
       .trigger = [this] { grid->MoveRow(1, 2); },
       .cleared = [this] { return !grid->OnRowMoved; }},
      {.name = "OnColumnMoved",
       .arm = [this] { grid->OnColumnMoved = [this, n = note](Longint, Longint) { grid->OnColumnMoved = nullptr; seen = n; }; },
       .trigger = [this] { grid->MoveColumn(1, 2); },
       .cleared = [this] { return !grid->OnColumnMoved; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    c.arm();
    c.trigger();
    EXPECT_EQ(seen, note);
    EXPECT_TRUE(c.cleared());
  }
}

TEST_F(EventsTest, AControlsHandlerMayClearItsOwnEventWhileItRuns) {
  QWidget window;
  TButton button(&window);
  TSpinEdit spin(&window);
  TMenuItem item(&window);
  button.OnClick = [&, n = note] { button.OnClick = nullptr; seen = n; };
  button.click();
  EXPECT_EQ(seen, note);
  seen.clear();
  spin.OnChange = [&, n = note] { spin.OnChange = nullptr; seen = n; };
  spin.SetValue(4);
  EXPECT_EQ(seen, note);
  seen.clear();
  item.OnClick = [&, n = note] { item.OnClick = nullptr; seen = n; };
  item.trigger();
  EXPECT_EQ(seen, note);
  seen.clear();
  button.OnEnter = [&, n = note] { button.OnEnter = nullptr; seen = n; };
  Deliver(&button, QFocusEvent(QEvent::FocusIn, Qt::TabFocusReason));
  EXPECT_EQ(seen, note);
  seen.clear();
  button.OnExit = [&, n = note] { button.OnExit = nullptr; seen = n; };
  Deliver(&button, QFocusEvent(QEvent::FocusOut, Qt::TabFocusReason));
  EXPECT_EQ(seen, note);
  EXPECT_FALSE(button.OnClick || button.OnEnter || button.OnExit || spin.OnChange || item.OnClick);
}

TEST_F(EventsTest, AnErrorInAHandlerStopsInOurCodeAndIsShown) {
  grid->SetOptions(grid->Options() | goEditing | goTabs);
  auto raise = [](const char* what) { return [what](auto&&...) { throw EPlatformError(what); }; };
  struct TCase {
    const char* name;
    std::function<void()> deliver;  // arms a raising handler, then delivers
  };
  const TCase cases[] = {
      {.name = "key",
       .deliver = [&, this] {
         grid->OnKeyPress = raise("key");
         KeyTo(grid.get(), Qt::Key_A, "a");
       }},
      {.name = "key in the editor",
       .deliver = [&, this] {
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
         QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         grid->DeliverToViewport(&wheel);
       }},
      {.name = "scroll bar",
       .deliver = [&, this] {
         grid->OnTopLeftChanged = raise("scroll bar");
         grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 1);
       }},
      {.name = "paint",
       .deliver = [&, this] {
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
    grid->OnKeyPress = nullptr;
    grid->OnSelectCell = nullptr;
    grid->OnClick = nullptr;
    grid->OnTopLeftChanged = nullptr;
    grid->OnDrawCell = nullptr;
    grid->SetEditorMode(false);
  }
  // The grid goes on, and so does the text under an editor whose key failed.
  EXPECT_EQ(grid->Cells(1, 1), "old");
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
  EXPECT_EQ(ShownErrors(), (std::vector<std::string>{"click", "enter", "change", "menu"}));
  EXPECT_EQ(spin.Value(), 3) << "the change itself stands";
}

}  // namespace
}  // namespace calcora::testing
