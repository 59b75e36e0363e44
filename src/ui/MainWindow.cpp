#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <new>
#include <stdexcept>
#include <string_view>

#include "Application.h"
#include "CustomerSearch.h"
#include "Dialogs.h"
#include "ExportController.h"
#include "ExportStatusView.h"
#include "FittedLabel.h"
#include "SourceOpener.h"
#include "StartFolders.h"
#include "common/Utf8.h"
#include "export/ExportRun.h"
#include "export/ProposedFileName.h"
#include "export/TargetRows.h"
#include "platform/StopSignals.h"
#include "source/Customers.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::ui {

namespace {

// Functions, not constants: a text is translated when it is shown, in the language then in use.
QString countPrefix() { return MainWindow::tr("Počet záznamů: "); }
QString pathPrefix() { return MainWindow::tr("Soubor: "); }
QString connectionFailed() { return MainWindow::tr("Selhalo připojení k databázi. Aplikace bude ukončena."); }
// The window ends after a file that is no Access database, so there the reader's advice to open
// one becomes to start it again.
QString startAgain() {
  return MainWindow::tr("Spusťte Dravelo znovu a otevřete soubor databáze Accessu (.mdb nebo .accdb).");
}
QString recentTitle() { return MainWindow::tr("Naposledy otevřené"); }

// The window's size at its design (client area); the minimum unless the screen is smaller.
constexpr QSize kDesignSize(804, 578);
// The frame a window manager adds, until the real one is known: a title bar and thin borders.
constexpr QMargins kFrameGuess(8, 32, 8, 8);

// The customer list draws its items at a fixed height of 16 pixels.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
  }
};

// The width `button` needs for its text in its font: the text, the margins the style keeps
// inside the frame and a gap on each side, so that the text never touches the edges.
int widthForText(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  const QStyle* style = button->style();
  int margins = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
  if (button->autoDefault()) margins += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
  const QFontMetrics metrics = button->fontMetrics();
  return metrics.size(Qt::TextShowMnemonic, button->text()).width() + margins + metrics.averageCharWidth();
}

// A button at its place, as wide as designed or as its text needs.
void placeButton(QPushButton* button, const QRect& design) {
  button->setGeometry(QRect(design.topLeft(), QSize(std::max(design.width(), widthForText(button)), design.height())));
}

// A customer list line shows "<Id>=<Firma>"; the item keeps the two apart.
constexpr int kCustomerIdRole = Qt::UserRole;
constexpr int kCompanyRole = Qt::UserRole + 1;

QString versionText() {
  const std::string_view version(exporter::kVersion);
  return QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size()));
}

}  // namespace

struct MainWindow::Run {
  ExportStatusView::RunProgress progress;
  QString targetPath;
  QString customerId;
};

MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_lastSaveFolder(m_settings.saveFolder()) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(tr("Dravelo MS Access do SQLite"));

  m_model = new ResultTableModel(this);
  m_gridReader = new GridReader(this);
  m_opener = new SourceOpener(this);
  m_model->setObjectName(QStringLiteral("resultModel"));
  buildWidgets();
  m_statusView =
      std::make_unique<ExportStatusView>(m_statusLabel, m_progressBar, m_saveButton, m_folderButton, m_dialogs);
  m_export = new ExportController(m_dialogs, this);
  m_export->setObjectName(QStringLiteral("exportController"));

  // Client area 804 x 578, no smaller, centred on the screen, as far as the screen allows;
  // where the user left it, when it was moved or resized.
  setMinimumSize(kDesignSize);
  resize(kDesignSize);
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    QList<QRect> screens{primary->availableGeometry()};
    for (const QScreen* screen : QGuiApplication::screens())
      if (screen != primary) screens << screen->availableGeometry();
    placeAsRemembered(screens);
  }

  setAcceptDrops(true);
  connectCommands();
  showInitialState();
}

MainWindow::~MainWindow() {
  // A run still going stops and takes its unfinished file with it, before anything it reports to goes.
  delete m_export;
  delete m_opener;
  delete m_gridReader;
  delete m_grid;
  delete m_model;
}

// The toolbar panel holds its controls at fixed places; the grid takes the rest of the window.
void MainWindow::buildWidgets() {
  m_toolbar = new QWidget(this);
  m_toolbar->setObjectName(QStringLiteral("toolbar"));
  m_toolbar->setFixedHeight(97);
  buildOpenControls();
  buildCustomerControls();
  buildSaveControls();
  buildGrid();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_toolbar);
  layout->addWidget(m_grid, 1);

  setTabOrder(m_openButton, m_recentButton);
  setTabOrder(m_recentButton, m_customerBox);
  setTabOrder(m_customerBox, m_saveButton);
  setTabOrder(m_saveButton, m_progressBar);
  setTabOrder(m_progressBar, m_folderButton);
  setTabOrder(m_folderButton, m_grid);
}

// "Otevřít" and the recent databases beside it.
void MainWindow::buildOpenControls() {
  // Alt+O and Alt+U; Enter presses a focused button.
  m_openButton = new QPushButton(tr("&Otevřít"), m_toolbar);
  m_openButton->setAutoDefault(true);
  m_openButton->setObjectName(QStringLiteral("openButton"));
  placeButton(m_openButton, {16, 24, 75, 25});

  // The arrow beside "Otevřít" drops down the databases opened last (Ctrl+1 to Ctrl+5).
  m_recentMenu = new QMenu(recentTitle(), this);
  m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
  m_recentButton = new QToolButton(m_toolbar);
  m_recentButton->setObjectName(QStringLiteral("recentButton"));
  m_recentButton->setGeometry(m_openButton->geometry().right() + 2, 24, 17, 25);
  m_recentButton->setArrowType(Qt::DownArrow);
  m_recentButton->setPopupMode(QToolButton::InstantPopup);
  m_recentButton->setMenu(m_recentMenu);
  // The arrow alone; the style would add a second, smaller one for the menu.
  m_recentButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  m_recentButton->setToolTip(recentTitle());
  m_recentButton->setAccessibleName(recentTitle());
}

// The source's path, the count of its rows and the customer list.
void MainWindow::buildCustomerControls() {
  m_pathLabel = new QLabel(m_toolbar);
  m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
  m_pathLabel->move(16, 55);

  m_countLabel = new QLabel(m_toolbar);
  m_countLabel->setObjectName(QStringLiteral("countLabel"));
  m_countLabel->setGeometry(16, 74, 177, 13);  // fixed size: a long text is clipped

  m_customerLabel = new QLabel(tr("Výběr zákazníka"), m_toolbar);
  m_customerLabel->setObjectName(QStringLiteral("customerLabel"));
  m_customerLabel->move(144, 11);
  m_customerLabel->adjustSize();

  m_customerBox = new QComboBox(m_toolbar);
  m_customerBox->setObjectName(QStringLiteral("customerBox"));
  m_customerBox->setGeometry(144, 26, 201, 22);
  m_customerBox->setMaxVisibleItems(8);
  // Fusion drops a list down as a popup menu of every item; this keeps it to 8 rows.
  m_customerBox->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  m_customerBox->setItemDelegate(new FixedHeightDelegate(m_customerBox));
  new CustomerSearch(m_customerBox);
  // A screen reader names the box by its label, also the line typed into.
  m_customerLabel->setBuddy(m_customerBox);
  m_customerBox->setAccessibleName(m_customerLabel->text());
  m_customerBox->lineEdit()->setAccessibleName(m_customerLabel->text());
}

// The save command and what follows a run.
void MainWindow::buildSaveControls() {
  m_saveButton = new QPushButton(tr("&Uložit zákazníka do SQLite…"), m_toolbar);
  m_saveButton->setAutoDefault(true);
  m_saveButton->setObjectName(QStringLiteral("saveButton"));
  placeButton(m_saveButton, {416, 24, 137, 25});
  m_saveButton->setEnabled(false);

  m_statusLabel = new QLabel(m_toolbar);
  m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
  m_statusLabel->move(600, 11);
  // Empty until a run; a screen reader still needs a name for it.
  m_statusLabel->setAccessibleName(tr("Stav ukládání"));

  m_progressBar = new QProgressBar(m_toolbar);
  m_progressBar->setObjectName(QStringLiteral("progressBar"));
  m_progressBar->setGeometry(600, 26, 150, 17);
  m_progressBar->setRange(0, 100);
  m_progressBar->setValue(0);
  m_progressBar->setTextVisible(false);
  m_progressBar->setVisible(false);
  m_progressBar->setAccessibleName(tr("Průběh ukládání"));

  // Below the status text, shown after a save only.
  m_folderButton = new QPushButton(tr("Otevřít &složku"), m_toolbar);
  m_folderButton->setAutoDefault(true);
  m_folderButton->setObjectName(QStringLiteral("openFolderButton"));
  m_folderButton->setAccessibleName(tr("Otevřít složku s uloženým souborem"));
  placeButton(m_folderButton, {600, 68, 100, 23});
  m_folderButton->setVisible(false);
}

void MainWindow::buildGrid() {
  m_grid = new QTableView(this);
  m_grid->setObjectName(QStringLiteral("grid"));
  m_grid->setAccessibleName(tr("Spotřebiče zákazníka"));
  m_grid->setModel(m_model);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->verticalHeader()->setDefaultSectionSize(18);
  m_grid->verticalHeader()->setMinimumWidth(12);
  // Tab and Ctrl+Tab leave the grid; the arrow keys move between cells.
  m_grid->setTabKeyNavigation(false);
  m_grid->installEventFilter(this);
}

void MainWindow::connectCommands() {
  const auto shortcut = [this](const QKeySequence& keys, auto handler) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [handler] { runHandler(handler); });
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { m_openButton->click(); });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { m_saveButton->click(); });
  shortcut(QKeySequence(Qt::Key_F1), [this] { showAbout(); });
  for (int i = 0; i < UserSettings::kRecentCount; ++i) {
    shortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), [this, i] {
      const QStringList recent = m_settings.recentDatabases();
      if (i < recent.size()) openRecent(recent.at(i));
    });
  }

  // The end of the session closes the window; a running export ends first and removes its file.
  if (stop_signals::notifierDescriptor() >= 0) {
    auto* notifier = new QSocketNotifier(stop_signals::notifierDescriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      stop_signals::drainNotifier();
      close();
    });
  } else {
    // No descriptor to watch (Windows): the stop is looked for now and then.
    auto* stopCheck = new QTimer(this);
    connect(stopCheck, &QTimer::timeout, this, [this, stopCheck] {
      if (stop_signals::received() == 0) return;
      stopCheck->stop();
      close();
    });
    stopCheck->start(100);
  }

  connect(m_openButton, &QPushButton::clicked, this, [this] { runHandler([this] { chooseDatabase(); }); });
  // The user's choice only; changes made by the program raise nothing.
  connect(m_customerBox, &QComboBox::activated, this, [this](int) { runHandler([this] { onCustomerChosen(); }); });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { runHandler([this] { saveCustomer(); }); });
  connect(m_model, &ResultTableModel::resultChanged, this, [this] { runHandler([this] { onResultChanged(); }); });
  connect(m_export, &ExportController::progressChanged, this, [this](const exporter::ExportProgress& progress) {
    if (m_run) m_run->progress.progressChanged(progress);
  });
  connect(m_export, &ExportController::finished, this,
          [this](const ExportOutcome& outcome) { runHandler([this, &outcome] { onExportFinished(outcome); }); });
  connect(m_gridReader, &GridReader::pageRead, this,
          [this](const std::shared_ptr<const GridPage>& page) { runHandler([this, &page] { onGridPage(page); }); });
  connect(m_gridReader, &GridReader::failed, this, [this](const QString& message, bool outOfMemory) {
    runHandler([this, &message, outOfMemory] { onGridFailed(message, outOfMemory); });
  });
  connect(m_export, &ExportController::settled, this, [this] { runHandler([this] { onExportSettled(); }); });
  connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { m_model->setCurrentRow(current.isValid() ? current.row() : -1); });
}

void MainWindow::showInitialState() {
  QCoreApplication::setApplicationName(QStringLiteral("Dravelo"));
  m_programFolder = defaultProgramFolder();
  setWindowTitle(windowTitle() + tr(" [verze %1]").arg(versionText()));
  showSourcePath(QString());
  m_countLabel->setText(countPrefix() + QLatin1Char('0'));
  m_saveButton->setEnabled(false);
  m_statusView->reset();
  updateRecentMenu();
}

// The label ends left of the status column: a path too long for it is shortened in its middle,
// whole in the tooltip.
void MainWindow::showSourcePath(const QString& path) {
  const QString whole = pathPrefix() + path;
  const QFontMetrics metrics = m_pathLabel->fontMetrics();
  const int room = m_statusLabel->x() - 8 - m_pathLabel->x();
  if (metrics.horizontalAdvance(whole) <= room) {
    setFittedText(m_pathLabel, whole);
    return;
  }
  setFittedText(m_pathLabel, pathPrefix() + metrics.elidedText(path, Qt::ElideMiddle,
                                                               room - metrics.horizontalAdvance(pathPrefix())));
  m_pathLabel->setToolTip(whole);
}

// The box keeps its place; its drop-down list, and the one offered while typing, show the
// longest line whole.
void MainWindow::fitCustomerList() {
  QAbstractItemView* list = m_customerBox->view();
  const int lines = list->sizeHintForColumn(m_customerBox->modelColumn());
  const int scrollBar = m_customerBox->count() > m_customerBox->maxVisibleItems()
                            ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list)
                            : 0;
  list->setMinimumWidth(lines + 2 * list->frameWidth() + scrollBar);
  if (QCompleter* completer = m_customerBox->completer()) {
    QAbstractItemView* offered = completer->popup();
    offered->setMinimumWidth(lines + 2 * offered->frameWidth() + scrollBar);
  }
}

void MainWindow::updateRecentMenu() {
  m_recentMenu->clear();
  const QStringList recent = m_settings.recentDatabases();
  for (int i = 0; i < recent.size(); ++i) {
    const QString& path = recent.at(i);
    QString shown = m_recentMenu->fontMetrics().elidedText(shownPath(path), Qt::ElideMiddle, 480);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a "&" in a path is no mnemonic
    // The text after the tab shows in the menu's shortcut column.
    QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2\tCtrl+%1").arg(i + 1).arg(shown));
    action->setToolTip(shownPath(path));
    connect(action, &QAction::triggered, this, [this, path] { runHandler([this, path] { openRecent(path); }); });
  }
  m_recentButton->setEnabled(!recent.isEmpty() && takesCommands());
}

QMargins MainWindow::frameMarginsOrGuess() const {
  if (isVisible() && frameGeometry() != geometry()) {
    const QRect outer = frameGeometry(), inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }
  return kFrameGuess;
}

void MainWindow::placeOnScreen(const QRect& available) {
  const QMargins frame = frameMarginsOrGuess();
  const QSize room = available.marginsRemoved(frame).size();
  if (room.width() >= kDesignSize.width() && room.height() >= kDesignSize.height()) {
    setMinimumSize(kDesignSize);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kDesignSize, available));
    return;
  }
  // A small or strongly scaled screen: title bar and bottom edge stay on it, the grid shrinks.
  const QSize size = kDesignSize.boundedTo(room.expandedTo(QSize(1, 1)));
  setMinimumSize(size);
  const QRect outer = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.grownBy(frame), available);
  setGeometry(outer.marginsRemoved(frame));
}

void MainWindow::placeAsRemembered(const QList<QRect>& screens) {
  if (screens.isEmpty()) return;
  const std::optional<QRect> saved = m_settings.windowGeometry();
  const QRect* home = nullptr;
  qint64 largest = 0;
  for (const QRect& available : screens) {
    const QRect common = saved ? available.intersected(*saved) : QRect();
    const qint64 area = static_cast<qint64>(common.width()) * common.height();
    if (area > largest) {
      largest = area;
      home = &available;
    }
  }
  const QRect& available = home ? *home : screens.first();
  placeOnScreen(available);  // the minimum this screen allows
  if (!saved) return;
  const QMargins frame = frameMarginsOrGuess();
  const QRect room = available.marginsRemoved(frame);
  QRect client(saved->topLeft(), saved->size().expandedTo(minimumSize()).boundedTo(room.size()));
  if (!home) client.moveCenter(room.center());
  // The whole frame, title bar included, on the screen.
  client.moveLeft(std::clamp(client.left(), room.left(), room.right() - client.width() + 1));
  client.moveTop(std::clamp(client.top(), room.top(), room.bottom() - client.height() + 1));
  setGeometry(client);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_statusView) m_statusView->refit();  // the status line has the room the window now gives it
}

void MainWindow::closeSource() {
  m_gridReader->forgetSource();
  m_model->clear();
  m_gridCustomer.clear();
  if (m_state == WindowState::Choosing) setState(WindowState::Idle);
  m_database.reset();
}

bool MainWindow::isLoading() const { return m_gridReader->isReading() || m_opener->isOpening(); }

WindowState MainWindow::restingState() const {
  return m_gridReader->isReading() ? WindowState::Choosing : WindowState::Idle;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!takesCommands() && !m_quitRequested) {  // held until the run's outcome is shown
    setState(WindowState::Closing);
    event->ignore();
    return;
  }
  // A maximised window is remembered at its size before maximising.
  m_settings.setWindowGeometry(isMaximized() || isFullScreen() ? normalGeometry() : geometry());
  // Ending after a failed connection, the source is left as it is.
  if (!m_quitRequested) closeSource();
  event->accept();
}

// Nothing disturbs a running export: no other source, no other customer, no closing. The save
// button follows the run (ExportStatusView).
void MainWindow::setState(WindowState state) {
  // Disabling the control that has the focus moves the focus on; a keyboard user finds it back
  // where it was once the window takes commands again.
  const bool wasIdle = takesCommands();
  if (wasIdle) m_focusWhileIdle = QApplication::focusWidget();
  m_state = state;
  const bool idle = takesCommands();
  m_openButton->setEnabled(idle);
  m_customerBox->setEnabled(idle);
  if (idle && !wasIdle) {
    // Busy from the start (a file named on the command line): the focus starts where it would have.
    QWidget* back = m_focusWhileIdle && isAncestorOf(m_focusWhileIdle) ? m_focusWhileIdle.data() : m_openButton;
    if (back->isEnabled()) back->setFocus();
  }
  if (state == WindowState::Opening)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
  updateRecentMenu();
}

void MainWindow::chooseDatabase() {
  if (!takesCommands()) return;
  const std::optional<QString> path = m_dialogs.getOpenFileName(
      this, {tr("Vyberte soubor databáze MDB"), openDialogFolder(m_settings.openFolder(), m_programFolder),
             tr("Databáze MS Access (*.mdb *.accdb)")});
  if (!path) return;
  m_settings.setOpenFolder(QFileInfo(*path).absolutePath());
  openChosen(*path);
}

// The path and the count show once the file is open and its customers listed.
void MainWindow::openChosen(const QString& path) { openDatabase(path); }

void MainWindow::openRecent(const QString& path) {
  if (!takesCommands() || m_quitRequested) return;
  if (!QFileInfo(path).isFile()) {
    m_settings.removeRecentDatabase(path);
    updateRecentMenu();
    m_dialogs.warning(QString(), tr("Databáze „%1“ nebyla nalezena.\n"
                                    "Byla odebrána ze seznamu naposledy otevřených.")
                                     .arg(shownPath(path)));
    return;
  }
  openChosen(path);
}

void MainWindow::openFile(const QString& path) {
  if (!takesCommands() || m_quitRequested) return;
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) {
    // The open dialog's own words for a name that is no file.
    m_dialogs.warning(QString(),
                      QCoreApplication::translate("QFileDialog",
                                                  "%1\nFile not found.\nPlease verify the correct file name was given.")
                          .arg(shownPath(path)));
    return;
  }
  openChosen(info.absoluteFilePath());
}

void MainWindow::showAbout() {
  m_dialogs.about(tr("Dravelo MS Access do SQLite\nVerze %1\n\n"
                     "Převádí zákazníky z databáze MS Access do souborů SQLite.\n\n"
                     "Licence: MIT\n\n"
                     "Používá knihovny Qt %2 (LGPL 3) a SQLite %3 (volné dílo)\n"
                     "a písmo Tahoma z projektu Wine (LGPL 2.1).")
                      .arg(versionText(), QString::fromLatin1(qVersion()), QString::fromStdString(sqliteVersion())));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (takesCommands() && urls.size() == 1 && urls.first().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!takesCommands() || urls.size() != 1 || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  // Opened once the drop is over: the source of the drag is not kept waiting by a box.
  const QString path = urls.first().toLocalFile();
  QTimer::singleShot(0, this, [this, path] { runHandler([this, path] { openFile(path); }); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_grid && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
      const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
      focusNextPrevChild(!back);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The file is opened and its customers listed beside the window; the window shows it is busy
// meanwhile, and takes the result once it is there (onSourceOpened).
void MainWindow::openDatabase(const QString& path) {
  closeSource();
  m_saveButton->setEnabled(false);
  setState(WindowState::Opening);
  m_opener->open(path, [this, path](OpenedSource& opened) {
    runHandler([this, &path, &opened] { onSourceOpened(path, opened); });
  });
}

void MainWindow::onSourceOpened(const QString& path, OpenedSource& opened) {
  if (m_state == WindowState::Closing) {  // the window was closed meanwhile
    setState(restingState());
    close();
    return;
  }
  setState(restingState());
  if (!opened.connection) {
    // The reader's reason under the sentence, so that the user knows what to do about the file.
    QString reason = opened.error;
    if (!opened.reasonBeforeAdvice.isNull()) reason = opened.reasonBeforeAdvice + QLatin1Char(' ') + startAgain();
    m_dialogs.warning(QString(), connectionFailed() + QStringLiteral("\n\n") + reason);
    showSourcePath(shownPath(path));
    m_countLabel->setText(countPrefix() + QLatin1Char('0'));
    m_quitRequested = true;
    QCoreApplication::exit(0);  // the loop ends once this command has returned
    return;
  }
  m_database = std::move(opened.connection);

  m_customerBox->clear();
  // Nothing is chosen afterwards, also when reading the list fails.
  struct ChooseNothingOnExit {
    MainWindow& window;
    ~ChooseNothingOnExit() { window.m_customerBox->setCurrentIndex(-1); }
  } chooseNothing{*this};
  if (!opened.listed) {
    if (opened.outOfMemory) throw std::bad_alloc();
    throw std::runtime_error(opened.error.toStdString());
  }
  for (const source::Customer& c : opened.customers) {
    const QString id = QString::fromStdString(c.id);
    const QString company = QString::fromStdString(c.name);
    m_customerBox->addItem(id + QLatin1Char('=') + company, id);
    m_customerBox->setItemData(m_customerBox->count() - 1, company, kCompanyRole);
  }
  fitCustomerList();
  m_settings.addRecentDatabase(QFileInfo(path).absoluteFilePath());
  updateRecentMenu();
  // Access working on the file meanwhile is no reason to refuse it: the export reads one state
  // of it, and stops if Access changes it.
  const std::string& lock = opened.lockFile;
  m_statusView->reset();  // what it said was of the database before
  if (!lock.empty())
    m_statusView->showNote(tr("Databázi má otevřenou i jiný program (zámek „%1“)."),
                           shownPath(QString::fromStdString(lock)));
  showSourcePath(shownPath(path));
  m_countLabel->setText(countPrefix() + QLatin1Char('0'));
}

void MainWindow::onCustomerChosen() {
  if (!takesCommands()) return;
  const int index = m_customerBox->currentIndex();
  m_saveButton->setEnabled(index >= 0);
  if (index < 0 || !isSourceOpen()) return;
  // The rows are read beside the window; a newer choice abandons the older read.
  m_model->clear();
  m_gridCustomer = m_customerBox->itemData(index, kCustomerIdRole).toString();
  m_gridReader->read(QString::fromStdString(m_database->sourcePath()), m_gridCustomer);
  if (m_state == WindowState::Idle) setState(WindowState::Choosing);
}

void MainWindow::onGridPage(const std::shared_ptr<const GridPage>& page) {
  const bool last = page->last;
  if (page->first) {
    m_model->start(page);
    // Columns as wide as what they show (the view samples the first rows), within reason.
    m_grid->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c) {
      if (m_grid->columnWidth(c) > 240) m_grid->setColumnWidth(c, 240);
    }
    if (m_model->rowCount() > 0) m_grid->setCurrentIndex(m_model->index(0, 0));
  } else {
    m_model->append(page);
  }
  if (last && m_state == WindowState::Choosing) setState(WindowState::Idle);
}

// The grid stays empty; the error reaches the error box as any command's does.
void MainWindow::onGridFailed(const QString& message, bool outOfMemory) {
  m_model->clear();
  if (m_state == WindowState::Choosing) setState(WindowState::Idle);
  if (outOfMemory) throw std::bad_alloc();
  throw std::runtime_error(message.toStdString());
}

void MainWindow::onResultChanged() {
  if (!m_model->hasResult()) return;
  m_countLabel->setText(countPrefix() + QString::number(m_model->total()));
}

void MainWindow::saveCustomer() {
  if (!takesCommands()) return;
  const int index = m_customerBox->currentIndex();
  if (index < 0) {
    m_dialogs.information(tr("Není vybraný zákazník!"));
    return;
  }
  const QString id = m_customerBox->itemData(index, kCustomerIdRole).toString();
  // The first customer of that Id, letter case ignored, names the file.
  QString company;
  for (int i = 0; i < m_customerBox->count(); ++i) {
    if (utf8::equalsIgnoreCase(m_customerBox->itemData(i, kCustomerIdRole).toString().toStdString(),
                               id.toStdString())) {
      company = m_customerBox->itemData(i, kCompanyRole).toString();
      break;
    }
  }
  const std::string proposed = exporter::proposedFileName(company.toStdString());

  const QString sourceFolder =
      isSourceOpen() ? QFileInfo(QString::fromStdString(m_database->sourcePath())).absolutePath() : QString();
  const std::optional<QString> target = m_dialogs.getSaveFileName(
      this, {tr("Database SQLite (*.sqlite)"), QStringLiteral("sqlite"), QString::fromStdString(proposed),
             saveDialogFolder(m_lastSaveFolder, sourceFolder, m_programFolder)});
  if (!target) return;
  const QFileInfo info(*target);
  bool replace = false;
  if (info.isSymbolicLink()) {
    // The link itself is replaced, not followed: the question says so.
    if (!m_dialogs.question(tr("Pozor"), tr("Soubor je odkaz na „%1“. Chcete odkaz nahradit novým souborem?\n"
                                            "Soubor, na který odkazuje, zůstane beze změny.")
                                             .arg(shownPath(info.symLinkTarget()))))
      return;
    replace = true;
  } else if (info.exists() && !info.isDir()) {
    if (!m_dialogs.question(tr("Pozor"), tr("Soubor existuje. Chcete tento soubor smazat?"))) return;
    // The run deletes it, once it knows the file is neither the source nor in use elsewhere.
    replace = true;
  }
  exportCustomer(*target, id, replace);
}

// The grid lists all of the customer's appliances, the export those without DatumVyrazeni.
// The grid shows the customer being saved: only choosing one changes it, and nothing can be
// chosen during a run.
int MainWindow::retiredCount(const QString& customerId, int exported) const {
  if (!m_model->hasResult() || m_gridCustomer != customerId) return 0;
  return std::max(m_model->total() - exported, 0);
}

void MainWindow::exportCustomer(const QString& targetPath, const QString& customerId, bool replace) {
  if (!takesCommands() || !isSourceOpen()) return;
  m_run = std::make_unique<Run>(Run{ExportStatusView::RunProgress(*m_statusView), targetPath, customerId});
  m_runGoing = true;
  setState(WindowState::Exporting);
  // The run opens the file again for itself: the window's connection stays the grid's.
  m_export->start(QString::fromStdString(m_database->sourcePath()),
                  {customerId.toStdString(), targetPath.toStdString(), replace});
}

// After the completion box, before an error box: the window's end state of the run. On every way
// out the open controls and the list come back, unless the window is about to close.
void MainWindow::onExportFinished(const ExportOutcome& outcome) {
  if (!m_run) return;
  const std::unique_ptr<Run> run = std::move(m_run);
  m_runGoing = false;
  using Kind = ExportOutcome::Kind;
  if (outcome.kind == Kind::Completed) {
    run->progress.completed();
    m_lastSaveFolder = QFileInfo(run->targetPath).absolutePath();
    m_settings.setSaveFolder(m_lastSaveFolder);
    m_statusView->showSaved(run->targetPath, outcome.summary,
                            retiredCount(run->customerId, outcome.summary.appliances));
  } else {
    m_statusView->showFailure(outcome.status);
  }
  // Stopped by a signal: the session is ending, nobody is there to close a box.
  if (outcome.kind == Kind::Interrupted) m_state = WindowState::Closing;
  if (m_state != WindowState::Closing) setState(restingState());
}

// Every box of the outcome is closed: a close that waited for the run is carried out.
void MainWindow::onExportSettled() {
  if (m_state != WindowState::Closing || m_runGoing) return;
  setState(restingState());
  close();
}

}  // namespace dravelo::ui
