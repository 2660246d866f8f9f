// The standard controls: real Qt widgets that are also components (named, owned).
// Each can be made in code, with an explicit owner, or by uic from a Qt Designer
// form as a promoted widget: given only a parent, it joins the components of the
// form it sits on (TComponent::FormOf), and its objectName is its Name.
//
// Captions use "&" for the access key. A caption or text equal to the control's
// name follows a rename through SetName (not a name given while a form loads); an
// empty one only while it is the name (a new control, or one whose text followed its
// name to empty), not one the user or the program emptied.
#pragma once

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "calcora/runtime/real.h"
#include "calcora/ui/export.h"
#include "calcora/ui/component.h"
#include "calcora/ui/events.h"
#include "calcora/ui/graphics.h"
#include "calcora/ui/guard.h"

class QMenu;

namespace calcora {

// The controls' enumerations, known to Qt's meta-object system so that a .ui file
// can store them by name (e.g. calcora::controls_enums::bvRaised).
namespace controls_enums {
Q_NAMESPACE_EXPORT(CALCORA_UI_EXPORT)
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
Q_ENUM_NS(TAlign)
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised };
Q_ENUM_NS(TBevelCut)
enum TBevelShape : std::uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
Q_ENUM_NS(TBevelShape)
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };
Q_ENUM_NS(TBevelStyle)
enum TComboBoxStyle : std::uint8_t {
  csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable
};
Q_ENUM_NS(TComboBoxStyle)
enum TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
Q_ENUM_NS(TCheckBoxState)
}  // namespace controls_enums

using controls_enums::TAlign;
using controls_enums::TBevelCut;
using controls_enums::TBevelShape;
using controls_enums::TBevelStyle;
using controls_enums::TCheckBoxState;
using controls_enums::TComboBoxStyle;
using enum controls_enums::TAlign;
using enum controls_enums::TBevelCut;
using enum controls_enums::TBevelShape;
using enum controls_enums::TBevelStyle;
using enum controls_enums::TCheckBoxState;
using enum controls_enums::TComboBoxStyle;

// Keeps `widget` against one edge of its parent's contents, or filling what the
// edge-aligned siblings leave (alClient), whenever the parent or a sibling changes
// size or visibility. Top and bottom go first, then left and right, then client,
// each group in creation order. Works for any widget (the grid included).
CALCORA_UI_EXPORT void SetControlAlign(QWidget* widget, TAlign align);
CALCORA_UI_EXPORT TAlign ControlAlign(const QWidget* widget);

// What every control shares, whichever Qt widget it is.
class CALCORA_UI_EXPORT TControl : public TComponent {
 public:
  using TNotifyEvent = std::function<void()>;

  QWidget* Parent() const;
  void SetParent(QWidget* parent);  // keeps the control shown if it was
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);
  // The control's own flag: true also while its parent is not shown yet.
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;  // the control's own flag
  void SetEnabled(bool enabled);
  // The position among the focusable children of the parent in the Tab-key order.
  int TabOrder() const;
  void SetTabOrder(int order);  // moves the control there; the others shift
  // Whether the control can take the focus now (shown, enabled, focusable).
  bool CanFocus() const;
  bool Focused() const;
  // Gives the control the input focus; in a window not shown yet it gets it at show.
  void SetFocus();
  void BringToFront();
  void SendToBack();
  TAlign Align() const;
  void SetAlign(TAlign align);

  // The caption (a button's, a label's) or text (a combo box's, a spin edit's).
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& caption) { SetText(caption); }
  std::string Text() const { return GetText(); }
  void SetText(const std::string& text) { SetTextValue(text); }

  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;  // the control received the input focus
  TNotifyEvent OnExit;   // the control lost the input focus

 protected:
  TControl(QWidget* self, TComponent* owner);
  virtual std::string GetText() const = 0;
  virtual void SetTextValue(const std::string& text) = 0;
  void NameChanged(const std::string& oldName, const std::string& newName) override;

  // Focus changes from the widget. While a popup (the control's own list, a menu) or
  // another window has the focus, the control is not left: coming back is no new
  // entry, and only the focus going to another widget is an exit.
  void FocusIn(Qt::FocusReason reason);
  void FocusOut(Qt::FocusReason reason);
  void FireClick() { FireOwn(OnClick); }
  // Fires one of the control's own events. A deferred deletion that comes due while it
  // runs (a handler removed the control, then let pending events run) waits until it
  // is over and is asked for again then: Qt's code around the event, which goes on
  // after the handler, never meets a freed widget.
  void FireOwn(const TNotifyEvent& event);
  // Whether a deferred deletion that came due now waits for the running event.
  bool HoldDeletion();

 private:
  void EndAway();

  QWidget* FSelf;
  QMetaObject::Connection FAway;  // set while the focus is away without an exit
  // The text followed the name at the last rename, or no rename came yet: an empty
  // text is then the empty name itself, not a field the user emptied.
  bool FTextIsName = true;
  int FFiring = 0;              // own events running (nested ones included)
  bool FDeleteWhenDone = false;  // a deletion waits for them
};

// Binds a Qt widget class to TControl: naming through objectName, focus events.
template <class QtWidget>
class TWinControl : public QtWidget, public TControl {
 public:
  explicit TWinControl(QWidget* parent, TComponent* owner)
      : QtWidget(parent), TControl(this, owner ? owner : TComponent::FormOf(parent)) {
    BindObjectName(this);
  }

 protected:
  std::string GetText() const override {
    if constexpr (requires(const QtWidget& w) { w.text(); })
      return QtWidget::text().toStdString();
    else
      return {};
  }
  void SetTextValue(const std::string& text) override {
    if constexpr (requires(QtWidget& w) { w.setText(QString()); })
      QtWidget::setText(QString::fromStdString(text));
  }
  void focusInEvent(QFocusEvent* event) override {
    QtWidget::focusInEvent(event);
    Guard([&] { FocusIn(event->reason()); });
  }
  void focusOutEvent(QFocusEvent* event) override {
    QtWidget::focusOutEvent(event);
    Guard([&] { FocusOut(event->reason()); });
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::DeferredDelete && HoldDeletion()) return true;
    return QtWidget::event(event);
  }
};

// A text. With a focus control (Qt's buddy), Alt + its access key focuses that control.
class CALCORA_UI_EXPORT TLabel : public TWinControl<QLabel> {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionProperty WRITE SetCaptionProperty)

 public:
  explicit TLabel(QWidget* parent = nullptr, TComponent* owner = nullptr);
  QWidget* FocusControl() const { return buddy(); }
  void SetFocusControl(QWidget* control) { setBuddy(control); }
  QSize sizeHint() const override;  // the access key's "&" takes no room

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString CaptionProperty() const { return text(); }
  void SetCaptionProperty(const QString& caption) { setText(caption); }
};

// A panel drawn with an outer and an inner bevel, a centred caption and the button-face
// colour; children placed in it are inside the bevels when aligned.
class CALCORA_UI_EXPORT TPanel : public TWinControl<QFrame> {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionProperty WRITE SetCaptionProperty)
  Q_PROPERTY(calcora::controls_enums::TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
  Q_PROPERTY(calcora::controls_enums::TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
  Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(calcora::controls_enums::TAlign Align READ Align WRITE SetAlign)

 public:
  explicit TPanel(QWidget* parent = nullptr, TComponent* owner = nullptr);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut cut);  // default bvNone
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut cut);  // default bvRaised
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int width);  // default 1
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int width);  // gap between the bevels; default 0
  TColor Color() const { return FColor; }
  void SetColor(TColor color);  // default clBtnFace

 protected:
  std::string GetText() const override { return FCaption.toStdString(); }
  void SetTextValue(const std::string& text) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString CaptionProperty() const { return FCaption; }
  void SetCaptionProperty(const QString& caption);
  void UpdateMargins();

  QString FCaption;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TColor FColor = clBtnFace;
};

// A drawn frame or line that takes no input (controls placed over it stay usable).
class CALCORA_UI_EXPORT TBevel : public TWinControl<QFrame> {
  Q_OBJECT
  Q_PROPERTY(calcora::controls_enums::TBevelShape Shape READ Shape WRITE SetShape)
  Q_PROPERTY(calcora::controls_enums::TBevelStyle Style READ Style WRITE SetStyle)

 public:
  explicit TBevel(QWidget* parent = nullptr, TComponent* owner = nullptr);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape shape);  // default bsBox
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle style);  // default bsLowered

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// A push button; OnClick fires when it is pressed (mouse, Space, access key, Click()).
class CALCORA_UI_EXPORT TButton : public TWinControl<QPushButton> {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr, TComponent* owner = nullptr);
  void Click() { click(); }
};

// A check box; OnClick fires whenever its state changes, by the user or by SetChecked.
class CALCORA_UI_EXPORT TCheckBox : public TWinControl<QCheckBox> {
  Q_OBJECT

 public:
  explicit TCheckBox(QWidget* parent = nullptr, TComponent* owner = nullptr);
  bool Checked() const { return checkState() == Qt::Checked; }  // not when grey
  void SetChecked(bool checked) { setChecked(checked); }
  TCheckBoxState State() const;
  void SetState(TCheckBoxState state);  // cbGrayed also allows the grey state
  bool AllowGrayed() const { return isTristate(); }
  void SetAllowGrayed(bool allow) { setTristate(allow); }
};

// A radio button; the radio buttons of one parent form a group. OnClick fires when it
// becomes checked.
class CALCORA_UI_EXPORT TRadioButton : public TWinControl<QRadioButton> {
  Q_OBJECT

 public:
  explicit TRadioButton(QWidget* parent = nullptr, TComponent* owner = nullptr);
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }
};

// A combo box. csDropDown and csSimple have an edit field (csSimple opens its list on
// demand, like csDropDown); the others pick from the list only, csOwnerDraw… with
// list rows ItemHeight high. ItemIndex is -1 while nothing is selected, also after
// items are added and while the edit field holds a text the user typed other than the
// selected item's (Enter or leaving the field picks an item typed in full). OnChange
// fires when the user picks an item or types, not when the program sets the selection.
class CALCORA_UI_EXPORT TComboBox : public TWinControl<QComboBox> {
  Q_OBJECT
  Q_PROPERTY(calcora::controls_enums::TComboBoxStyle Style READ Style WRITE SetStyle)
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

 public:
  explicit TComboBox(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TComboBox() override;

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);  // default csDropDown
  int ItemHeight() const;  // default: the height of a list row in the font
  void SetItemHeight(int height);

  int ItemCount() const { return count(); }
  std::string Item(int index) const;  // empty outside 0..ItemCount()-1
  void AddItem(const std::string& text);  // duplicates allowed; the selection stays
  void ClearItems();
  int IndexOfItem(const std::string& text) const;  // exact; -1 if absent

  int ItemIndex() const;
  void SetItemIndex(int index);  // outside the items: none selected

  TNotifyEvent OnChange;

 protected:
  // The edit field's text; without one, the selected item's text.
  std::string GetText() const override;
  // With an edit field: its text. Without: selects the item of that text, if any.
  void SetTextValue(const std::string& text) override;

 private:
  class RowHeightDelegate;
  void UserPicked();
  void UserTyped();

  TComboBoxStyle FStyle = csDropDown;
  int FItemHeight = 0;  // 0: the font's
  bool FTypedSincePick = false;
  RowHeightDelegate* FDelegate = nullptr;
};

// A spin edit: an edit field with up and down arrows. Its text may hold anything;
// Value reads a text that is not an integer as MinValue. MinValue == MaxValue
// (the default, 0 and 0) sets no limits; otherwise Value stays within them and an
// integer typed outside them is brought back when editing ends. OnChange fires on
// every change of the text, by typing, by the arrows or by the program.
class CALCORA_UI_EXPORT TSpinEdit : public TWinControl<QAbstractSpinBox> {
  Q_OBJECT
  Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
  Q_PROPERTY(int Value READ Value WRITE SetValue)

 public:
  explicit TSpinEdit(QWidget* parent = nullptr, TComponent* owner = nullptr);

  Longint Value() const;
  void SetValue(Longint value);  // within the limits
  Longint MinValue() const { return FMinValue; }
  void SetMinValue(Longint value) { FMinValue = value; }
  Longint MaxValue() const { return FMaxValue; }
  void SetMaxValue(Longint value) { FMaxValue = value; }
  Longint Increment() const { return FIncrement; }
  void SetIncrement(Longint value) { FIncrement = value; }

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

  TNotifyEvent OnChange;

 protected:
  std::string GetText() const override;
  void SetTextValue(const std::string& text) override;
  StepEnabled stepEnabled() const override;

 private:
  bool Limited() const { return FMinValue != FMaxValue; }
  Longint Clamp(Longint value) const;
  void EditingEnded();

  Longint FMinValue = 0;
  Longint FMaxValue = 0;
  Longint FIncrement = 1;
};

// A menu command, or with items of its own a submenu. OnClick fires when it is chosen
// (mouse, keyboard, ShortCut).
class CALCORA_UI_EXPORT TMenuItem : public QAction, public TComponent {
  Q_OBJECT

 public:
  explicit TMenuItem(QObject* parent = nullptr, TComponent* owner = nullptr);
  ~TMenuItem() override;

  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  QKeySequence ShortCut() const { return shortcut(); }
  void SetShortCut(const QKeySequence& keys) { setShortcut(keys); }
  void Click() { trigger(); }

  int Count() const;
  TMenuItem* Items(int index) const;  // nullptr outside 0..Count()-1
  void Add(TMenuItem* item);          // makes this item a submenu

  std::function<void()> OnClick;

 protected:
  void NameChanged(const std::string& oldName, const std::string& newName) override;

 private:
  std::unique_ptr<QMenu> FMenu;
};

// A form's menu bar: its items are the top-level menus.
class CALCORA_UI_EXPORT TMainMenu : public TWinControl<QMenuBar> {
  Q_OBJECT

 public:
  explicit TMainMenu(QWidget* parent = nullptr, TComponent* owner = nullptr);
  int Count() const;
  TMenuItem* Items(int index) const;  // nullptr outside 0..Count()-1
  void Add(TMenuItem* item);
};

}  // namespace calcora
