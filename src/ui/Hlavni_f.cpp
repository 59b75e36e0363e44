#include "Hlavni_f.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <sqlite3.h>
#include <string_view>
#include <unistd.h>

#include "Aplikace.h"
#include "DialogSeam.h"
#include "common/Utf8.h"
#include "common/StopSignals.h"
#include "export/ExportRun.h"
#include "export/ExportTexts.h"
#include "export/ProposedFileName.h"
#include "export/TargetRows.h"
#include "export/TargetFile.h"
#include "source/Customers.h"

namespace dravelo::ui {

THlavni* Hlavni = nullptr;

namespace {

const QString kPocetZaznamu = QStringLiteral("Pocet záznamů: ");
const QString kSoubor = QStringLiteral("Soubor: ");
const QString kSelhaloPripojeni = QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena.");

// The window's size at its design (client area); the minimum unless the screen is smaller.
constexpr QSize kNavrh(804, 578);
// The frame a window manager adds, until the real one is known: a title bar and thin borders.
constexpr QMargins kOdhadRamu(8, 32, 8, 8);

// The user's Documents folder; home when it does not exist.
QString Dokumenty() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

bool StejnaSlozka(const QString& a, const QString& b) {
  return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// The status line after a failed run: the message's last line, which says what became of the
// target ("Export nebyl dokončen. Cílový soubor nebyl vytvořen.").
QString StavPoChybe(const std::exception& error) {
  const QString message = QString::fromUtf8(error.what());
  for (const char* start : {exporter::kNotCompleted, exporter::kInterrupted}) {
    const qsizetype at = message.lastIndexOf(QString::fromUtf8(start));
    if (at >= 0) return message.mid(at).trimmed();
  }
  return QString::fromUtf8(exporter::kNotCompleted);
}

// The customer list draws its items at a fixed height of 16 pixels.
class TPevnaVyska : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
  }
};

// The customer Id of a list line: the part before its first "=".
QString IdZakaznika(const QString& line) { return line.section(QLatin1Char('='), 0, 0); }
// The company name of a list line: everything after its first "=".
QString FirmaZakaznika(const QString& line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : line.mid(eq + 1);
}

const QFont& PismoHlavnihoOkna() {
  static const QFont font = PismoOkna();  // registers the font file once
  return font;
}

}  // namespace

// The window's side of an export run: the run's progress in the status label and the bar.
class THlavni::TOknoExportu : public exporter::ExportObserver {
 public:
  explicit TOknoExportu(THlavni& okno) : FOkno(okno) {}
  void progressChanged(const exporter::ExportProgress& p) override {
    using exporter::ExportPhase;
    const bool newPhase = p.phase != FPhase;
    FPhase = p.phase;
    if (p.phase == ExportPhase::Starting) {
      FOkno.Tl_UlozitZakaznika->setEnabled(false);
      FOkno.NastavitText(FOkno.La_Stav, QString());
      FOkno.ProgressBar1->setValue(0);
      FOkno.ProgressBar1->setVisible(true);
      return;
    }
    if (p.phase != ExportPhase::Appliances && p.phase != ExportPhase::Measurements) return;
    if (newPhase) {
      FOkno.NastavitText(FOkno.La_Stav, QString::fromStdString(p.status));
      // A maximum of 0 would make Qt's bar a moving busy indicator: the bar stays still and empty.
      FMax = std::max(p.total, 0);
      FOkno.ProgressBar1->setRange(0, std::max(FMax, 1));
    }
    FOkno.ProgressBar1->setValue(FMax == 0 ? 0 : std::clamp(p.done, 0, FMax));
  }
  void processEvents() override { QCoreApplication::processEvents(); }
  // The end of the session (SIGTERM, SIGHUP) ends the run and then the program.
  bool stopRequested() override { return stop_signals::Received() != 0; }
  void completed(const std::string& message) override {
    FOkno.FDialogy.Informace(QString::fromStdString(message));
    FOkno.Tl_UlozitZakaznika->setEnabled(true);
    FOkno.NastavitText(FOkno.La_Stav, QString());
    FOkno.ProgressBar1->setVisible(false);
  }

 private:
  THlavni& FOkno;
  exporter::ExportPhase FPhase = exporter::ExportPhase::Starting;
  int FMax = 100;
};

THlavni::THlavni(TDialogy& dialogy, QWidget* parent)
    : QWidget(parent),
      ADODataSet1("ADODataSet1", ADOConnection1),
      ADODataSet_Funkce("ADODataSet_Funkce", ADOConnection1),
      FDialogy(dialogy) {
  Hlavni = this;
  setObjectName(QStringLiteral("Hlavni"));
  setWindowTitle(QStringLiteral("Dravelo MS Access do SQLite"));
  setFont(PismoHlavnihoOkna());

  DataSource1 = new TDataSource(ADODataSet1, this);
  DataSource1->setObjectName(QStringLiteral("DataSource1"));

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(97);

  // Alt+O and Alt+U; Enter presses a focused button.
  Tl_Otevrit = new QPushButton(QStringLiteral("&Otevřít"), Panel1);
  Tl_Otevrit->setAutoDefault(true);
  Tl_Otevrit->setObjectName(QStringLiteral("Tl_Otevrit"));
  Tl_Otevrit->setGeometry(16, 24, 75, 25);

  La_Cesta = new QLabel(Panel1);
  La_Cesta->setObjectName(QStringLiteral("La_Cesta"));
  La_Cesta->move(16, 55);

  La_PocetZaznamu = new QLabel(Panel1);
  La_PocetZaznamu->setObjectName(QStringLiteral("La_PocetZaznamu"));
  La_PocetZaznamu->setGeometry(16, 74, 177, 13);  // fixed size: a long text is clipped

  La_Zakaznici = new QLabel(QStringLiteral("Výběr zákazníka"), Panel1);
  La_Zakaznici->setObjectName(QStringLiteral("La_Zakaznici"));
  La_Zakaznici->move(144, 11);
  La_Zakaznici->adjustSize();

  CBox_Zakaznici = new QComboBox(Panel1);
  CBox_Zakaznici->setObjectName(QStringLiteral("CBox_Zakaznici"));
  CBox_Zakaznici->setGeometry(144, 26, 201, 22);
  CBox_Zakaznici->setEditable(false);
  CBox_Zakaznici->setMaxVisibleItems(8);
  // Fusion drops a list down as a popup menu of every item; this keeps it to 8 rows.
  CBox_Zakaznici->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  CBox_Zakaznici->setItemDelegate(new TPevnaVyska(CBox_Zakaznici));

  Tl_UlozitZakaznika = new QPushButton(QStringLiteral("&Uložit zákazníka do *sqlite"), Panel1);
  Tl_UlozitZakaznika->setAutoDefault(true);
  Tl_UlozitZakaznika->setObjectName(QStringLiteral("Tl_UlozitZakaznika"));
  Tl_UlozitZakaznika->setGeometry(416, 24, 137, 25);
  Tl_UlozitZakaznika->setEnabled(false);

  La_Stav = new QLabel(Panel1);
  La_Stav->setObjectName(QStringLiteral("La_Stav"));
  La_Stav->move(600, 11);

  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(600, 26, 150, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setVisible(false);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(DataSource1);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->verticalHeader()->setDefaultSectionSize(18);
  DBGrid1->verticalHeader()->setMinimumWidth(12);
  // Tab and Ctrl+Tab leave the grid; the arrow keys move between cells.
  DBGrid1->setTabKeyNavigation(false);
  DBGrid1->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addWidget(DBGrid1, 1);

  setTabOrder(Tl_Otevrit, CBox_Zakaznici);
  setTabOrder(CBox_Zakaznici, Tl_UlozitZakaznika);
  setTabOrder(Tl_UlozitZakaznika, ProgressBar1);
  setTabOrder(ProgressBar1, DBGrid1);

  // Client area 804 x 578, no smaller, centred on the screen, as far as the screen allows.
  setMinimumSize(kNavrh);
  resize(kNavrh);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) UmistitNaObrazovku(screen->availableGeometry());

  setAcceptDrops(true);
  const auto zkratka = [this](const QKeySequence& keys, auto handler) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [handler] { SpustitObsluhu(handler); });
  };
  zkratka(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Tl_Otevrit->click(); });
  zkratka(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Tl_UlozitZakaznika->click(); });
  zkratka(QKeySequence(Qt::Key_F1), [this] { OProgramu(); });

  // The end of the session closes the window; a running export ends first and removes its file.
  if (stop_signals::NotifierDescriptor() >= 0) {
    auto* notifier = new QSocketNotifier(stop_signals::NotifierDescriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
      char drained[64];
      while (::read(stop_signals::NotifierDescriptor(), drained, sizeof drained) > 0) {
      }
      close();
    });
  }

  connect(Tl_Otevrit, &QPushButton::clicked, this, [this] { SpustitObsluhu([this] { Tl_OtevritClick(); }); });
  // The user's choice only; changes made by the program raise nothing.
  connect(CBox_Zakaznici, &QComboBox::activated, this,
          [this](int) { SpustitObsluhu([this] { CBox_ZakazniciSelect(); }); });
  connect(Tl_UlozitZakaznika, &QPushButton::clicked, this,
          [this] { SpustitObsluhu([this] { Tl_UlozitZakaznikaClick(); }); });
  connect(DataSource1, &TDataSource::DataChange, this,
          [this] { SpustitObsluhu([this] { DataSource1DataChange(); }); });
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { DataSource1->NastavitAktualniRadek(current.isValid() ? current.row() : -1); });

  FormCreate();
}

THlavni::~THlavni() {
  // The grid and its model go before the data sets they read.
  delete DBGrid1;
  delete DataSource1;
  if (Hlavni == this) Hlavni = nullptr;
}

void THlavni::NastavitText(QLabel* label, const QString& text) {
  label->setWordWrap(false);
  label->setToolTip(QString());
  label->setText(text);
  label->adjustSize();
}

// The result of a run in La_Stav: wrapped within the room right of its place; `uplnyText`, the
// text before a long path was shortened, as its tooltip.
void THlavni::NastavitVysledek(const QString& text, const QString& uplnyText) {
  const int width = std::max(Panel1->width() - La_Stav->x() - 8, 120);
  La_Stav->setWordWrap(true);
  La_Stav->setText(text);
  La_Stav->setToolTip(uplnyText);
  La_Stav->resize(width, std::min(La_Stav->heightForWidth(width), Panel1->height() - La_Stav->y()));
}

void THlavni::UmistitNaObrazovku(const QRect& available) {
  QMargins frame = kOdhadRamu;
  if (isVisible() && frameGeometry() != geometry()) {
    const QRect outer = frameGeometry(), inner = geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
  }
  const QSize room = available.marginsRemoved(frame).size();
  if (room.width() >= kNavrh.width() && room.height() >= kNavrh.height()) {
    setMinimumSize(kNavrh);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kNavrh, available));
    return;
  }
  // A small or strongly scaled screen: title bar and bottom edge stay on it, the grid shrinks.
  const QSize size = kNavrh.boundedTo(room.expandedTo(QSize(1, 1)));
  setMinimumSize(size);
  const QRect outer =
      QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.grownBy(frame), available);
  setGeometry(outer.marginsRemoved(frame));
}

void THlavni::FormCreate() {
  QCoreApplication::setApplicationName(QStringLiteral("Dravelo"));
  SlozkaProgramu = QCoreApplication::applicationDirPath();
  if (!SlozkaProgramu.endsWith(QLatin1Char('/'))) SlozkaProgramu += QLatin1Char('/');
  const std::string_view verze(exporter::kVersion);
  setWindowTitle(windowTitle() + QStringLiteral(" [verze ") +
                 QString::fromUtf8(verze.data(), static_cast<qsizetype>(verze.size())) + QStringLiteral("]"));
  NastavitText(La_Cesta, kSoubor);
  La_PocetZaznamu->setText(kPocetZaznamu + QLatin1Char('0'));
  Tl_UlozitZakaznika->setEnabled(false);
  NastavitText(La_Stav, QString());
  ProgressBar1->setVisible(false);
}

void THlavni::FormClose() {
  if (ADODataSet_Funkce.Active()) ADODataSet_Funkce.Close();
  if (ADODataSet1.Active()) DataSource1->ZavritDataSet();
  if (ADOConnection1.Connected()) ADOConnection1.Close();
}

void THlavni::closeEvent(QCloseEvent* event) {
  if (FUkoncit) {  // ending after a failed connection: no FormClose on that way out
    event->accept();
    return;
  }
  if (FExportBezi) {  // held until the run ends
    FZavritPoExportu = true;
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void THlavni::ZavritOdlozene() {
  if (!FZavritPoExportu || FExportBezi) return;
  // Wait until the error box (or any other modal box) is closed.
  if (QApplication::activeModalWidget() != nullptr) {
    QTimer::singleShot(100, this, &THlavni::ZavritOdlozene);
    return;
  }
  FZavritPoExportu = false;
  close();
}

QString THlavni::SlozkaOtevreni() const {
  const QStringList databases =
      QDir(SlozkaProgramu).entryList({QStringLiteral("*.mdb"), QStringLiteral("*.accdb")}, QDir::Files);
  return databases.isEmpty() ? Dokumenty() : SlozkaProgramu;
}

QString THlavni::SlozkaUlozeni() const {
  const auto usable = [this](const QString& folder) {
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable() && !StejnaSlozka(folder, SlozkaProgramu);
  };
  if (usable(FPosledniSlozka)) return FPosledniSlozka;
  if (ADOConnection1.Connected()) {
    const QString source = QFileInfo(QString::fromStdString(ADOConnection1.SourcePath())).absolutePath();
    if (usable(source)) return source;
  }
  return Dokumenty();
}

void THlavni::Tl_OtevritClick() {
  if (FExportBezi) return;
  const std::optional<QString> path =
      FDialogy.GetOpenFileName(this, {QStringLiteral("Vyberte soubor databáze MDB"), SlozkaOtevreni(),
                                      QStringLiteral("Databáze MS Access (*.mdb *.accdb)")});
  if (!path) return;
  OtevritDatabazi(*path);
  NastavitText(La_Cesta, kSoubor + *path);
  La_PocetZaznamu->setText(kPocetZaznamu + QLatin1Char('0'));
}

void THlavni::OtevritSoubor(const QString& path) {
  if (FExportBezi || FUkoncit) return;
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) {
    // The open dialog's own words for a name that is no file.
    FDialogy.Varovani(QString(), QCoreApplication::translate(
                                     "QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.")
                                     .arg(path));
    return;
  }
  const QString full = info.absoluteFilePath();
  OtevritDatabazi(full);
  NastavitText(La_Cesta, kSoubor + full);
  La_PocetZaznamu->setText(kPocetZaznamu + QLatin1Char('0'));
}

void THlavni::OProgramu() {
  const std::string_view verze(exporter::kVersion);
  FDialogy.OProgramu(
      QStringLiteral("Dravelo MS Access do SQLite\nVerze %1\n\n"
                     "Převádí zákazníky z databáze MS Access do souborů SQLite.\n\n"
                     "Licence: MIT\n\n"
                     "Používá knihovny Qt %2 (LGPL 3) a SQLite %3 (volné dílo)\n"
                     "a písmo Tahoma z projektu Wine (LGPL 2.1).")
          .arg(QString::fromUtf8(verze.data(), static_cast<qsizetype>(verze.size())),
               QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion())));
}

void THlavni::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!FExportBezi && urls.size() == 1 && urls.first().isLocalFile()) event->acceptProposedAction();
}

void THlavni::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (FExportBezi || urls.size() != 1 || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  // Opened once the drop is over: the source of the drag is not kept waiting by a box.
  const QString path = urls.first().toLocalFile();
  QTimer::singleShot(0, this, [this, path] { SpustitObsluhu([this, path] { OtevritSoubor(path); }); });
}

bool THlavni::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
      const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
      focusNextPrevChild(!back);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void THlavni::OtevritDatabazi(const QString& path) {
  if (ADODataSet_Funkce.Active()) ADODataSet_Funkce.Close();
  if (ADODataSet1.Active()) DataSource1->ZavritDataSet();
  if (ADOConnection1.Connected()) ADOConnection1.Close();
  Tl_UlozitZakaznika->setEnabled(false);
  try {
    ADOConnection1.Open(path.toStdString());
  } catch (const std::exception& error) {
    // The reader's reason under the sentence, so that the user knows what to do about the file.
    FDialogy.Varovani(QString(), kSelhaloPripojeni + QStringLiteral("\n\n") + QString::fromUtf8(error.what()));
    FUkoncit = true;
    QCoreApplication::exit(0);  // the loop ends once this command has returned
    return;
  }
  QCoreApplication::processEvents();

  CBox_Zakaznici->clear();
  // Nothing is chosen afterwards, also when a row fails; the data set is closed on every way out.
  struct TKonec {
    THlavni& okno;
    ~TKonec() {
      if (okno.ADODataSet_Funkce.Active()) okno.ADODataSet_Funkce.Close();
      okno.CBox_Zakaznici->setCurrentIndex(-1);
    }
  } konec{*this};
  for (const source::Customer& c : source::ListCustomers(ADOConnection1))
    CBox_Zakaznici->addItem(QString::fromStdString(c.id + "=" + c.name));
}

void THlavni::CBox_ZakazniciSelect() {
  if (FExportBezi) return;
  const int index = CBox_Zakaznici->currentIndex();
  Tl_UlozitZakaznika->setEnabled(index >= 0);
  if (index < 0) return;
  const QString id = IdZakaznika(CBox_Zakaznici->itemText(index));
  if (ADODataSet1.Active()) DataSource1->ZavritDataSet();
  ADODataSet1.SetQuery(source::Query::Appliances, id.toStdString());
  DataSource1->OtevritDataSet();
  // Columns as wide as what they show (the view samples the first rows), within reason.
  DBGrid1->resizeColumnsToContents();
  for (int c = 0; c < DataSource1->columnCount(); ++c) {
    if (DBGrid1->columnWidth(c) > 240) DBGrid1->setColumnWidth(c, 240);
  }
  if (DataSource1->rowCount() > 0) DBGrid1->setCurrentIndex(DataSource1->index(0, 0));
}

void THlavni::DataSource1DataChange() {
  if (!ADODataSet1.Active()) return;
  La_PocetZaznamu->setText(kPocetZaznamu + QString::number(ADODataSet1.RecordCount()));
}

void THlavni::Tl_UlozitZakaznikaClick() {
  if (FExportBezi) return;
  const int index = CBox_Zakaznici->currentIndex();
  if (index < 0) {
    FDialogy.Informace(QStringLiteral("Není vybraný zákazník!"));
    return;
  }
  const QString id = IdZakaznika(CBox_Zakaznici->itemText(index));
  QString firma;
  for (int i = 0; i < CBox_Zakaznici->count(); ++i) {
    const QString line = CBox_Zakaznici->itemText(i);
    if (utf8::EqualsIgnoreCase(IdZakaznika(line).toStdString(), id.toStdString())) {
      firma = FirmaZakaznika(line);
      break;
    }
  }
  const std::string navrh = exporter::proposedFileName(firma.toStdString());

  const std::optional<QString> target =
      FDialogy.GetSaveFileName(this, {QStringLiteral("Database SQLite (*.sqlite)"), QStringLiteral("sqlite"),
                                      QString::fromStdString(navrh), SlozkaUlozeni()});
  if (!target) return;
  const QFileInfo info(*target);
  bool nahradit = false;
  if (info.exists() && !info.isDir()) {
    if (!FDialogy.Dotaz(QStringLiteral("Pozor"), QStringLiteral("Soubor existuje. Chcete tento soubor smazat?")))
      return;
    // The run deletes it, once it knows the file is neither the source nor in use elsewhere.
    nahradit = true;
  }
  ExportovatZakaznika(*target, id, nahradit);
}

void THlavni::ExportovatZakaznika(const QString& targetPath, const QString& customerId, bool nahradit) {
  if (FExportBezi) return;
  // Nothing disturbs a running export: no other source, no other customer, no closing.
  // On every way out the two controls come back; the save button follows the run.
  FExportBezi = true;
  Tl_Otevrit->setEnabled(false);
  CBox_Zakaznici->setEnabled(false);
  struct TKonec {
    THlavni& okno;
    ~TKonec() {
      okno.FExportBezi = false;
      okno.Tl_Otevrit->setEnabled(true);
      okno.CBox_Zakaznici->setEnabled(true);
      if (okno.FZavritPoExportu) QTimer::singleShot(0, &okno, &THlavni::ZavritOdlozene);
    }
  } konec{*this};
  TOknoExportu okno(*this);
  exporter::ExportSummary summary;
  try {
    summary = exporter::exportCustomer(ADOConnection1, {customerId.toStdString(), targetPath.toStdString(), nahradit},
                                       okno);
  } catch (const std::exception& error) {
    // The whole text gets the room; the bar of the failed run would only look like progress.
    ProgressBar1->setVisible(false);
    const QString stav = StavPoChybe(error);
    NastavitVysledek(stav, stav);
    // Stopped by a signal: the session is ending, nobody is there to close a box.
    if (dynamic_cast<const exporter::ExportInterrupted*>(&error)) {
      FZavritPoExportu = true;
      return;
    }
    throw;
  }
  const QFileInfo saved(targetPath);
  FPosledniSlozka = saved.absolutePath();
  const QString obsah = QStringLiteral(" – ") + QString::fromStdString(exporter::applianceCountText(summary.appliances)) +
                        QStringLiteral(", ") + QString::number(summary.measurements) + QStringLiteral(" měření");
  const QString prefix = QStringLiteral("Uloženo: ");
  const QString path = saved.absoluteFilePath();
  // A long path is shortened in its middle to one line; the tooltip has it whole.
  const int room = std::max(Panel1->width() - La_Stav->x() - 8, 120) - La_Stav->fontMetrics().horizontalAdvance(prefix);
  const QString shown = La_Stav->fontMetrics().elidedText(path, Qt::ElideMiddle, room);
  NastavitVysledek(prefix + shown + obsah, prefix + path + obsah);
}

}  // namespace dravelo::ui
