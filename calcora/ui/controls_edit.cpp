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
      : QAbstractItemDelegate(&box), FBox(box), FInner(inner) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (FInner) FInner->paint(painter, option, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = FInner ? FInner->sizeHint(option, index) : QSize(option.rect.width(), 0);
    const bool ownerDraw = FBox.FStyle == csOwnerDrawFixed || FBox.FStyle == csOwnerDrawVariable;
    if (ownerDraw && FBox.FItemHeight > 0) size.setHeight(FBox.FItemHeight);
    return size;
  }

 private:
  TComboBox& FBox;
  QAbstractItemDelegate* FInner;  // owned by the combo box
};

TComboBox::TComboBox(QWidget* parent, TComponent* owner) : TWinControl<QComboBox>(parent, owner) {
  // With a placeholder set, Qt leaves the selection at -1 when the first item comes.
  setPlaceholderText(QStringLiteral(" "));
  setInsertPolicy(QComboBox::NoInsert);  // Enter in the edit field adds no item
  SetStyle(csDropDown);
  FDelegate = new RowHeightDelegate(*this, itemDelegate());
  setItemDelegate(FDelegate);
  connect(this, &QComboBox::activated, this, [this] { Guard([this] { UserPicked(); }); });
  connect(this, &QComboBox::editTextChanged, this, [this] {
    // Only the user's typing marks the line edit modified; Qt's own setText does not.
    if (lineEdit() && lineEdit()->isModified()) Guard([this] { UserTyped(); });
  });
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle style) {
  FStyle = style;
  const bool editable = style == csDropDown || style == csSimple;
  if (isEditable() != editable) setEditable(editable);
  update();
}

int TComboBox::ItemHeight() const { return FItemHeight > 0 ? FItemHeight : fontMetrics().height(); }

void TComboBox::SetItemHeight(int height) { FItemHeight = std::max(0, height); }

std::string TComboBox::Item(int index) const {
  if (index < 0 || index >= count()) return {};
  return itemText(index).toStdString();
}

void TComboBox::AddItem(const std::string& text) { addItem(QString::fromStdString(text)); }

void TComboBox::ClearItems() {
  clear();
  FTypedSincePick = false;
}

int TComboBox::IndexOfItem(const std::string& text) const {
  return findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

int TComboBox::ItemIndex() const { return isEditable() && FTypedSincePick ? -1 : currentIndex(); }

void TComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= count()) index = -1;
  FTypedSincePick = false;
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
  FTypedSincePick = currentIndex() >= 0 && itemText(currentIndex()) != qtext;
}

void TComboBox::UserPicked() {
  FTypedSincePick = false;
  FireOwn(OnChange);
}

void TComboBox::UserTyped() {
  // As for a text the program sets: the selected item's own text keeps it selected
  // (Qt picks an item typed in full on Enter only when it is not the selected one).
  FTypedSincePick = !(currentIndex() >= 0 && itemText(currentIndex()) == currentText());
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
  return std::clamp(value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
}

Longint TSpinEdit::Value() const {
  Longint value = 0;
  if (!TryStrToInt(lineEdit()->text().toStdString(), value)) return FMinValue;
  return Clamp(value);
}

void TSpinEdit::SetValue(Longint value) { lineEdit()->setText(QString::number(Clamp(value))); }

std::string TSpinEdit::GetText() const { return lineEdit()->text().toStdString(); }

void TSpinEdit::SetTextValue(const std::string& text) {
  lineEdit()->setText(QString::fromStdString(text));
}

void TSpinEdit::stepBy(int steps) {
  const long long next = static_cast<long long>(Value()) + static_cast<long long>(steps) * FIncrement;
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
  if (value < std::max(FMinValue, FMaxValue)) enabled |= StepUpEnabled;
  if (value > std::min(FMinValue, FMaxValue)) enabled |= StepDownEnabled;
  return enabled;
}

// An integer typed outside the limits is brought back; any other text stays as typed.
void TSpinEdit::EditingEnded() {
  Longint typed = 0;
  if (TryStrToInt(lineEdit()->text().toStdString(), typed) && Clamp(typed) != typed) SetValue(typed);
}

}  // namespace calcora
