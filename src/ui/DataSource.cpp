/*
 * Presents a data set to Qt views as a read-only table without copying its cells: counts, titles
 * and texts are fetched from it on each call. Opening and closing go through this model so that
 * the change falls between the reset signals. The only state kept here is the current row, which
 * drives the mark in the vertical header and goes back to -1 on every open or close.
 */
#include "DataSource.h"

namespace dravelo::ui {

using source::FieldType;

TDataSource::TDataSource(source::TADODataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent), FDataSet(dataSet) {}

void TDataSource::OtevritDataSet() {
  beginResetModel();
  FAktualniRadek = -1;
  try {
    FDataSet.Open();
  } catch (...) {
    // The reset has to be ended on the error path too, or attached views would stay in the middle
    // of it.
    endResetModel();
    throw;
  }
  endResetModel();
  // Raised after the reset, so receivers already see the new row and column counts.
  emit DataChange();
}

void TDataSource::ZavritDataSet() {
  beginResetModel();
  FAktualniRadek = -1;
  FDataSet.Close();
  endResetModel();
}

void TDataSource::NastavitAktualniRadek(int row) {
  if (row == FAktualniRadek) return;
  const int old = FAktualniRadek;
  FAktualniRadek = row;
  // Both headers are repainted to move the mark: going from row 2 to row 5 refreshes 2 and 5. The
  // range test drops -1 and rows beyond the current result.
  if (old >= 0 && old < rowCount()) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
  if (FDataSet.Active()) emit DataChange();
}

int TDataSource::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells of a table have no children.
  if (parent.isValid() || !FDataSet.Active()) return 0;
  return FDataSet.RecordCount();
}

int TDataSource::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FDataSet.Active()) return 0;
  return FDataSet.FieldCount();
}

namespace {

bool JeCislo(FieldType type) {
  switch (type) {
    case FieldType::Byte: case FieldType::SmallInt: case FieldType::Integer:
    case FieldType::LargeInt: case FieldType::Currency: case FieldType::Single:
    case FieldType::Double: case FieldType::Decimal:
      return true;
    // Types not listed, such as text and dates, are aligned left.
    default:
      return false;
  }
}

}  // namespace

QVariant TDataSource::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !FDataSet.Active() || index.row() >= rowCount() ||
      index.column() >= columnCount()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    // Text forms of the source layer: dates as d.m.yyyy h:mm:ss, numbers with the locale's separator.
    return QString::fromStdString(FDataSet.TextAt(index.row(), index.column()));
  }
  if (role == Qt::TextAlignmentRole) {
    const bool right = JeCislo(FDataSet.FieldTypeAt(index.column()));
    return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  }
  return {};
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(FDataSet.FieldNameAt(section));
  }
  // Row indicator: a mark at the current row, nothing elsewhere.
  return section == FAktualniRadek ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags TDataSource::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // read-only: nothing is written to the source
}

}  // namespace dravelo::ui
