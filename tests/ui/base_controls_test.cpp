// The standard controls: values, events, alignment, drawing, and a form built by uic.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <functional>

#include "calcora/ui/controls.h"
#include "calcora/ui/errors.h"
#include "qt_test_support.h"
#include "ui_base_form.h"

namespace calcora {
namespace {

// A shown top-level window holding the controls of a test.
class ShownWindow : public ::testing::Test {
 protected:
  // Key events and focus need an active window, so tests call this before they type. An ASSERT
  // here returns from Show alone: the failure is recorded, but the test body still runs on.
  // Controls made before the call are shown along with the window; a child added to a window that
  // is already visible stays hidden until its own show().
  void Show() {
    window_.resize(400, 300);
    window_.show();
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  // Fixture members outlive the locals of a test body. A control on the stack is therefore
  // destroyed first and takes itself out of window_, which would otherwise delete it as its child.
  QWidget window_;
  TComponent owner_;
};

// Reading works on the text as it stands and clamps the result without writing it back. With
// limits 3 to 10, " 7 " reads as 7 because blanks around the number are accepted, "99" is cut to
// 10, and "4.5" counts as no integer and gives 3.
TEST(SpinEdit, ValueReadsATextThatIsNoIntegerAsMinValue) {
  TSpinEdit spin;
  spin.SetMinValue(3);
  spin.SetMaxValue(10);
  struct Case { const char* text; Longint value; };
  for (const Case c : {Case{.text = "abc", .value = 3}, Case{.text = "", .value = 3},
                       Case{.text = "4.5", .value = 3}, Case{.text = " 7 ", .value = 7},
                       Case{.text = "99", .value = 10}, Case{.text = "-4", .value = 3}}) {
    spin.SetText(c.text);
    EXPECT_EQ(spin.Text(), c.text);  // the text keeps what was put there
    EXPECT_EQ(spin.Value(), c.value) << "text '" << c.text << "'";
  }
  TSpinEdit unlimited;  // MinValue == MaxValue == 0: no limits
  unlimited.SetText("-123456");
  EXPECT_EQ(unlimited.Value(), -123456);
  // MinValue serves as the fallback even when no limits apply, and here it is 0.
  unlimited.SetText("x");
  EXPECT_EQ(unlimited.Value(), 0);
  unlimited.SetValue(5);
  EXPECT_EQ(unlimited.Text(), "5");
}

TEST(SpinEdit, TheArrowsStepWithinTheLimitsAndEveryChangeFiresOnChange) {
  TSpinEdit spin;
  // MinValue stays 0, so the two limits differ and apply. From 4 the steps give 4 + 1 = 5, then 5
  // + 5 = 10 cut to 6, then 6 - 2 = 4.
  spin.SetMaxValue(6);
  spin.SetValue(4);
  std::vector<Longint> seen;
  // Set after SetValue(4), so that seen holds nothing but the results of the steps.
  spin.OnChange = [&] { seen.push_back(spin.Value()); };
  spin.stepBy(1);
  spin.stepBy(5);  // stops at the maximum
  spin.stepBy(-2);
  EXPECT_EQ(seen, (std::vector<Longint>{5, 6, 4}));
  // stepBy counts in increments: one step down from 4 with an increment of 3 gives 1.
  spin.SetIncrement(3);
  spin.stepBy(-1);
  EXPECT_EQ(spin.Value(), 1);
}

TEST_F(ShownWindow, TypingALetterIntoASpinEditIsKeptAndReadsAsMinValue) {
  TSpinEdit spin(&window_, &owner_);
  spin.SetValue(4);
  Show();
  spin.SetFocus();
  std::vector<Longint> seen;
  spin.OnChange = [&] { seen.push_back(spin.Value()); };
  // Moves the caret behind the 4, so that the letter is appended and does not land in front of it.
  QTest::keyClick(&spin, Qt::Key_End);
  QTest::keyClicks(&spin, "x");
  EXPECT_EQ(spin.Text(), "4x");
  // Checked before the Backspace below, which changes the text again. The one entry is 0 because
  // "4x" is no integer and MinValue was left at 0.
  EXPECT_EQ(seen, (std::vector<Longint>{0}));
  QTest::keyClick(&spin, Qt::Key_Backspace);
  // The step starts from the repaired text: "4" reads as 4, and one step up writes "5".
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_EQ(spin.Text(), "5");
}

TEST_F(ShownWindow, ASpinEditBringsATypedIntegerBackIntoItsLimitsWhenEditingEnds) {
  TSpinEdit spin(&window_, &owner_);
  spin.SetMaxValue(20);
  // Gives Tab somewhere to go. Editing ends when the spin edit loses the focus, so without a
  // second control that takes it the text might stay at 35.
  TButton other(&window_, &owner_);
  other.SetBounds(0, 50, 80, 20);
  Show();
  spin.SetFocus();
  // Selects the whole text, so that the digits replace the old value instead of being added to it.
  QTest::keyClick(&spin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&spin, "35");
  QTest::keyClick(&spin, Qt::Key_Tab);
  EXPECT_EQ(spin.Text(), "20");
}

TEST(ComboBox, NothingIsSelectedAtStartNorAfterItemsAreAdded) {
  QWidget parent;
  TComponent owner;
  // A new combo box is made in every round, so no selection or text carries over from the style
  // before.
  for (TComboBoxStyle style : {csDropDown, csSimple, csDropDownList, csOwnerDrawFixed}) {
    TComboBox combo(&parent, &owner);
    combo.SetStyle(style);
    combo.SetName("Combocol2row3");
    EXPECT_EQ(combo.ItemIndex(), -1);
    for (const char* item : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"})
      combo.AddItem(item);
    EXPECT_EQ(combo.ItemCount(), 10);
    EXPECT_EQ(combo.Item(9), "Ten");
    EXPECT_EQ(combo.ItemIndex(), -1) << "style " << style;
    const bool editable = style == csDropDown || style == csSimple;
    // In the two styles with an edit field, the text of a new combo box follows its name. The
    // other two have no free text: they show the selected item, and so read as empty while the
    // index is -1.
    EXPECT_EQ(combo.Text(), editable ? "Combocol2row3" : "") << "style " << style;
    combo.SetName("");  // free the name for the next style
  }
}

TEST(ComboBox, TheProgramsSelectionAndTextFireNoChange) {
  TComboBox combo;
  combo.AddItem("One");
  combo.AddItem("Two");
  int changes = 0;
  // Installed before the setters run and checked once at the end, so the count covers both the
  // editable style and the list style.
  combo.OnChange = [&] { ++changes; };
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.Text(), "Two");
  // An index outside the list clears the selection instead of raising an error or keeping the old
  // one; with two items, 7 becomes -1.
  combo.SetItemIndex(7);
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetText("free text");
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetStyle(csDropDownList);
  combo.SetText("One");  // without an edit field the text selects an item
  EXPECT_EQ(combo.ItemIndex(), 0);
  combo.SetText("none such");
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(changes, 0);
}

TEST_F(ShownWindow, PickingAnItemOrTypingFiresOnChange) {
  TComboBox combo(&window_, &owner_);
  combo.AddItem("One");
  combo.AddItem("Two");
  combo.AddItem("Three");
  Show();
  combo.SetFocus();
  std::vector<std::pair<int, std::string>> seen;
  combo.OnChange = [&] { seen.emplace_back(combo.ItemIndex(), combo.Text()); };
  // With nothing selected the index is -1, so the next item is item 0, "One".
  QTest::keyClick(&combo, Qt::Key_Down);  // picks the next item
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<int, std::string>{0, "One"}));
  // Puts the caret behind "One", so that the letter makes "Ones". Moving the caret is no change:
  // after the letter there are two entries, not three.
  QTest::keyClick(&combo, Qt::Key_End);
  QTest::keyClicks(&combo, "s");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, -1);  // typed text selects nothing
  EXPECT_EQ(seen[1].second, "Ones");
  EXPECT_EQ(combo.ItemCount(), 3);
  QTest::keyClick(&combo, Qt::Key_Return);  // Enter adds no item
  EXPECT_EQ(combo.ItemCount(), 3);
}

// Found by use: the demo's Execute did nothing after the method run last was typed
// into its list again, as Enter picks a typed item only when another one is selected.
TEST_F(ShownWindow, TypingAnItemInFullSelectsItOnEnterEvenWhenItIsSelectedAlready) {
  TComboBox combo(&window_, &owner_);
  for (const char* item : {"One", "Two", "Three"}) combo.AddItem(item);
  Show();
  combo.SetFocus();
  // Selecting everything first makes the typed text replace the old one. Without it the second
  // round would yield "TwoTwo", which matches no item.
  auto typeOver = [&](const char* text) {
    QTest::keyClick(&combo, Qt::Key_A, Qt::ControlModifier);
    testing::TypeText(&combo, text);
  };
  // "Two" comes twice on purpose of the check: in the second round it is already the selected item
  // when it is typed again. "Three" then shows that moving to another item still works.
  for (const char* text : {"Two", "Two", "Three"}) {
    SCOPED_TRACE(text);
    typeOver(text);
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(combo.ItemIndex(), combo.IndexOfItem(text));
  }
  // No Enter follows here: the selection of "Three" has to be gone as soon as the text differs
  // from it.
  typeOver("Four");
  EXPECT_EQ(combo.ItemIndex(), -1) << "a text no item has selects nothing";
}

TEST(ComboBox, OwnerDrawRowsAreItemHeightHigh) {
  TComboBox combo;
  combo.AddItem("One");
  combo.SetItemHeight(31);
  EXPECT_EQ(combo.ItemHeight(), 31);
  // The stored height takes effect in the owner-draw style. Back in csDropDownList the row height
  // is the view's own, so the last check relies on that not happening to be 31.
  combo.SetStyle(csOwnerDrawFixed);
  EXPECT_EQ(combo.view()->sizeHintForRow(0), 31);
  combo.SetStyle(csDropDownList);
  EXPECT_NE(combo.view()->sizeHintForRow(0), 31);
}

// A handler that deletes its own control and lets pending events and deletions run,
// from inside the control's event: the control lives on until Qt's code around the
// event is done with it, and goes at the next turn.
TEST_F(ShownWindow, AControlDeletedFromItsOwnEventLivesUntilTheEventIsOver) {
  Show();
  // Both controls are made with new because the handler deletes them through deleteLater; on the
  // stack they would be destroyed twice. They are added to a window already shown, hence the
  // show() calls below.
  auto* spin = new TSpinEdit(&window_, &owner_);
  auto* combo = new TComboBox(&window_, &owner_);
  combo->AddItem("One");
  spin->show();
  combo->show();
  struct Case {
    const char* what;
    QWidget* widget;
    // Refers to the handler stored inside the control, so it dangles once the control is deleted.
    // The loop assigns it before the user action and does not touch it afterwards.
    TControl::TNotifyEvent& event;
    std::function<void()> userAct;
  };
  const Case cases[] = {
      {"spin edit typed into", spin, spin->OnChange, [&] { QTest::keyClicks(spin, "7"); }},
      {"combo box picked from", combo, combo->OnChange, [&] { QTest::keyClick(combo, Qt::Key_Down); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Becomes null when the widget is destroyed, so it can be asked about the control after the
    // raw pointer in c.widget has gone stale.
    const QPointer<QWidget> control(c.widget);
    c.widget->setFocus();
    ASSERT_TRUE(c.widget->hasFocus());
    int fired = 0;
    bool aliveInside = false;
    c.event = [&] {
      ++fired;
      control->deleteLater();
      // processEvents leaves deferred deletions waiting, so the next call asks for them by type.
      // Together they do what a nested event loop could do to a control whose own event is still
      // being handled.
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      aliveInside = !control.isNull();
    };
    c.userAct();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(aliveInside);
    // The event is over by now, so this flush must really delete the control. Were it to survive,
    // it would be kept until the window's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(control.isNull()) << "the deletion is asked for again when the event is over";
  }
}

TEST(Buttons, OnClickFiresForPressesAndStateChanges) {
  QWidget parent;
  TButton button(&parent);
  TCheckBox check(&parent);
  TRadioButton radio1(&parent), radio2(&parent);
  int pressed = 0;
  std::vector<bool> checks;
  std::vector<int> radios;
  button.OnClick = [&] { ++pressed; };
  // Records the state as seen inside the handler, which shows that the state is already the new
  // one when OnClick fires.
  check.OnClick = [&] { checks.push_back(check.Checked()); };
  radio1.OnClick = [&] { radios.push_back(1); };
  radio2.OnClick = [&] { radios.push_back(2); };
  button.Click();
  check.SetChecked(true);
  check.SetChecked(true);  // no change, no click
  check.SetChecked(false);
  check.SetState(cbGrayed);
  radio1.SetChecked(true);
  radio2.SetChecked(true);
  EXPECT_EQ(pressed, 1);
  // The entries come from checking, unchecking and graying: a grayed box reports Checked() as
  // false, yet the change of state still fires. The repeated SetChecked(true) adds none.
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(check.State(), cbGrayed);
  // Checking radio2 unchecks radio1, but the button that loses its mark fires no click, so there
  // is no second 1.
  EXPECT_EQ(radios, (std::vector<int>{1, 2}));
  EXPECT_FALSE(radio1.Checked());  // one group per parent
}

TEST_F(ShownWindow, OnEnterAndOnExitFollowTheFocus) {
  TButton a(&window_, &owner_);
  TSpinEdit spin(&window_, &owner_);
  TComboBox combo(&window_, &owner_);
  a.SetBounds(0, 0, 80, 20);
  spin.SetBounds(0, 30, 80, 20);
  combo.SetBounds(0, 60, 80, 20);
  combo.AddItem("One");
  std::vector<std::string> log;
  a.OnEnter = [&] { log.push_back("enter a"); };
  a.OnExit = [&] { log.push_back("exit a"); };
  spin.OnEnter = [&] { log.push_back("enter spin"); };
  spin.OnExit = [&] { log.push_back("exit spin"); };
  combo.OnEnter = [&] { log.push_back("enter combo"); };
  combo.OnExit = [&] { log.push_back("exit combo"); };
  Show();
  a.SetFocus();
  // Sent to whichever widget holds the focus, as a real key would be, so the test does not depend
  // on which widget inside a control takes the keys.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(spin.Focused());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(combo.Focused());
  // The combo box's own list takes the focus for a while: no exit, no new entry.
  combo.showPopup();
  combo.hidePopup();
  // The focus can come back through later events, so this waits for it instead of checking at
  // once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return combo.Focused(); }));
  // So does another window: switching away and back neither leaves nor enters.
  QApplication::setActiveWindow(nullptr);
  QApplication::setActiveWindow(&window_);
  EXPECT_TRUE(QTest::qWaitFor([&] { return combo.Focused(); }));
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "enter spin", "exit spin",
                                           "enter combo"}));
  a.SetFocus();
  // Leaving is logged before entering: "exit combo" stands second to last and "enter a" last.
  EXPECT_EQ(log.back(), "enter a");
  EXPECT_EQ(log[log.size() - 2], "exit combo");
}

TEST(Controls, PositionVisibilityAndStackingAreTheWidgets) {
  QWidget elsewhere, parent;  // made first: they outlive the buttons they hold
  TButton button(&parent), other(&parent);
  button.SetBounds(5, 6, 70, 20);
  EXPECT_EQ(button.Left(), 5);
  EXPECT_EQ(button.Top(), 6);
  EXPECT_EQ(button.Width(), 70);
  EXPECT_EQ(button.Height(), 20);
  EXPECT_EQ(button.geometry(), QRect(5, 6, 70, 20));
  EXPECT_TRUE(button.Visible());  // shown with its parent, though the parent is not yet
  button.SetVisible(false);
  EXPECT_FALSE(button.Visible());
  button.SetEnabled(false);
  EXPECT_FALSE(button.Enabled());
  EXPECT_FALSE(button.CanFocus());
  other.BringToFront();
  // Qt stacks siblings in the order of the parent's children, so the last child is the one in
  // front.
  EXPECT_EQ(parent.children().back(), &other);
  button.BringToFront();
  EXPECT_EQ(parent.children().back(), &button);

  // Qt hides a widget when its parent changes. Visible() must still be true afterwards, so
  // SetParent has to bring the earlier state back.
  other.SetParent(&elsewhere);
  EXPECT_EQ(other.Parent(), &elsewhere);
  EXPECT_TRUE(other.Visible());
}

TEST(Controls, TabOrderMovesAControlAmongItsSiblings) {
  QWidget parent;
  TButton a(&parent), b(&parent), c(&parent);
  TLabel label(&parent);  // takes no focus
  EXPECT_EQ(a.TabOrder(), 0);
  EXPECT_EQ(c.TabOrder(), 2);
  EXPECT_EQ(label.TabOrder(), -1);
  // Moving c to the front pushes the others back: a, b, c becomes c, a, b.
  c.SetTabOrder(0);
  EXPECT_EQ(c.TabOrder(), 0);
  EXPECT_EQ(a.TabOrder(), 1);
  EXPECT_EQ(b.TabOrder(), 2);
  // A position past the end means the last place: c, a, b becomes c, b, a, so a ends at 2.
  a.SetTabOrder(99);
  EXPECT_EQ(a.TabOrder(), 2);
}

TEST(Alignment, AlignedControlsFollowTheirParentsSize) {
  QWidget parent;
  parent.resize(500, 300);
  TPanel right(&parent), top(&parent), client(&parent);
  QWidget left(&parent);  // any widget can be aligned, the grid too
  // Aligning keeps one dimension and replaces the rest: right keeps its width of 195, top its
  // height of 40.
  right.SetBounds(0, 0, 195, 10);
  top.SetBounds(0, 0, 10, 40);
  left.setGeometry(0, 0, 338, 10);
  right.SetAlign(alRight);
  top.SetAlign(alTop);
  SetControlAlign(&left, alLeft);
  client.SetAlign(alClient);
  // The top strip takes the full width before the sides are placed, although right was aligned
  // earlier. The sides share what is below it: y = 40 and 300 - 40 = 260 high.
  EXPECT_EQ(top.geometry(), QRect(0, 0, 500, 40));
  EXPECT_EQ(left.geometry(), QRect(0, 40, 338, 260));
  // Placed from the right edge, 500 - 195 = 305, so it overlaps left, which reaches to 338. The
  // client would get 500 - 338 - 195 = -33, which becomes 0.
  EXPECT_EQ(right.geometry(), QRect(305, 40, 195, 260));
  EXPECT_EQ(client.geometry(), QRect(338, 40, 0, 260));  // no room left: nothing, not less
  parent.show();  // Qt tells a widget of a new size by an event only once it is shown
  parent.resize(700, 400);
  EXPECT_EQ(right.geometry(), QRect(505, 40, 195, 360));
  EXPECT_EQ(left.geometry(), QRect(0, 40, 338, 360));
  // Now 700 - 338 - 195 = 167 pixels remain between the sides.
  EXPECT_EQ(client.geometry(), QRect(338, 40, 167, 360));
  top.SetVisible(false);  // a hidden control takes no room
  EXPECT_EQ(right.geometry(), QRect(505, 0, 195, 400));
  EXPECT_EQ(right.Align(), alRight);
}

TEST(Drawing, APanelShowsItsBevelsAndABevelItsFrame) {
  TPanel panel;
  panel.resize(40, 30);
  panel.SetBevelOuter(bvRaised);
  panel.SetBevelInner(bvLowered);
  panel.SetCaption("");
  QImage image = panel.grab().toImage();
  const QRgb light = ToQColor(clBtnHighlight).rgb(), dark = ToQColor(clBtnShadow).rgb(),
             face = ToQColor(clBtnFace).rgb();
  // A raised edge is light at the top left and dark at the bottom right; a lowered one is the
  // reverse. In a 40 by 30 panel the corners are (0, 0) and (39, 29), and the inner bevel lies one
  // pixel further in.
  EXPECT_EQ(image.pixel(0, 0), light);    // outer, raised
  EXPECT_EQ(image.pixel(39, 29), dark);
  EXPECT_EQ(image.pixel(1, 1), dark);     // inner, lowered
  EXPECT_EQ(image.pixel(38, 28), light);
  EXPECT_EQ(image.pixel(20, 15), face);
  // Two bevels of one pixel take two pixels from every side: 40 - 4 = 36 and 30 - 4 = 26.
  EXPECT_EQ(panel.contentsRect(), QRect(2, 2, 36, 26));

  QWidget holder;
  holder.resize(30, 20);
  holder.setAutoFillBackground(true);
  holder.setPalette(QPalette(Qt::red));
  TBevel bevel(&holder);
  bevel.setGeometry(0, 0, 30, 20);
  bevel.SetShape(bsBox);
  bevel.SetStyle(bsLowered);
  // The holder is grabbed, not the bevel, so that the red behind it is in the picture and shows
  // through where the bevel paints nothing.
  image = holder.grab().toImage();
  EXPECT_EQ(image.pixel(0, 0), dark);
  EXPECT_EQ(image.pixel(29, 19), light);
  EXPECT_EQ(image.pixel(15, 10), QColor(Qt::red).rgb());  // no fill of its own
  EXPECT_TRUE(bevel.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(Menu, ItemsFormSubmenusAndFireOnClick) {
  QWidget window;
  TComponent owner;
  TMainMenu menu(&window, &owner);
  TMenuItem file(&window, &owner), exitItem(&window, &owner);
  file.SetName("File1");
  exitItem.SetName("Exit1");
  file.SetCaption("&File");
  exitItem.SetCaption("E&xit");
  exitItem.SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_X));
  menu.Add(&file);
  file.Add(&exitItem);
  EXPECT_EQ(menu.Count(), 1);
  EXPECT_EQ(menu.Items(0), &file);
  EXPECT_EQ(file.Count(), 1);
  EXPECT_EQ(file.Items(0), &exitItem);
  // An index past the end gives null, so callers can probe without checking Count() first.
  EXPECT_EQ(file.Items(1), nullptr);
  ASSERT_NE(file.menu<QMenu*>(), nullptr);
  EXPECT_EQ(exitItem.ShortCut().toString(), "Ctrl+X");
  int clicks = 0;
  exitItem.OnClick = [&] { ++clicks; };
  exitItem.Click();
  EXPECT_EQ(clicks, 1);
  // Found through the owner, not through the menu that holds it, and without regard to case.
  EXPECT_EQ(owner.FindComponent("exit1"), &exitItem);
}

// A form from a Qt Designer file, as a host program stores one.
class DesignedForm : public QWidget, public TComponent {
 public:
  // The name is bound first because setupUi sets the form's object name and creates the controls;
  // Name() is expected to follow that object name.
  DesignedForm() {
    BindObjectName(this);
    ui.setupUi(this);
  }
  // Holds plain pointers to the controls and owns none of them. On destruction the TComponent base
  // goes before the QWidget base, whose destructor deletes the child widgets still there.
  Ui::BaseForm ui;
};

TEST(DesignedFormTest, ControlsMadeByUicAreNamedOwnedComponentsWithTheStoredSettings) {
  DesignedForm form;
  EXPECT_EQ(form.Name(), "BaseForm");
  // Matches the seven controls read in this test; those that sit on the panel count as well.
  EXPECT_EQ(form.ComponentCount(), 7);
  EXPECT_EQ(form.FindComponent("combobox2"), form.ui.ComboBox2);
  EXPECT_EQ(form.ui.Panel1->Owner(), &form);
  EXPECT_EQ(form.ui.Label5->Owner(), &form);  // the form owns it, the panel holds it

  EXPECT_EQ(form.ui.Panel1->Caption(), "");
  EXPECT_EQ(form.ui.Panel1->BevelInner(), bvRaised);
  EXPECT_EQ(form.ui.Panel1->BevelOuter(), bvLowered);
  EXPECT_EQ(form.ui.Label5->Caption(), "&Format:");
  EXPECT_EQ(form.ui.Label5->FocusControl(), form.ui.ComboBox2);
  EXPECT_EQ(form.ui.Button1->Caption(), "&Execute Method");
  EXPECT_EQ(form.ui.Button1->Left(), 20);
  EXPECT_EQ(form.ui.Button1->Width(), 145);
  EXPECT_EQ(form.ui.ComboBox2->ItemIndex(), -1);
  EXPECT_EQ(form.ui.ComboBox2->Text(), "");
  EXPECT_EQ(form.ui.ComboBox2->Item(1), "ffFixed");
  EXPECT_EQ(form.ui.ComboBox2->ItemHeight(), 14);
  EXPECT_EQ(form.ui.SpinEdit1->Value(), 7);
  EXPECT_EQ(form.ui.SpinEdit1->MaxValue(), 20);
  EXPECT_TRUE(form.ui.RadioButton1->Checked());
  EXPECT_EQ(form.ui.Bevel1->Shape(), bsFrame);
  EXPECT_EQ(form.ui.ComboBox2->TabOrder(), 0);
  EXPECT_EQ(form.ui.SpinEdit1->TabOrder(), 1);
  EXPECT_EQ(form.ui.Button1->TabOrder(), 2);

  // A second control of the same name on the form is refused.
  TButton extra(form.ui.Panel1);
  // The new button is given a parent but no owner outright, and still may not take a name already
  // used on the form.
  EXPECT_THROW(extra.SetName("Button1"), EComponentError);
}

}  // namespace
}  // namespace calcora
