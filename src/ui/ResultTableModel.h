#pragma once
// The grid's table model over a data set's open result: one column per result column titled
// with its name, one row per record; a closed data set shows nothing. Read-only.
#include <QAbstractTableModel>

#include "source/SourceDatabase.h"

namespace dravelo::ui {

class ResultTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultTableModel(source::SourceQuery& dataSet, QObject* parent = nullptr);

  source::SourceQuery& dataSet() const { return m_dataSet; }

  // Opens / closes the data set with the views told before and after. Opening emits
  // resultChanged; closing does not. Open errors leave the data set closed and the grid empty.
  void openDataSet();
  void closeDataSet();

  // The grid's current row moved (or -1 for none); emits resultChanged while the data set is open.
  void setCurrentRow(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // A result was opened or the current row moved within it.
  void resultChanged();

 private:
  source::SourceQuery& m_dataSet;
  int m_currentRow = -1;
};

}  // namespace dravelo::ui
