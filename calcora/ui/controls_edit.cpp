// The standard controls with an edit field: TComboBox and TSpinEdit.
//
// Sections:
//   1. TComboBox — styles, items, the selection (ItemIndex), list row height.
//   2. TSpinEdit — free text, Value with its limits, the arrows.
//
// Call flow: user picks an item → QComboBox::activated → UserPicked → OnChange;
// user types → editTextChanged (line edit modified) → UserTyped → OnChange;
// spin text changes (typing, stepBy, SetValue) → QLineEdit::textChanged → OnChange.
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QLineEdit>
#include <algorithm>
#include <limits>

#include "calcora/runtime/convert.h"
#include "calcora/ui/controls.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. TComboBox
// ---------------------------------------------------------------------------

// Wraps the list's own delegate: rows keep their look, but the owner-draw styles
// get rows ItemHeight high.
class TComboBox::RowHeightDelegate : public QAbstractItemDelegate {
 public:
  RowHeightDelegate(TComboBox& box, QAbstractItemDelegate* inner)
      : QAbstractItemDelegate(&box), box_(box), inner_(inner) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (inner_) inner_->paint(painter, option, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = inner_ ? inner_->sizeHint(option, index) : QSize(option.rect.width(), 0);
    const bool ownerDraw = box_.style_ == csOwnerDrawFixed || box_.style_ == csOwnerDrawVariable;
    if (ownerDraw && box_.itemHeight_ > 0) size.setHeight(box_.itemHeight_);
    return size;
  }

 private:
  TComboBox& box_;
  QAbstractItemDelegate* inner_;  // owned by the combo box
};

TComboBox::TComboBox(QWidget* parent, TComponent* owner) : TWinControl<QComboBox>(parent, owner) {
  // With a placeholder set, Qt leaves the selection at -1 when the first item comes.
  setPlaceholderText(QStringLiteral(" "));
  setInsertPolicy(QComboBox::NoInsert);  // Enter in the edit field adds no item
  SetStyle(csDropDown);
  delegate_ = new RowHeightDelegate(*this, itemDelegate());
  setItemDelegate(delegate_);
  connect(this, &QComboBox::activated, this, [this] { Guard([this] { UserPicked(); }); });
  connect(this, &QComboBox::editTextChanged, this, [this] {
    // Only the user's typing marks the line edit modified; Qt's own setText does not.
    if (lineEdit() && lineEdit()->isModified()) Guard([this] { UserTyped(); });
  });
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle style) {
  style_ = style;
  const bool editable = style == csDropDown || style == csSimple;
  if (isEditable() != editable) setEditable(editable);
  update();
}

int TComboBox::ItemHeight() const { return itemHeight_ > 0 ? itemHeight_ : fontMetrics().height(); }

void TComboBox::SetItemHeight(int height) { itemHeight_ = std::max(0, height); }

std::string TComboBox::Item(int index) const {
  if (index < 0 || index >= count()) return {};
  return itemText(index).toStdString();
}

void TComboBox::AddItem(const std::string& text) { addItem(QString::fromStdString(text)); }

void TComboBox::ClearItems() {
  clear();
  typedSincePick_ = false;
}

int TComboBox::IndexOfItem(const std::string& text) const {
  return findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

int TComboBox::ItemIndex() const { return isEditable() && typedSincePick_ ? -1 : currentIndex(); }

void TComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= count()) index = -1;
  typedSincePick_ = false;
  setCurrentIndex(index);
}

std::string TComboBox::GetText() const {
  if (isEditable()) return currentText().toStdString();
  return currentIndex() >= 0 ? itemText(currentIndex()).toStdString() : std::string();
}

void TComboBox::SetTextValue(const std::string& text) {
  const QString qtext = QString::fromStdString(text);
  if (!isEditable()) {
    SetItemIndex(findText(qtext, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return;
  }
  setEditText(qtext);
  // A text other than the selected item's leaves nothing selected.
  typedSincePick_ = currentIndex() >= 0 && itemText(currentIndex()) != qtext;
}

void TComboBox::UserPicked() {
  typedSincePick_ = false;
  FireOwn(OnChange);
}

void TComboBox::UserTyped() {
  // As for a text the program sets: the selected item's own text keeps it selected
  // (Qt picks an item typed in full on Enter only when it is not the selected one).
  typedSincePick_ = !(currentIndex() >= 0 && itemText(currentIndex()) == currentText());
  FireOwn(OnChange);
}

// ---------------------------------------------------------------------------
// 2. TSpinEdit
// ---------------------------------------------------------------------------

TSpinEdit::TSpinEdit(QWidget* parent, TComponent* owner)
    : TWinControl<QAbstractSpinBox>(parent, owner) {
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { Guard([this] { FireOwn(OnChange); }); });
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] { Guard([this] { EditingEnded(); }); });
}

Longint TSpinEdit::Clamp(Longint value) const {
  if (!Limited()) return value;
  return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

Longint TSpinEdit::Value() const {
  Longint value = 0;
  if (!TryStrToInt(lineEdit()->text().toStdString(), value)) return minValue_;
  return Clamp(value);
}

void TSpinEdit::SetValue(Longint value) { lineEdit()->setText(QString::number(Clamp(value))); }

std::string TSpinEdit::GetText() const { return lineEdit()->text().toStdString(); }

void TSpinEdit::SetTextValue(const std::string& text) {
  lineEdit()->setText(QString::fromStdString(text));
}

void TSpinEdit::stepBy(int steps) {
  const long long next = static_cast<long long>(Value()) + static_cast<long long>(steps) * increment_;
  const long long bounded = std::clamp<long long>(next, std::numeric_limits<Longint>::min(),
                                                  std::numeric_limits<Longint>::max());
  SetValue(static_cast<Longint>(bounded));
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
  return QValidator::Acceptable;  // the text may hold anything
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  if (!Limited()) return StepUpEnabled | StepDownEnabled;
  const Longint value = Value();
  StepEnabled enabled = StepNone;
  if (value < std::max(minValue_, maxValue_)) enabled |= StepUpEnabled;
  if (value > std::min(minValue_, maxValue_)) enabled |= StepDownEnabled;
  return enabled;
}

// An integer typed outside the limits is brought back; any other text stays as typed.
void TSpinEdit::EditingEnded() {
  Longint typed = 0;
  if (TryStrToInt(lineEdit()->text().toStdString(), typed) && Clamp(typed) != typed) SetValue(typed);
}

}  // namespace calcora
