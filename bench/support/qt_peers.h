// What the benchmarks that compare with Qt's own views share: our geometry for every Qt
// peer, scroll bars on or off on either side, and the plain model a Qt engineer writes
// for a big table (the anchor beside QTableWidget).
#pragma once

#include <QAbstractScrollArea>
#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <vector>

namespace calcora::bench {

// Our sections: 64 pixels a column, 24 a row, so that a peer shows the cells ours shows.
constexpr int kColumnWidth = 64;
constexpr int kRowHeight = 24;

// Gives a QTableView (or QTableWidget) our section sizes.
void UseOurSections(QTableView& view);

// Scroll bars shown as needed (what a user sees) or never (the view's own work alone).
void ShowScrollBars(QAbstractScrollArea& view, bool shown);

// One QString per cell in a flat vector, empty until set; the texts are the display and
// edit roles.
class TFlatTextModel : public QAbstractTableModel {
 public:
  TFlatTextModel(int rows, int cols);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Sets a text without the change signal, for filling the model before a view shows it.
  void SetText(int row, int col, const QString& text);

 private:
  int rows_, cols_;
  std::vector<QString> texts_;
};

}  // namespace calcora::bench
