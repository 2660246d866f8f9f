// The standard controls: what all controls share, alignment, labels,
// panels, bevels, buttons and menus. Combo box and spin edit: controls_edit.cpp.
//
// Sections:
//   1. Alignment — AlignKeeper, an event filter on the parent that re-arranges the
//      aligned children when the parent or one of them changes.
//   2. TControl — position, visibility, focus, Tab order, caption that follows a rename.
//   3. TLabel.
//   4. Classic 3-D drawing — bevel frames for TPanel and TBevel.
//   5. TPanel, TBevel.
//   6. TButton, TCheckBox, TRadioButton.
//   7. TMenuItem, TMainMenu.
//
// Call flow: Qt events → TWinControl (focus) → TControl::FocusIn/FocusOut → OnEnter/
// OnExit; Qt signals (clicked, stateChanged, toggled, triggered) → OnClick.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <vector>

#include "calcora/ui/controls.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Alignment
// ---------------------------------------------------------------------------

namespace {

constexpr char kAlignProperty[] = "calcoraAlign";

// Lives as a child of the parent widget; watches the parent and its aligned children.
class AlignKeeper : public QObject {
 public:
  explicit AlignKeeper(QWidget* parent) : QObject(parent), FParent(parent) {
    parent->installEventFilter(this);
  }

  static AlignKeeper* Of(QWidget* parent) {
    for (QObject* child : parent->children())
      if (auto* keeper = dynamic_cast<AlignKeeper*>(child)) return keeper;
    return new AlignKeeper(parent);
  }

  void Watch(QWidget* child) { child->installEventFilter(this); }

  void Arrange() {
    if (FArranging) return;  // our own geometry changes come back as resize events
    FArranging = true;
    QRect free = FParent->contentsRect();
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
      for (QObject* child : FParent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden() || ControlAlign(w) != pass) continue;
        Place(w, pass, free);
      }
    }
    FArranging = false;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ChildRemoved:
        Arrange();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Puts `w` against its edge of `free` and takes the space it uses out of `free`.
  static void Place(QWidget* w, TAlign align, QRect& free) {
    // An aligned control keeps its own width (height) even where it does not fit,
    // so that it is whole again when the parent grows.
    const int width = w->width(), height = w->height();
    const int freeWidth = std::max(0, free.width()), freeHeight = std::max(0, free.height());
    switch (align) {
      case alTop:
        w->setGeometry(free.left(), free.top(), freeWidth, height);
        free.setTop(free.top() + height);
        break;
      case alBottom:
        w->setGeometry(free.left(), free.bottom() + 1 - height, freeWidth, height);
        free.setBottom(free.bottom() - height);
        break;
      case alLeft:
        w->setGeometry(free.left(), free.top(), width, freeHeight);
        free.setLeft(free.left() + width);
        break;
      case alRight:
        w->setGeometry(free.right() + 1 - width, free.top(), width, freeHeight);
        free.setRight(free.right() - width);
        break;
      case alClient:
        w->setGeometry(free.left(), free.top(), freeWidth, freeHeight);
        break;
      default:
        break;
    }
  }

  QWidget* FParent;
  bool FArranging = false;
};

}  // namespace

void SetControlAlign(QWidget* widget, TAlign align) {
  widget->setProperty(kAlignProperty, static_cast<int>(align));
  if (QWidget* parent = widget->parentWidget()) {
    AlignKeeper* keeper = AlignKeeper::Of(parent);
    keeper->Watch(widget);
    keeper->Arrange();
  }
}

TAlign ControlAlign(const QWidget* widget) {
  const QVariant value = widget->property(kAlignProperty);
  return value.isValid() ? static_cast<TAlign>(value.toInt()) : alNone;
}

// ---------------------------------------------------------------------------
// 2. TControl
// ---------------------------------------------------------------------------

TControl::TControl(QWidget* self, TComponent* owner) : TComponent(owner), FSelf(self) {}

QWidget* TControl::Parent() const { return FSelf->parentWidget(); }

void TControl::SetParent(QWidget* parent) {
  const bool shown = !FSelf->isHidden();
  FSelf->setParent(parent);  // Qt hides a widget that changes parent
  if (shown && parent) FSelf->show();
}

int TControl::Left() const { return FSelf->x(); }
int TControl::Top() const { return FSelf->y(); }
int TControl::Width() const { return FSelf->width(); }
int TControl::Height() const { return FSelf->height(); }
void TControl::SetLeft(int left) { FSelf->move(left, FSelf->y()); }
void TControl::SetTop(int top) { FSelf->move(FSelf->x(), top); }
void TControl::SetWidth(int width) { FSelf->resize(std::max(0, width), FSelf->height()); }
void TControl::SetHeight(int height) { FSelf->resize(FSelf->width(), std::max(0, height)); }
void TControl::SetBounds(int left, int top, int width, int height) {
  FSelf->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

bool TControl::Visible() const { return !FSelf->isHidden(); }
void TControl::SetVisible(bool visible) { FSelf->setVisible(visible); }
bool TControl::Enabled() const { return !FSelf->testAttribute(Qt::WA_ForceDisabled); }
void TControl::SetEnabled(bool enabled) { FSelf->setEnabled(enabled); }

namespace {

// The parent's focusable children in their Tab-key order.
std::vector<QWidget*> TabSiblings(QWidget* parent) {
  std::vector<QWidget*> siblings;
  for (QWidget* w = parent->nextInFocusChain(); w && w != parent; w = w->nextInFocusChain()) {
    if (w->parentWidget() == parent && (w->focusPolicy() & Qt::TabFocus) &&
        std::find(siblings.begin(), siblings.end(), w) == siblings.end())
      siblings.push_back(w);
  }
  return siblings;
}

}  // namespace

int TControl::TabOrder() const {
  QWidget* parent = FSelf->parentWidget();
  if (!parent) return -1;
  const std::vector<QWidget*> siblings = TabSiblings(parent);
  const auto it = std::find(siblings.begin(), siblings.end(), FSelf);
  return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

void TControl::SetTabOrder(int order) {
  QWidget* parent = FSelf->parentWidget();
  if (!parent || !(FSelf->focusPolicy() & Qt::TabFocus)) return;
  std::vector<QWidget*> siblings = TabSiblings(parent);
  std::erase(siblings, FSelf);
  const auto at = static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(
      static_cast<std::size_t>(std::max(order, 0)), 0, siblings.size()));
  siblings.insert(siblings.begin() + at, FSelf);
  // The chain is a ring, and Qt's setTabOrder skips widgets that take no focus: the
  // parent takes Tab focus for a moment so that the first sibling can follow it.
  const Qt::FocusPolicy policy = parent->focusPolicy();
  parent->setFocusPolicy(Qt::TabFocus);
  QWidget* previous = parent;
  for (QWidget* sibling : siblings) {
    QWidget::setTabOrder(previous, sibling);
    previous = sibling;
  }
  parent->setFocusPolicy(policy);
}

bool TControl::CanFocus() const {
  return FSelf->isVisible() && FSelf->isEnabled() && FSelf->focusPolicy() != Qt::NoFocus;
}
bool TControl::Focused() const { return FSelf->hasFocus(); }
void TControl::SetFocus() { FSelf->setFocus(Qt::OtherFocusReason); }
void TControl::BringToFront() { FSelf->raise(); }
void TControl::SendToBack() { FSelf->lower(); }
TAlign TControl::Align() const { return ControlAlign(FSelf); }
void TControl::SetAlign(TAlign align) { SetControlAlign(FSelf, align); }

void TControl::NameChanged(const std::string& oldName, const std::string& newName) {
  // A rename in two steps (emptied, then given) keeps a text that showed the name.
  const bool follows = GetText() == oldName && (!oldName.empty() || FTextIsName);
  FTextIsName = follows;
  if (follows) SetTextValue(newName);
}

void TControl::FocusIn(Qt::FocusReason) {
  if (FAway) {  // back from a popup or another window: the same stay
    EndAway();
    return;
  }
  FireOwn(OnEnter);
}

void TControl::FocusOut(Qt::FocusReason reason) {
  if (FAway) return;
  if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
    FireOwn(OnExit);
    return;
  }
  // Watch where the focus goes meanwhile: to a normal widget elsewhere is an exit.
  FAway = QObject::connect(qApp, &QApplication::focusChanged, FSelf, [this](QWidget*, QWidget* now) {
    if (!now || now == FSelf || FSelf->isAncestorOf(now) || now->window()->windowType() == Qt::Popup)
      return;
    Guard([this] {
      EndAway();
      FireOwn(OnExit);
    });
  });
}

void TControl::FireOwn(const TNotifyEvent& event) {
  const QPointer<QWidget> alive(FSelf);
  ++FFiring;
  const auto done = [&] {
    // A handler that deleted the control outright took the count with it.
    if (!alive || --FFiring > 0 || !FDeleteWhenDone) return;
    FDeleteWhenDone = false;
    QCoreApplication::postEvent(FSelf, new QDeferredDeleteEvent());
  };
  try {
    Fire(event);
  } catch (...) {
    done();
    throw;
  }
  done();
}

bool TControl::HoldDeletion() {
  if (FFiring == 0) return false;
  FDeleteWhenDone = true;
  return true;
}

void TControl::EndAway() {
  QObject::disconnect(FAway);
  FAway = {};
}

// ---------------------------------------------------------------------------
// 3. TLabel
// ---------------------------------------------------------------------------

TLabel::TLabel(QWidget* parent, TComponent* owner) : TWinControl<QLabel>(parent, owner) {
  setTextFormat(Qt::PlainText);  // a caption is shown as written
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::paintEvent(QPaintEvent* event) {
  // With a buddy Qt draws the access key itself. Without one it would show the "&":
  // the caption is drawn with its access key underlined instead.
  if (buddy() || !text().contains(u'&')) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  int flags = QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextShowMnemonic;
  if (wordWrap()) flags |= Qt::TextWordWrap;
  style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
}

QSize TLabel::sizeHint() const {
  const QSize hint = QLabel::sizeHint();
  if (buddy() || !text().contains(u'&')) return hint;
  // Qt measured the "&" that paintEvent turns into an underline.
  const QFontMetrics metrics = fontMetrics();
  const int shown = metrics.size(Qt::TextShowMnemonic, text()).width();
  return {hint.width() - (metrics.size(0, text()).width() - shown), hint.height()};
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Guard([this] { FireClick(); });
}

// ---------------------------------------------------------------------------
// 4. Classic 3-D drawing
// ---------------------------------------------------------------------------

namespace {

// `width` nested one-pixel frames: top and left in `topLeft`, bottom and right in
// `bottomRight`. `rect` shrinks by the frames drawn.
void Frame3D(QPainter& p, QRect& rect, const QColor& topLeft, const QColor& bottomRight, int width) {
  for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
    p.fillRect(rect.left(), rect.top(), rect.width(), 1, topLeft);
    p.fillRect(rect.left(), rect.top(), 1, rect.height(), topLeft);
    p.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    p.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    rect.adjust(1, 1, -1, -1);
  }
}

void Bevel(QPainter& p, QRect& rect, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  if (cut == bvRaised)
    Frame3D(p, rect, light, dark, width);
  else
    Frame3D(p, rect, dark, light, width);
}

}  // namespace

// ---------------------------------------------------------------------------
// 5. TPanel, TBevel
// ---------------------------------------------------------------------------

TPanel::TPanel(QWidget* parent, TComponent* owner) : TWinControl<QFrame>(parent, owner) {
  setFrameShape(QFrame::NoFrame);
  UpdateMargins();
}

void TPanel::SetTextValue(const std::string& text) { SetCaptionProperty(QString::fromStdString(text)); }

void TPanel::SetCaptionProperty(const QString& caption) {
  FCaption = caption;
  update();
}

void TPanel::SetBevelInner(TBevelCut cut) {
  FBevelInner = cut;
  UpdateMargins();
}
void TPanel::SetBevelOuter(TBevelCut cut) {
  FBevelOuter = cut;
  UpdateMargins();
}
void TPanel::SetBevelWidth(int width) {
  FBevelWidth = std::max(1, width);
  UpdateMargins();
}
void TPanel::SetBorderWidth(int width) {
  FBorderWidth = std::max(0, width);
  UpdateMargins();
}
void TPanel::SetColor(TColor color) {
  FColor = color;
  update();
}

// Aligned children sit inside the bevels.
void TPanel::UpdateMargins() {
  const int m = (FBevelOuter != bvNone ? FBevelWidth : 0) + FBorderWidth +
                (FBevelInner != bvNone ? FBevelWidth : 0);
  setContentsMargins(m, m, m, m);
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect area = rect();
  painter.fillRect(area, ToQColor(FColor));
  Bevel(painter, area, FBevelOuter, FBevelWidth);
  area.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
  Bevel(painter, area, FBevelInner, FBevelWidth);
  if (!FCaption.isEmpty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextShowMnemonic, FCaption);
  }
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Guard([this] { FireClick(); });
}

TBevel::TBevel(QWidget* parent, TComponent* owner) : TWinControl<QFrame>(parent, owner) {
  setFrameShape(QFrame::NoFrame);
  setAttribute(Qt::WA_TransparentForMouseEvents);  // a drawing only
  setFocusPolicy(Qt::NoFocus);
}

void TBevel::SetShape(TBevelShape shape) {
  FShape = shape;
  update();
}
void TBevel::SetStyle(TBevelStyle style) {
  FStyle = style;
  update();
}

void TBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  const QColor first = FStyle == bsLowered ? dark : light;
  const QColor second = FStyle == bsLowered ? light : dark;
  const int w = width(), h = height();
  QRect area = rect();
  switch (FShape) {
    case bsBox:
      Frame3D(p, area, first, second, 1);
      break;
    case bsFrame: {  // an etched frame: two frames one pixel apart
      QRect outer(0, 0, w - 1, h - 1), inner(1, 1, w - 1, h - 1);
      Frame3D(p, outer, first, first, 1);
      Frame3D(p, inner, second, second, 1);
      break;
    }
    case bsTopLine:
      p.fillRect(0, 0, w, 1, first);
      p.fillRect(0, 1, w, 1, second);
      break;
    case bsBottomLine:
      p.fillRect(0, h - 2, w, 1, first);
      p.fillRect(0, h - 1, w, 1, second);
      break;
    case bsLeftLine:
      p.fillRect(0, 0, 1, h, first);
      p.fillRect(1, 0, 1, h, second);
      break;
    case bsRightLine:
      p.fillRect(w - 2, 0, 1, h, first);
      p.fillRect(w - 1, 0, 1, h, second);
      break;
  }
}

// ---------------------------------------------------------------------------
// 6. TButton, TCheckBox, TRadioButton
// ---------------------------------------------------------------------------

TButton::TButton(QWidget* parent, TComponent* owner) : TWinControl<QPushButton>(parent, owner) {
  connect(this, &QPushButton::clicked, this, [this] { Guard([this] { FireClick(); }); });
}

TCheckBox::TCheckBox(QWidget* parent, TComponent* owner) : TWinControl<QCheckBox>(parent, owner) {
  connect(this, &QCheckBox::stateChanged, this, [this] { Guard([this] { FireClick(); }); });
}

TCheckBoxState TCheckBox::State() const {
  switch (checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}

void TCheckBox::SetState(TCheckBoxState state) {
  if (state == cbGrayed) setTristate(true);
  setCheckState(state == cbChecked   ? Qt::Checked
                : state == cbGrayed ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
}

TRadioButton::TRadioButton(QWidget* parent, TComponent* owner)
    : TWinControl<QRadioButton>(parent, owner) {
  connect(this, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Guard([this] { FireClick(); });
  });
}

// ---------------------------------------------------------------------------
// 7. TMenuItem, TMainMenu
// ---------------------------------------------------------------------------

TMenuItem::TMenuItem(QObject* parent, TComponent* owner)
    : QAction(parent), TComponent(owner ? owner : TComponent::FormOf(parent)) {
  BindObjectName(this);
  connect(this, &QAction::triggered, this, [this] { Guard([this] { Fire(OnClick); }); });
}

TMenuItem::~TMenuItem() {
  if (FMenu) setMenu(static_cast<QMenu*>(nullptr));
}

int TMenuItem::Count() const { return FMenu ? static_cast<int>(FMenu->actions().size()) : 0; }

TMenuItem* TMenuItem::Items(int index) const {
  return FMenu ? qobject_cast<TMenuItem*>(FMenu->actions().value(index)) : nullptr;
}

void TMenuItem::Add(TMenuItem* item) {
  if (!FMenu) {
    FMenu = std::make_unique<QMenu>();
    FMenu->setTitle(text());
    setMenu(FMenu.get());
  }
  FMenu->addAction(item);
}

void TMenuItem::NameChanged(const std::string& oldName, const std::string& newName) {
  if (Caption() == oldName) SetCaption(newName);
}

TMainMenu::TMainMenu(QWidget* parent, TComponent* owner) : TWinControl<QMenuBar>(parent, owner) {}

int TMainMenu::Count() const { return static_cast<int>(actions().size()); }

TMenuItem* TMainMenu::Items(int index) const {
  return qobject_cast<TMenuItem*>(actions().value(index));
}

void TMainMenu::Add(TMenuItem* item) { addAction(item); }

}  // namespace calcora
