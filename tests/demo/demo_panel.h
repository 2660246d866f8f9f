// Driving the demo's panel with the mouse as a user does: picking list items from
// their drop-down lists, checking radio buttons, stepping the precision, pressing the
// buttons; and answering the modal dialog a method opens, from a timer that finds it.
// Also a snapshot of everything a method may change, to show that one changed nothing.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "demo_fixture.h"

namespace calcora::testing {

// A picture of 10 x 8 pixels in one colour.
inline QImage SmallPicture(QColor colour = QColor(200, 40, 40)) {
  QImage image(10, 8, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// What a user can see of one cell, and what the methods change.
struct CellState {
  std::string Text, Formula, CellValue;
  TFont Font;
  TBrush Brush;
  TAlignment Alignment = taLeftJustify;
  bool Locked = false;
  TFloatFormat Format = ffGeneral;
  std::int16_t Decimals = 0;
  Tctype CellType = ctnone;
  bool HasBitmap = false;
  bool HasControl = false;
  friend bool operator==(const CellState&, const CellState&) = default;
};

struct SheetState {
  Longint Cols = 0, Rows = 0;
  std::vector<int> Widths, Heights;
  std::vector<CellState> Cells;
  friend bool operator==(const SheetState&, const SheetState&) = default;
};

inline SheetState Capture(const TCalcora& g) {
  SheetState s{.Cols = g.ColCount(), .Rows = g.RowCount(), .Widths = {}, .Heights = {},
               .Cells = {}};
  for (Longint c = 0; c < g.ColCount(); ++c) s.Widths.push_back(g.ColWidths(c));
  for (Longint r = 0; r < g.RowCount(); ++r) s.Heights.push_back(g.RowHeights(r));
  for (Longint r = 0; r < g.RowCount(); ++r)
    for (Longint c = 0; c < g.ColCount(); ++c) {
      const TCell* cell = g.Cell(c, r);
      if (!cell) continue;
      s.Cells.push_back({.Text = g.Cells(c, r),
                         .Formula = cell->Formula,
                         .CellValue = cell->CellValue,
                         .Font = cell->Font,
                         .Brush = cell->Brush,
                         .Alignment = cell->Alignment,
                         .Locked = cell->Locked,
                         .Format = cell->Format,
                         .Decimals = cell->Decimals,
                         .CellType = cell->CellType,
                         .HasBitmap = cell->Bitmap != nullptr,
                         .HasControl = cell->Button || cell->CheckBox || cell->ComboBox ||
                                       cell->SpinEdit});
    }
  return s;
}

class DemoPanel : public DemoForm {
 protected:
  // Opens the list's drop-down with a click on its arrow and clicks the item.
  void PickItem(TComboBox* box, int index) {
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect arrow =
        box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window())) << box->Name() << ": no drop-down";
    const QModelIndex item = box->model()->index(index, 0);
    list->scrollTo(item);
    const QPoint at = list->visualRect(item).center();
    // The list takes a release only after the pointer has moved over it (a move to
    // where the pointer already is does not count as one).
    QTest::mouseMove(list->viewport(), at + QPoint(2, 0));
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 2000));
    ASSERT_EQ(box->ItemIndex(), index) << box->Name();
  }
  void PickItem(TComboBox* box, const std::string& text) {
    const int index = box->IndexOfItem(text);
    ASSERT_GE(index, 0) << text << " is not an item of " << box->Name();
    PickItem(box, index);
  }
  void PickMethod(const std::string& name) { PickItem(form->ComboBox1, name); }

  void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

  // Presses the spin edit's up arrow `steps` times.
  void StepPrecisionUp(int steps) {
    TSpinEdit* spin = form->SpinEdit1;
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_All;
    opt.frame = true;
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect up =
        spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin);
    for (int i = 0; i < steps; ++i) QTest::mouseClick(spin, Qt::LeftButton, {}, up.center());
  }

  // Picks the method, presses "Execute Method". A dialog that comes up without
  // AnswerDialog having asked for one is cancelled and reported.
  void Execute(const std::string& method) {
    PickMethod(method);
    PressExecute();
  }
  void PressExecute() {
    if (!poll_) AnswerDialog<QDialog>([](QDialog& d) {
      ADD_FAILURE() << "unexpected dialog " << d.metaObject()->className();
      d.reject();
    });
    Click(form->Button1);
    delete poll_;  // not answered: no dialog came up
  }

  // Answers the next modal dialog of type Dialog once it is on show: `answer` sets
  // its value and accepts it, or rejects it. Call before the click that opens it.
  template <typename Dialog>
  void AnswerDialog(std::function<void(Dialog&)> answer) {
    answered_ = false;
    delete poll_;
    poll_ = new QTimer(form.get());
    poll_->setInterval(10);
    QObject::connect(poll_, &QTimer::timeout, poll_, [this, answer] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      poll_->deleteLater();
      poll_ = nullptr;
      answered_ = true;
      answer(*dialog);
      if (dialog->isVisible()) {
        ADD_FAILURE() << "the answered dialog stayed open";
        dialog->reject();
      }
    });
    poll_->start();
  }
  // Answers the next file dialog with `file`, typed into its name field as a user does:
  // once the dialog lists the folder and the field has the keyboard. Typed before that,
  // the name left the file picked the time before selected in the list, and the dialog
  // took that one (a busy machine's sanitizer run loaded the first picture twice).
  void AnswerFileDialog(const QString& file) {
    AnswerDialog<QFileDialog>([file](QFileDialog& d) {
      if (auto* list = d.findChild<QListView*>("listView")) {
        EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) > 0; }, 5000));
      }
      if (auto* name = d.findChild<QLineEdit*>("fileNameEdit")) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        name->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }, 2000));
        name->setText(file);
      }
      EXPECT_TRUE(QTest::qWaitFor([&d, file] { return d.selectedFiles() == QStringList{file}; }, 2000));
      static_cast<QDialog&>(d).accept();
    });
  }
  // Whether the dialog AnswerDialog waited for came up (and was answered).
  bool DialogAnswered() const { return answered_; }

  static void Cancel(QDialog& dialog) { dialog.reject(); }

 private:
  bool answered_ = false;
  QPointer<QTimer> poll_;  // waiting for a dialog
};

}  // namespace calcora::testing
