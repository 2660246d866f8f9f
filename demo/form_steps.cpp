// Form steps: each step goes through the control a user would use (a click on the
// grid's cell, a pick in a list, a press of a button), so the form's handlers run as
// they do for a user. Dialogs opened by a step are answered from a timer that finds
// the modal dialog on show.
#include "demo/form_steps.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <charconv>
#include <fstream>
#include <optional>

#include "demo/unit1.h"
#include "calcora/ui/controls.h"

namespace calcora {

namespace {

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A left click in the middle of a cell that is in view.
// A cell out of view is scrolled to first, as a user scrolls before clicking it (a click
// on a cell partly in view scrolls the grid, which can take an earlier cell out of view).
// False for a cell that no scrolling shows: hidden, or outside the grid.
bool ScrollIntoView(TCalcora& grid, Longint col, Longint row) {
  auto toward = [](Longint first, Longint target) { return target < first ? first - 1 : first + 1; };
  for (int tries = 0; grid.CellRect(col, row).IsEmpty(); ++tries) {
    const Longint left = grid.LeftCol(), top = grid.TopRow();
    const bool colShown = col < grid.FixedCols() || (col >= left && col < left + grid.VisibleColCount());
    const bool rowShown = row < grid.FixedRows() || (row >= top && row < top + grid.VisibleRowCount());
    if (!colShown) grid.SetLeftCol(toward(left, col));
    if (!rowShown) grid.SetTopRow(toward(top, row));
    // No progress (the grid cannot scroll further that way), or a cell that stays empty.
    if ((grid.LeftCol() == left && grid.TopRow() == top) || tries > grid.ColCount() + grid.RowCount())
      return false;
  }
  return true;
}

bool ClickCell(TCalcora& grid, std::string_view place) {
  const std::size_t colon = place.find(':');
  if (colon == std::string_view::npos) return false;
  const std::optional<int> col = Number(place.substr(0, colon));
  const std::optional<int> row = Number(place.substr(colon + 1));
  if (!col || !row) return false;
  if (!ScrollIntoView(grid, *col, *row)) return false;
  const TRect rect = grid.CellRect(*col, *row);
  QWidget* viewport = grid.viewport();
  const QPointF at((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &release);
  return grid.Col() == *col && grid.Row() == *row;
}

bool PickItem(TComboBox& box, std::string_view item) {
  const int index = box.IndexOfItem(std::string(item));
  if (index < 0) return false;
  box.SetItemIndex(index);
  return true;
}

// The answers the next step's dialogs get; a dialog without one is cancelled.
struct TDialogAnswers {
  std::optional<QColor> Colour;
  std::optional<QFont> Font;

  void Answer(QDialog& dialog) const {
    if (auto* colours = qobject_cast<QColorDialog*>(&dialog); colours && Colour) {
      colours->setCurrentColor(*Colour);
      colours->accept();
    } else if (auto* fonts = qobject_cast<QFontDialog*>(&dialog); fonts && Font) {
      fonts->setCurrentFont(*Font);
      fonts->accept();
    } else {
      dialog.reject();
    }
  }
};

// Presses `button` while a timer answers every modal dialog that comes up.
void PressAnswering(TButton& button, const TDialogAnswers& answers) {
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&answers] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible()) answers.Answer(*dialog);
  });
  poll.start();
  button.Click();
}

std::optional<QFont> ParseFont(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<int> points = Number(text.substr(colon + 1));
  if (!points || *points <= 0) return std::nullopt;
  QFont font(QString::fromUtf8(text.data(), static_cast<qsizetype>(colon)));
  font.setPointSize(*points);
  return font;
}

template <typename Enum>
const char* EnumName(Enum value) {
  const char* name = QMetaEnum::fromType<Enum>().valueToKey(static_cast<int>(value));
  return name ? name : "?";
}

std::string Controls(const TCell& cell) {
  std::string text;
  const auto add = [&text](const char* kind, const TControl* control) {
    if (!control) return;
    if (!text.empty()) text += ' ';
    text += std::string(kind) + ":" + control->Caption();
    if (!control->Visible()) text += "(hidden)";
  };
  add("Button", cell.Button);
  add("CheckBox", cell.CheckBox);
  add("ComboBox", cell.ComboBox);
  add("SpinEdit", cell.SpinEdit);
  return text.empty() ? "-" : text;
}

bool WriteCells(const TCalcora& grid, std::string_view file) {
  std::ofstream out{std::string(file)};
  for (Longint r = 0; r < grid.RowCount(); ++r)
    for (Longint c = 0; c < grid.ColCount(); ++c) {
      const TCell* cell = grid.Cell(c, r);
      if (!cell) continue;
      out << c << ',' << r << '\t' << EnumName(cell->CellType) << '\t' << grid.Cells(c, r)
          << '\t' << cell->Formula << '\t' << EnumName(cell->Format) << ':' << cell->Decimals
          << '\t' << EnumName(cell->Alignment) << '\t' << (cell->Locked ? "locked" : "-")
          << '\t' << Controls(*cell) << '\n';
    }
  out.close();
  return !out.fail();
}

// One step; false when it cannot be taken.
bool RunStep(TForm1& form, std::string_view step, TDialogAnswers& answers) {
  const std::size_t equals = step.find('=');
  if (equals == std::string_view::npos) {
    if (step == "SetFormulas") {
      form.Button2->Click();
      return true;
    }
    if (step == "exit") {
      form.Exit1->trigger();
      return true;
    }
    if (!PickItem(*form.ComboBox1, step)) return false;
    PressAnswering(*form.Button1, answers);
    answers = {};
    return true;
  }
  const std::string_view key = step.substr(0, equals);
  const std::string_view value = step.substr(equals + 1);
  if (key == "cell") return ClickCell(*form.Calcora1, value);
  if (key == "dump") return WriteCells(*form.Calcora1, value);
  if (key == "format") return PickItem(*form.ComboBox2, value);
  if (key == "type") return PickItem(*form.ComboBox3, value);
  if (key == "precision") {
    const std::optional<int> n = Number(value);
    if (!n || *n < form.SpinEdit1->MinValue() || *n > form.SpinEdit1->MaxValue()) return false;
    form.SpinEdit1->SetValue(*n);
    return true;
  }
  if (key == "align") {
    TRadioButton* button = value == "Left"    ? form.RadioButton1
                           : value == "Right"  ? form.RadioButton2
                           : value == "Center" ? form.RadioButton3
                                               : nullptr;
    if (button) button->SetChecked(true);
    return button != nullptr;
  }
  if (key == "colour") {
    const QColor colour = QColor::fromString(QString::fromUtf8(value.data(), value.size()));
    if (!colour.isValid()) return false;
    answers.Colour = colour;
    return true;
  }
  if (key == "font") {
    answers.Font = ParseFont(value);
    return answers.Font.has_value();
  }
  return false;
}

}  // namespace

std::string RunFormSteps(TForm1& form, std::string_view steps) {
  TDialogAnswers answers;
  while (!steps.empty()) {
    const std::size_t comma = steps.find(',');
    const std::string_view step = steps.substr(0, comma);
    steps = comma == std::string_view::npos ? std::string_view() : steps.substr(comma + 1);
    if (step.empty()) continue;
    if (!RunStep(form, step, answers)) return "cannot take the step '" + std::string(step) + "'";
    if (step == "exit") break;  // the program ends: later steps would act on a closing form
    QCoreApplication::processEvents();  // what the step changed reaches the screen
  }
  return {};
}

}  // namespace calcora
