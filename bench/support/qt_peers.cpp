/*
 * Sets Qt's table views to the section sizes and scroll bars of the comparisons, and implements
 * TFlatTextModel, a plain table model. Its texts lie in one vector sized by the constructor, which
 * data reads and SetText writes. setData stores through SetText and then signals the change, so
 * attached views follow an edit.
 */
#include "bench/support/qt_peers.h"

#include <QHeaderView>

namespace calcora::bench {

void UseOurSections(QTableView& view) {
  // A vertical header's minimum follows its font and may exceed 24 otherwise.
  view.verticalHeader()->setMinimumSectionSize(kRowHeight);
  view.verticalHeader()->setDefaultSectionSize(kRowHeight);
  view.horizontalHeader()->setDefaultSectionSize(kColumnWidth);
}

void ShowScrollBars(QAbstractScrollArea& view, bool shown) {
  const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  view.setVerticalScrollBarPolicy(policy);
  view.setHorizontalScrollBarPolicy(policy);
}

TFlatTextModel::TFlatTextModel(int rows, int cols)
    : rows_(rows), cols_(cols), texts_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {}

// A valid parent is a cell, and cells of a flat table have no children: hence 0.
int TFlatTextModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int TFlatTextModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant TFlatTextModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const QString& text =
      texts_[static_cast<std::size_t>(index.row()) * static_cast<std::size_t>(cols_) +
             static_cast<std::size_t>(index.column())];
  // An empty text answers an invalid QVariant, which a view takes as no data.
  return text.isEmpty() ? QVariant() : QVariant(text);
}

bool TFlatTextModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  SetText(index.row(), index.column(), value.toString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags TFlatTextModel::flags(const QModelIndex& index) const {
  return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void TFlatTextModel::SetText(int row, int col, const QString& text) {
  // Row after row: with 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
  texts_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col)] = text;
}

}  // namespace calcora::bench
