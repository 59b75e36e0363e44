#include "CustomerSearch.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <string>

#include "common/FileNameText.h"
#include "common/Utf8.h"

namespace dravelo::ui {

namespace {

// The completer lists its model as it is: the filtering is the proxy's, which folds accents,
// something the completer's own matching cannot do.
class ListEverythingCompleter : public QCompleter {
 public:
  using QCompleter::QCompleter;
  QStringList splitPath(const QString&) const override { return {QString()}; }
};

}  // namespace

QString foldedForSearch(const QString& text) {
  std::u32string codePoints = utf8::decode(text.toStdString());
  for (char32_t& c : codePoints) c = utf8::foldCase(c);
  return QString::fromStdString(withoutDiacritics(utf8::encode(codePoints)));
}

void CustomerFilterModel::setSearchText(const QString& text) {
  const QString folded = foldedForSearch(text);
  if (folded == m_folded) return;
  m_folded = folded;
  invalidateFilter();
}

bool CustomerFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (m_folded.isEmpty()) return true;
  const QString entry = sourceModel()->index(sourceRow, 0, sourceParent).data().toString();
  return foldedForSearch(entry).contains(m_folded);
}

CustomerSearch::CustomerSearch(QComboBox* box) : QObject(box), m_box(box) {
  m_box->setEditable(true);
  m_box->setInsertPolicy(QComboBox::NoInsert);

  m_filter = new CustomerFilterModel(this);
  m_filter->setSourceModel(m_box->model());
  m_completer = new ListEverythingCompleter(m_filter, this);
  m_completer->setCompletionMode(QCompleter::PopupCompletion);
  m_completer->setCompletionRole(Qt::DisplayRole);
  m_completer->setMaxVisibleItems(m_box->maxVisibleItems());
  m_box->setCompleter(m_completer);
  m_completer->popup()->setItemDelegate(m_box->itemDelegate());

  QLineEdit* edit = m_box->lineEdit();
  // Before the line edit asks the completer for its list.
  connect(edit, &QLineEdit::textEdited, m_filter, &CustomerFilterModel::setSearchText);
  // Text that names no entry is not left in the box; an exact entry the box chooses itself.
  connect(edit, &QLineEdit::editingFinished, this, [this] {
    // A row picked in the drop-down is chosen by the completer once this returns.
    const QAbstractItemView* popup = m_completer->popup();
    if (popup->isVisible() && popup->selectionModel()->isSelected(popup->currentIndex())) return;
    if (m_box->currentText() != m_box->itemText(m_box->currentIndex())) restoreChoice();
  });
  m_box->installEventFilter(this);
  m_completer->popup()->installEventFilter(this);  // after the completer's own: runs first
}

void CustomerSearch::restoreChoice() {
  m_completer->popup()->hide();
  m_box->setEditText(m_box->currentIndex() >= 0 ? m_box->itemText(m_box->currentIndex()) : QString());
  m_filter->setSearchText(QString());
}

bool CustomerSearch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      (watched == m_completer->popup() || m_box->currentText() != m_box->itemText(m_box->currentIndex()))) {
    restoreChoice();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace dravelo::ui
