#pragma once
// DataSource1: links a data set to the grid. The grid shows the open result, one column
// per result column titled with its name, one row per record; a closed data set shows nothing.
#include <QAbstractTableModel>

#include "source/AdoData.h"

namespace dravelo::ui {

class TDataSource : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TDataSource(source::TADODataSet& dataSet, QObject* parent = nullptr);

  source::TADODataSet& DataSet() const { return FDataSet; }

  // Opens / closes the data set with the grid told before and after. Opening raises
  // DataChange; closing does not. Open errors leave the data set closed and the grid empty.
  void OtevritDataSet();
  void ZavritDataSet();

  // The grid's current row moved (or -1 for none); raises DataChange while the data set is open.
  void NastavitAktualniRadek(int row);
  int AktualniRadek() const { return FAktualniRadek; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void DataChange();

 private:
  source::TADODataSet& FDataSet;
  int FAktualniRadek = -1;
};

}  // namespace dravelo::ui
