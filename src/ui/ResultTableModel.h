#pragma once
// The grid's table model over the rows read of the chosen customer's appliances: one column
// per result column titled with its name, one row per record, in the pages they arrive in; no
// result shows nothing. Read-only.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

#include "GridReader.h"

namespace dravelo::ui {

class ResultTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ResultTableModel(QObject* parent = nullptr);

  // A new result from its first page, with the views told before and after; emits resultChanged.
  void start(std::shared_ptr<const GridPage> first);
  // The rows of a later page, added at the end.
  void append(std::shared_ptr<const GridPage> page);
  // No result: no columns, no rows.
  void clear();
  bool hasResult() const { return m_open; }
  // The result's rows in all, also before every page has arrived.
  int total() const { return m_total; }

  // The grid's current row moved (or -1 for none); emits resultChanged while there is a result.
  void setCurrentRow(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // A result was started or the current row moved within it.
  void resultChanged();

 private:
  bool m_open = false;
  int m_total = 0;
  QStringList m_columns;
  QList<source::FieldType> m_types;
  // Every page but the last holds GridReader::kPageRows rows.
  std::vector<std::shared_ptr<const GridPage>> m_pages;
  int m_rowCount = 0;
  int m_currentRow = -1;
};

}  // namespace dravelo::ui
