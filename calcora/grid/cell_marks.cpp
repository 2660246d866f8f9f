// Failed entries made visible: a cell whose entry failed, or whose last computation
// reported an error, carries a mark in its top-right corner and names its cell and
// the error in its tooltip ("B3: Division by zero").
//
// Call flow: CalculateCell -> (a failure) ReportEntryError -> NoteEntryFailure; then
// SettleEntryMark keeps, adds or drops the cell's mark. DrawCell -> DrawEntryMark;
// viewportEvent (ToolTip) -> EntryErrorText.
#include <QHelpEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolTip>

#include "calcora/grid/grid_p.h"
#include "calcora/ui/guard.h"

namespace calcora {

std::string TCalcoraPrivate::CellDisplayName(Longint Col, Longint Row) const {
  // Positional letters, as ParseCellName reads them: A..Z, AA..AZ, BA...
  std::string letters;
  for (Longint n = Col - q->FixedCols(); n >= 0; n = n / 26 - 1)
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
  return letters + std::to_string(Row - q->FixedRows() + 1);
}

std::string TCalcoraPrivate::EntryErrorText(Longint Col, Longint Row) const {
  const auto found = FEntryMarks.find({Col, Row});
  if (found == FEntryMarks.end()) return std::string();
  return CellDisplayName(Col, Row) + ": " + found->second.Message;
}

std::string TCalcoraPrivate::FailureMessage(Tctype CellType, const std::string& Contents,
                                            std::string EvaluatorMessage) {
  if (!EvaluatorMessage.empty()) return EvaluatorMessage;
  if (CellType == ctdate) return "Not a valid date";
  if (CellType == cttime) return "Not a valid time";
  if (Contents.size() >= 5 && (Contents[0] == '@')) return "Invalid sum";
  return "Invalid expression";
}

void TCalcoraPrivate::NoteEntryFailure(Longint Col, Longint Row, std::string Message) {
  if (Message.empty()) Message = "Invalid entry";
  if (FUndo) FUndo->Changing(Col, Row);  // its mark is part of its look
  const bool fresh = FEntryMarks.find({Col, Row}) == FEntryMarks.end();
  FEntryMarks[{Col, Row}] = {std::move(Message), ++FMarkSerial};
  if (fresh && FMarkFailedEntries) q->viewport()->update();
}

void TCalcoraPrivate::SettleEntryMark(Longint Col, Longint Row, std::uint64_t Serial) {
  const auto found = FEntryMarks.find({Col, Row});
  if (found != FEntryMarks.end() && found->second.Serial > Serial) return;  // failed just now
  const TCell* cell = FindRecord(Col, Row);
  if (cell && cell->Modified && !q->Cells(Col, Row).empty()) {
    // Failed without a report of its own (a sum whose summed cell failed).
    NoteEntryFailure(Col, Row, found != FEntryMarks.end() ? found->second.Message : std::string());
    return;
  }
  if (found == FEntryMarks.end()) return;
  if (FUndo) FUndo->Changing(Col, Row);
  FEntryMarks.erase(found);
  if (FMarkFailedEntries) q->viewport()->update();
}

void TCalcoraPrivate::DrawEntryMark(Longint Col, Longint Row, const TRect& Rect) {
  if (!FMarkFailedEntries || FEntryMarks.empty() || !FEntryMarks.contains({Col, Row})) return;
  QPainter* painter = q->Canvas().Painter();
  if (!painter || Rect.Width() < 4 || Rect.Height() < 4) return;
  // A small red triangle in the top-right corner, as spreadsheets mark a cell.
  const int size = std::min({6, Rect.Width() / 2, Rect.Height() / 2});
  const int right = Rect.Right, top = Rect.Top;
  const QPolygon corner({QPoint(right - size, top), QPoint(right, top), QPoint(right, top + size)});
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(0xd0, 0x20, 0x20));
  painter->drawPolygon(corner);
  painter->restore();
}

bool TCalcora::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && d->FMarkFailedEntries && !Designing()) {
    auto* help = static_cast<QHelpEvent*>(event);
    Longint c = 0, r = 0;
    const std::string text = MouseToCell(help->pos().x(), help->pos().y(), c, r)
                                 ? d->EntryErrorText(c, r) : std::string();
    if (text.empty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), viewport());
    }
    return true;
  }
  return TStringGrid::viewportEvent(event);
}

bool TCalcora::MarkFailedEntries() const { return d->FMarkFailedEntries; }
void TCalcora::SetMarkFailedEntries(bool v) {
  if (d->FMarkFailedEntries == v) return;
  d->FMarkFailedEntries = v;
  viewport()->update();
}

}  // namespace calcora
