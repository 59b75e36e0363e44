#pragma once
// Finding a customer in the customer box by any part of its "Id=Firma" entry: typing filters a
// drop-down of the matching entries, case and accents ignored; only an existing entry is chosen.
#include <QObject>
#include <QSortFilterProxyModel>
#include <QString>

class QComboBox;
class QCompleter;

namespace dravelo::ui {

// `text` in lower case without the accents of the letters customer names use.
QString foldedForSearch(const QString& text);

// The entries whose folded text contains the folded search text, in the box's order.
class CustomerFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setSearchText(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString m_folded;
};

// Makes `box` editable and searchable; the box's `activated` signal stays the one way a choice
// is made, so whoever handles it runs as for a choice from the closed list.
class CustomerSearch : public QObject {
  Q_OBJECT
 public:
  explicit CustomerSearch(QComboBox* box);

  QCompleter* completer() const { return m_completer; }
  CustomerFilterModel* filterModel() const { return m_filter; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the entry chosen before the typing, or nothing when none was chosen.
  void restoreChoice();

  QComboBox* m_box;
  CustomerFilterModel* m_filter;
  QCompleter* m_completer;
};

}  // namespace dravelo::ui
