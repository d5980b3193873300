#include "assist/main_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "assist/NewCtrls.h"
#include "assist/about_form.h"
#include "assist/formatter_runner.h"
#include "assist/mail_page.h"
#include "assist/mail_reader.h"
#include "assist/message_boxes.h"
#include "assist/page_opener.h"
#include "assist/setting_form.h"
#include "assist/sjis_text.h"
#include "assist/ui_font.h"
#include "platform/sjis_codec.h"

namespace crvl {

namespace {

constexpr char kOneFileOnly[] = "ドロップファイルは１つだけです。";

QString FromSjis(const std::string& sjis) { return QString::fromStdString(SjisToUtf8Lossy(sjis)); }

// A text of CRVL.INI that names a file or a command: the file is Shift_JIS,
// but a value written by hand in UTF-8 is taken as it is.
QString IniText(const std::string& stored) {
  QString utf8 = QString::fromUtf8(stored);
  if (utf8.toUtf8().toStdString() == stored) return utf8;
  return FromSjis(stored);
}

std::string NativeName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TFMain::TFMain(AssistPaths paths, QWidget* parent) : QMainWindow(parent), paths_(std::move(paths)) {
  EnsureResources();
  setObjectName(QStringLiteral("FMain"));
  setWindowIcon(QIcon(QStringLiteral(":/crvl/crvl.png")));
  setWindowTitle(QStringLiteral("Corvelle"));
  setFont(AssistFont());
  resize(530, 240);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QWidget(central);
  Panel1->setFixedHeight(33);
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(6, 4, 6, 4);
  Label1 = new QLabel(QStringLiteral("Mail Adress :"), Panel1);
  EMailAdress = new QLineEdit(Panel1);
  EMailAdress->setFixedWidth(169);
  Label2 = new QLabel(QStringLiteral("Title :"), Panel1);
  ETitle = new QLineEdit(Panel1);
  ETitle->setFixedWidth(209);
  row->addWidget(Label1);
  row->addWidget(EMailAdress);
  row->addSpacing(8);
  row->addWidget(Label2);
  row->addWidget(ETitle);
  row->addStretch(1);
  column->addWidget(Panel1);

  MMailText = new QPlainTextEdit(central);
  MMailText->setReadOnly(true);
  MMailText->setLineWrapMode(QPlainTextEdit::NoWrap);
  MMailText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MMailText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  column->addWidget(MMailText, 1);
  setCentralWidget(central);

  // A file dropped on a text field would be pasted as text; the window
  // itself takes every drop instead.
  EMailAdress->setAcceptDrops(false);
  ETitle->setAcceptDrops(false);
  MMailText->setAcceptDrops(false);
  MMailText->viewport()->setAcceptDrops(false);

  StatusBar = new QLabel(this);
  statusBar()->addWidget(StatusBar, 1);
  statusBar()->setSizeGripEnabled(true);

  MFile = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  MExit = MFile->addAction(QStringLiteral("終了(&E)"), this, &TFMain::MExitClick);
  MSetting = menuBar()->addMenu(QStringLiteral("設定(&S)"));
  MRunSetting =
      MSetting->addAction(QStringLiteral("動作設定(&R)..."), this, &TFMain::MRunSettingClick);
  MPosition = MSetting->addAction(QStringLiteral("位置保存(&P)"), this, &TFMain::MPositionClick);
  MHelp = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  MContents = MHelp->addAction(QStringLiteral("目次(&C)"), this, &TFMain::MContentsClick);
  MAbout = MHelp->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"), this, &TFMain::MAboutClick);

  FileDrop = new TFileDrop(this);
  FileDrop->OnFileDrop = [this](TFileDrop* sender, int num, const QStringList& files, int x,
                                int y) { FileDropFileDrop(sender, num, files, x, y); };
  FileDrop->Loaded();

  FAbout = new TFAbout(this);
  FSetting = new TFSetting(&Reading, this);
}

TFMain::~TFMain() = default;

void TFMain::FormCreate(const QStringList& arguments) {
  quillox::ProfileFile ini;
  // An unreadable file gives the defaults, as a missing one does.
  (void)quillox::LoadSettings(paths_.CrvlIni(), &ini);
  const CrvlSettings settings = ReadCrvlSettings(ini);
  Position = settings.Position;
  move(Position.Left, Position.Top);
  resize(Position.Width, Position.Height);
  Reading = settings.Reading;
  StyleSheet = settings.StyleSheet;
  Browser = settings.Browser;

  Extensions = paths_.FormatterIni.file.empty()
                   ? ReadFormatterExtensions(paths_.ProgramDir)
                   : ReadFormatterExtensions(paths_.ProgramDir, paths_.FormatterIni);
  if (Reading.AdressLine < 1 || Reading.AdressLine > 2) Reading.AdressLine = 1;
  page_path_ = page_.path();

  if (arguments.size() == 1) {
    show();
    try {
      ProcessMailFile(arguments.front());
    } catch (const std::exception& e) {
      ReportException(this, e);
    }
  } else if (arguments.size() > 1) {
    SetStatusText(QString::fromUtf8(kOneFileOnly));
  }
}

QString TFMain::StatusText() const { return StatusBar->text(); }

void TFMain::SetStatusText(const QString& text) { StatusBar->setText(text); }

void TFMain::FileDropFileDrop(TFileDrop*, int Num, const QStringList& Files, int, int) {
  if (busy_) {
    // The formatter is running: this drop is handled once it has ended.
    pending_.push_back({Num, Files});
    return;
  }
  SetStatusText(QString());
  if (Num == 1) {
    ProcessMailFile(Files.front());
  } else {
    SetStatusText(QString::fromUtf8(kOneFileOnly));
  }
}

void TFMain::DrainPendingDrops() {
  while (!busy_ && !pending_.empty()) {
    PendingDrop drop = std::move(pending_.front());
    pending_.pop_front();
    try {
      FileDropFileDrop(FileDrop, drop.num, drop.files, 0, 0);
    } catch (const std::exception& e) {
      ReportException(this, e);
    } catch (...) {
      ReportUnknownException(this);
    }
  }
}

void TFMain::SetBusy(bool busy) {
  busy_ = busy;
  MExit->setEnabled(!busy);
  MSetting->setEnabled(!busy);
  MSetting->menuAction()->setEnabled(!busy);
  if (!busy && !pending_.empty()) {
    QTimer::singleShot(0, this, &TFMain::DrainPendingDrops);
  }
}

bool TFMain::RunFormatter(QString& path) {
  SetBusy(true);
  const QString program = QFile::decodeName(
      QByteArray::fromStdString(FormatterProgramPath(paths_.ProgramDir).string()));
  FormatterOutcome outcome;
  try {
    outcome = RunFormatterProcess(program, path, Extensions);
  } catch (...) {
    SetBusy(false);
    throw;
  }
  SetBusy(false);
  if (outcome == FormatterOutcome::kDone) return true;
  SetStatusText(FormatterOutcomeMessage(outcome));
  return false;
}

void TFMain::ProcessMailFile(QString path) {
  if (NeedsFormatting(NativeName(path), Extensions)) {
    if (!RunFormatter(path)) return;
  }
  // The handle is kept in Shift_JIS; a UTF-8 mail gets it in UTF-8.
  ReadingOptions reading = Reading;
  if (Extensions.Utf8) reading.HandleName = SjisToUtf8Lossy(Reading.HandleName);
  std::optional<MailParts> parts = ReadMailFile(NativeName(path), reading);
  if (!parts) {
    SetStatusText(QString::fromUtf8(kBadAddressMessage));
    return;
  }
  PageContent page;
  page.Address = MailTextToUtf8(parts->Address, Extensions.Utf8);
  page.Title = MailTextToUtf8(parts->Title, Extensions.Utf8);
  EMailAdress->setText(QString::fromStdString(page.Address));
  ETitle->setText(QString::fromStdString(page.Title));
  SkipLeadingEmptyLines(parts->Body);

  QStringList shown;
  QString clip;
  for (const std::string& line : parts->Body) {
    page.Body.push_back(MailTextToUtf8(line, Extensions.Utf8));
    shown.append(QString::fromStdString(page.Body.back()));
    clip += shown.back();
    clip += QLatin1Char('\n');  // the platform's line end
  }
  MMailText->setPlainText(shown.join(QLatin1Char('\n')));
  QGuiApplication::clipboard()->setText(clip);

  page.StyleSheet = IniText(StyleSheet).toStdString();
  page_.Write(PageBytes(BuildPageLines(page)));

  // Whatever came in meanwhile, a drop included, is handled before the
  // browser opens this page.
  QCoreApplication::processEvents();
  DrainPendingDrops();
  OpenPage();
}

void TFMain::OpenPage() {
  if (Browser.empty()) {
    OpenWithDesktop(page_path_);
  } else if (!StartBrowserCommand(IniText(Browser), page_path_)) {
    OpenWithDesktop(page_path_);
  }
}

void TFMain::MExitClick() { close(); }

void TFMain::MRunSettingClick() { FSetting->exec(); }

bool TFMain::LoadIniForUpdate(quillox::ProfileFile& ini) {
  const quillox::ProfileStatus status = quillox::LoadSettings(paths_.CrvlIni(), &ini);
  if (status.ok()) return true;
  MessageBoxes::Current().Error(this, QStringLiteral("設定ファイルを読めないので保存しません: %1")
                                          .arg(QString::fromLocal8Bit(status.Message())));
  return false;
}

void TFMain::SaveIni(const quillox::ProfileFile& ini) {
  const quillox::ProfileStatus status = quillox::SaveSettings(paths_.CrvlIni(), ini);
  if (!status.ok()) {
    MessageBoxes::Current().Error(this, QStringLiteral("設定ファイルを保存できません: %1")
                                            .arg(QString::fromLocal8Bit(status.Message())));
  }
}

void TFMain::MPositionClick() {
  quillox::ProfileFile ini;
  if (!LoadIniForUpdate(ini)) return;
  Position.Top = y();
  Position.Left = x();
  Position.Width = width();
  Position.Height = height();
  WritePositionSection(ini, Position);
  SaveIni(ini);
}

void TFMain::MContentsClick() {
  OpenWithDesktop(
      QFile::decodeName(QByteArray::fromStdString(quillox::DataFilePath(paths_.ProgramDir / "crvl", "crvl.html").string())));
}

void TFMain::MAboutClick() { FAbout->exec(); }

void TFMain::FormClose() {
  page_.Remove();
  quillox::ProfileFile ini;
  if (!LoadIniForUpdate(ini)) return;
  WriteSettingSection(ini, Reading);
  SaveIni(ini);
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // The formatter is still running on the file; the window stays.
    event->ignore();
    return;
  }
  if (!closed_) {
    closed_ = true;
    FormClose();
  }
  event->accept();
}

}  // namespace crvl
