/*
 * Serves a table view straight from a query: only the current row is kept here, and cells, titles
 * and sizes are asked of the data set each time the view wants them. Row and column counts depend
 * on whether the query is open, so openDataSet and closeDataSet wrap that change in a model reset.
 * setCurrentRow then moves the mark in the row header, and resultChanged tells listeners to look
 * again.
 */
#include "ResultTableModel.h"

namespace dravelo::ui {

using source::FieldType;

ResultTableModel::ResultTableModel(source::SourceQuery& dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet) {}

void ResultTableModel::openDataSet() {
  beginResetModel();
  m_currentRow = -1;
  try {
    m_dataSet.open();
  } catch (...) {
    // The reset has to be ended on failure too, or attached views would stay in the middle of it.
    // The rethrow skips resultChanged.
    endResetModel();
    throw;
  }
  endResetModel();
  emit resultChanged();
}

void ResultTableModel::closeDataSet() {
  beginResetModel();
  m_currentRow = -1;
  m_dataSet.close();
  endResetModel();
}

void ResultTableModel::setCurrentRow(int row) {
  if (row == m_currentRow) return;
  const int old = m_currentRow;
  m_currentRow = row;
  // While the data set is closed rowCount() is 0, so neither header signal goes out.
  if (old >= 0 && old < rowCount()) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
  if (m_dataSet.isOpen()) emit resultChanged();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and a cell has no rows below it.
  if (parent.isValid() || !m_dataSet.isOpen()) return 0;
  return m_dataSet.rowCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !m_dataSet.isOpen()) return 0;
  return m_dataSet.fieldCount();
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !m_dataSet.isOpen() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    // Text forms of the source layer: dates as d.m.yyyy h:mm:ss, numbers with the locale's separator.
    const QString text = QString::fromStdString(m_dataSet.textAt(index.row(), index.column()));
    // Yes/No in the user's words; the export keeps the source layer's form.
    if (m_dataSet.fieldTypeAt(index.column()) == FieldType::Boolean) {
      // Any other text of a Boolean field falls through and is shown unchanged.
      if (text == QLatin1String("True")) return QStringLiteral("Ano");
      if (text == QLatin1String("False")) return QStringLiteral("Ne");
    }
    return text;
  }
  if (role == Qt::TextAlignmentRole) {
    const bool right = source::isNumericField(m_dataSet.fieldTypeAt(index.column()));
    return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  }
  return {};
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(m_dataSet.fieldNameAt(section));
  }
  // Row indicator: a mark at the current row, nothing elsewhere.
  return section == m_currentRow ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // read-only: nothing is written to the source
}

}  // namespace dravelo::ui
