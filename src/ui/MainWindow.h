#pragma once
// The one window of the program: open a source database, choose a customer, look at the
// customer's appliances, save the customer into a SQLite file.
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "GridReader.h"
#include "ResultTableModel.h"
#include "UserSettings.h"
#include "source/SourceDatabase.h"

class QCloseEvent;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QResizeEvent;
class QTableView;
class QToolButton;

namespace dravelo::ui {

class Dialogs;
class ExportController;
struct ExportOutcome;
class ExportStatusView;
class SourceOpener;
struct OpenedSource;

// What the window is doing; the controls are enabled by it alone.
enum class WindowState {
  Idle,       // everything offered
  Opening,    // a file is opened and its customers listed beside the window: nothing else offered
  Choosing,   // as Idle, while the chosen customer's rows are read beside the window
  Exporting,  // a run goes on beside the window: nothing may change its source or customer
  Closing,    // a close came during a run: carried out once its outcome has been shown
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  // A file chosen outside the open dialog (command line, drop): checked as the dialog checks
  // it, then opened as a file chosen there.
  void openFile(const QString& path);

  // Keeps the window inside `available` (a screen's available area, frame included); on a
  // screen smaller than the design size the minimum gives way and the grid shrinks.
  void placeOnScreen(const QRect& available);
  // Where the window was at its last close, on one of `screens` (their available areas, the
  // primary one first): moved fully onto the screen that holds most of it, centred on the
  // primary screen when it lies off all of them; never smaller than the minimum. Without a
  // remembered place, as placeOnScreen on the primary screen.
  void placeAsRemembered(const QList<QRect>& screens);

  // The program's folder with a trailing "/": where the open dialog starts when a database
  // lies there, and never where the save dialog starts.
  const QString& programFolder() const { return m_programFolder; }
  void setProgramFolder(const QString& folder) { m_programFolder = folder; }

  WindowState state() const { return m_state; }
  // The file or the chosen customer's rows are being read beside the window.
  bool isLoading() const;
  // A run goes on, or its outcome is being shown.
  bool isExporting() const { return m_runGoing; }
  // A failed connection has told the application to end.
  bool isQuitRequested() const { return m_quitRequested; }
  // A close request waits for the running export to end.
  bool isCloseDeferred() const { return m_state == WindowState::Closing; }
  ExportController& exportController() const { return *m_export; }
  bool isSourceOpen() const { return m_database && m_database->isOpen(); }
  bool isGridQueryOpen() const { return m_model->hasResult(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Handlers. Errors leave them; the window routes them to the application's error box.
  void chooseDatabase();
  // One of the recently opened databases; a file that is gone leaves the list.
  void openRecent(const QString& path);
  // Opens `path` as a file chosen in the open dialog.
  void openChosen(const QString& path);
  void openDatabase(const QString& path);
  void onCustomerChosen();
  void onResultChanged();
  void saveCustomer();
  // `replace`: the user agreed to replace an existing file at `targetPath`.
  void exportCustomer(const QString& targetPath, const QString& customerId, bool replace);
  void showAbout();
  // The customer's appliances taken out of service: shown in the grid, left out of the file.
  int retiredCount(const QString& customerId, int exported) const;

  void buildWidgets();
  void buildOpenControls();
  void buildCustomerControls();
  void buildSaveControls();
  void buildGrid();
  void connectCommands();
  void showInitialState();
  void updateRecentMenu();
  void showSourcePath(const QString& path);
  void fitCustomerList();
  QMargins frameMarginsOrGuess() const;
  void closeSource();
  void setState(WindowState state);
  void onExportFinished(const ExportOutcome& outcome);
  void onExportSettled();
  void onSourceOpened(const QString& path, OpenedSource& opened);
  void onGridPage(const std::shared_ptr<const GridPage>& page);
  void onGridFailed(const QString& message, bool outOfMemory);
  // Idle and Choosing: the user may open, choose and save.
  bool takesCommands() const { return m_state == WindowState::Idle || m_state == WindowState::Choosing; }
  // What the window's state is once a run or a read has ended.
  WindowState restingState() const;

  // The open file: the customer list and the checks before a save; the grid and the export read
  // it through connections of their own.
  std::unique_ptr<source::SourceDatabase> m_database;
  ResultTableModel* m_model = nullptr;
  GridReader* m_gridReader = nullptr;
  SourceOpener* m_opener = nullptr;
  QString m_gridCustomer;  // the customer whose rows the grid shows or reads

  QWidget* m_toolbar = nullptr;
  QPushButton* m_openButton = nullptr;
  QToolButton* m_recentButton = nullptr;
  QMenu* m_recentMenu = nullptr;
  QLabel* m_pathLabel = nullptr;
  QLabel* m_countLabel = nullptr;
  QLabel* m_customerLabel = nullptr;
  QComboBox* m_customerBox = nullptr;
  QPushButton* m_saveButton = nullptr;
  QLabel* m_statusLabel = nullptr;
  QProgressBar* m_progressBar = nullptr;
  QPushButton* m_folderButton = nullptr;
  QTableView* m_grid = nullptr;
  std::unique_ptr<ExportStatusView> m_statusView;
  ExportController* m_export = nullptr;
  // The run going: its progress on the status view, what the window needs at its end.
  struct Run;
  std::unique_ptr<Run> m_run;

  Dialogs& m_dialogs;
  UserSettings m_settings;
  QString m_programFolder;
  QString m_lastSaveFolder;  // folder of the last file saved, remembered across runs
  WindowState m_state = WindowState::Idle;
  QPointer<QWidget> m_focusWhileIdle;  // where the focus was before the window became busy
  bool m_runGoing = false;
  bool m_quitRequested = false;
};

}  // namespace dravelo::ui
