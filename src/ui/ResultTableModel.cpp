/*
 * Feeds a table view from result pages held in memory, so that rows can be shown before the whole
 * result is there. start() replaces the content with a first page, append() adds further pages at
 * the end, and clear() drops everything; append() does nothing before start() or after clear().
 * Cell text is looked up in the shared pages on demand, and the vertical header marks the current
 * row.
 */
#include "ResultTableModel.h"

namespace dravelo::ui {

using source::FieldType;

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultTableModel::start(std::shared_ptr<const GridPage> first) {
  beginResetModel();
  m_currentRow = -1;
  m_open = true;
  m_total = first->total;
  m_columns = first->columns;
  m_types = first->types;
  m_rowCount = first->rowCount();
  m_pages.clear();
  // The move empties `first`, so everything read from the page has to come before it.
  m_pages.push_back(std::move(first));
  endResetModel();
  emit resultChanged();
}

void ResultTableModel::append(std::shared_ptr<const GridPage> page) {
  // An empty page would give a last row before the first one, a range beginInsertRows does not
  // accept.
  if (!m_open || page->rowCount() == 0) return;
  const int at = m_rowCount;
  // The range is inclusive: 50 rows added to 200 are announced as 200 to 249.
  beginInsertRows(QModelIndex(), at, at + page->rowCount() - 1);
  m_rowCount += page->rowCount();
  m_pages.push_back(std::move(page));
  endInsertRows();
}

void ResultTableModel::clear() {
  beginResetModel();
  m_currentRow = -1;
  m_open = false;
  m_total = 0;
  m_columns.clear();
  m_types.clear();
  m_pages.clear();
  m_rowCount = 0;
  endResetModel();
}

void ResultTableModel::setCurrentRow(int row) {
  if (row == m_currentRow) return;
  const int old = m_currentRow;
  m_currentRow = row;
  if (old >= 0 && old < rowCount()) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
  // Once cleared, the row can still change, but resultChanged stays silent.
  if (m_open) emit resultChanged();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return m_rowCount;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(m_columns.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    // Text forms of the source layer: dates as d.m.yyyy h:mm:ss, numbers with the locale's separator.
    const GridPage& page = *m_pages[static_cast<std::size_t>(index.row() / GridReader::kPageRows)];
    // The page is found by division alone, so every page but the last must hold exactly kPageRows
    // rows: with 100 to a page, row 250 is row 50 of page 2, counted from 0.
    const QString text = page.cell(index.row() % GridReader::kPageRows, index.column());
    // Yes/No in the user's words; the export keeps the source layer's form.
    if (m_types.at(index.column()) == FieldType::Boolean) {
      if (text == QLatin1String("True")) return tr("Ano");
      if (text == QLatin1String("False")) return tr("Ne");
    }
    return text;
  }
  if (role == Qt::TextAlignmentRole) {
    const bool right = source::isNumericField(m_types.at(index.column()));
    return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  }
  return {};
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    return m_columns.at(section);
  }
  // Row indicator: a mark at the current row, nothing elsewhere.
  return section == m_currentRow ? QStringLiteral("\u25B6") : QString();
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // read-only: nothing is written to the source
}

}  // namespace dravelo::ui
