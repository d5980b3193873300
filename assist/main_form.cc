#include "assist/main_form.h"

#include <sys/stat.h>
#include <unistd.h>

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
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <iostream>
#include <optional>

#include "assist/NewCtrls.h"
#include "assist/about_form.h"
#include "assist/formatter_runner.h"
#include "assist/mail_encoding.h"
#include "assist/mail_page.h"
#include "assist/mail_reader.h"
#include "assist/mail_text_view.h"
#include "assist/message_boxes.h"
#include "assist/page_opener.h"
#include "assist/setting_form.h"
#include "assist/ui_font.h"
#include "base/sjis_codec.h"
#include "base/utf8.h"

namespace crvl {

namespace {

constexpr char kOneFileOnly[] = "ドロップファイルは１つだけです。";
constexpr char kFormatting[] = "整形中です… (閉じると中止できます)";
constexpr char kStopQuestion[] = "整形プログラムが動いています。整形を中止しますか？";

QString FromSjis(const std::string& sjis) {
  return QString::fromStdString(quillox::SjisToUtf8Lossy(sjis));
}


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

  MMailText = new MailTextView(central);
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
  KeepOnScreen();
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

void TFMain::KeepOnScreen() {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return;
  // Never larger than the screen, then the top of the window (where it is
  // grabbed) on some screen, or else in the middle of the primary one.
  const QRect area = primary->availableGeometry();
  resize(std::min(width(), area.width()), std::min(height(), area.height()));
  const QRect top(x(), y(), width(), 30);
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect seen = screen->availableGeometry().intersected(top);
    if (seen.width() >= 100 && seen.height() >= 20) return;
  }
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TFMain::SetBusy(bool busy) {
  busy_ = busy;
  MExit->setEnabled(!busy);
  MSetting->setEnabled(!busy);
  MSetting->menuAction()->setEnabled(!busy);
  // What shows that crvl waits, and how to stop it.
  if (busy) {
    setCursor(Qt::WaitCursor);
    SetStatusText(QString::fromUtf8(kFormatting));
  } else {
    unsetCursor();
    if (StatusText() == QString::fromUtf8(kFormatting)) SetStatusText(QString());
  }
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
    outcome = formatter_->StartedPath() == path && !path.isEmpty()
                  ? formatter_->Wait(path)
                  : formatter_->Run(program, path, Extensions);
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
  if (Extensions.Utf8) reading.HandleName = quillox::SjisToUtf8Lossy(Reading.HandleName);
  std::optional<MailParts> parts = ReadMailFile(NativeName(path), reading, Extensions.Utf8);
  if (!parts) {
    SetStatusText(QString::fromUtf8(kBadAddressMessage));
    return;
  }
  const bool looks_utf8 = !Extensions.Utf8 && MailLooksLikeUtf8(*parts);
  bool damaged =
      IsDamaged(parts->Address, Extensions.Utf8) || IsDamaged(parts->Title, Extensions.Utf8);
  PageContent page;
  page.Address = MailTextToUtf8(parts->Address, Extensions.Utf8);
  page.Title = MailTextToUtf8(parts->Title, Extensions.Utf8);
  EMailAdress->setText(QString::fromStdString(page.Address));
  ETitle->setText(QString::fromStdString(page.Title));
  SkipLeadingEmptyLines(parts->Body);

  // Each line is converted once and the mail's own copy let go at once;
  // the view and the clipboard share one text. A mail at the size limit is
  // held a few times over, never a dozen.
  page.Body = MailLinesToUtf8(parts->Body, Extensions.Utf8, &damaged);
  const std::string note = MailEncodingNote(Extensions.Utf8, looks_utf8, damaged);
  parts.reset();
  size_t units = 0;  // UTF-16 units needed at most: one per UTF-8 byte
  for (const std::string& line : page.Body) units += line.size() + 1;
  QString text;
  text.reserve(static_cast<qsizetype>(units));
  for (const std::string& line : page.Body) {
    text += QString::fromStdString(line);
    text += QLatin1Char('\n');  // each line ends with the platform's line end
  }
  text.squeeze();
  MMailText->SetText(text);
  QGuiApplication::clipboard()->setText(text);

  page.StyleSheet = IniText(StyleSheet).toStdString();
  {
    const std::string bytes = BuildPageBytes(page);
    page = PageContent();
    page_.Write(bytes);
  }
  // Said once the mail is shown, so that the user knows why it reads wrong.
  if (!note.empty()) SetStatusText(QString::fromStdString(note));

  // Whatever came in meanwhile, a drop included, is handled before the
  // browser opens this page.
  QCoreApplication::processEvents();
  DrainPendingDrops();
  OpenPage();
}

void TFMain::OpenPage() {
  const StartFailure failure = Browser.empty() ? OpenWithDesktop(page_path_)
                                               : StartBrowserCommand(IniText(Browser), page_path_);
  if (failure.failed()) SetStatusText(BrowserFailureMessage(failure));
}

void TFMain::MExitClick() { close(); }

void TFMain::MRunSettingClick() { FSetting->exec(); }

void TFMain::MPositionClick() {
  Position.Top = y();
  Position.Left = x();
  Position.Width = width();
  Position.Height = height();
  const QString failure =
      UpdateIni([this](quillox::ProfileFile& ini) { WritePositionSection(ini, Position); });
  if (!failure.isEmpty()) MessageBoxes::Current().Error(this, failure);
}

void TFMain::MContentsClick() {
  OpenWithDesktop(QFile::decodeName(QByteArray::fromStdString(
      quillox::DataFilePath(paths_.ProgramDir / "crvl", "crvl.html").string())));
}

void TFMain::MAboutClick() { FAbout->exec(); }

QString TFMain::UpdateIni(const std::function<void(quillox::ProfileFile&)>& write) {
  const QString name = QFile::decodeName(QByteArray::fromStdString(paths_.IniPath.string()));
  struct stat st {};
  // A file the user made read-only is theirs to keep as it is; the save
  // would replace it (the directory allows that) without a word.
  if (::stat(paths_.IniPath.c_str(), &st) == 0 &&
      ((st.st_mode & 0222) == 0 || ::access(paths_.IniPath.c_str(), W_OK) != 0)) {
    return QStringLiteral("設定ファイルが読み取り専用なので、設定を保存しませんでした: %1")
        .arg(name);
  }
  quillox::ProfileFile ini;
  // An existing file that cannot be read is never overwritten.
  const quillox::ProfileStatus loaded = quillox::LoadSettings(paths_.CrvlIni(), &ini);
  if (!loaded.ok()) {
    return QStringLiteral("設定ファイルを読めないので保存しません: %1")
        .arg(QString::fromLocal8Bit(loaded.Message()));
  }
  write(ini);
  const quillox::ProfileStatus saved = quillox::SaveSettings(paths_.CrvlIni(), ini);
  if (!saved.ok()) {
    return QStringLiteral("設定ファイルを保存できません: %1")
        .arg(QString::fromLocal8Bit(saved.Message()));
  }
  return QString();
}

QString TFMain::SaveSettings() {
  return UpdateIni([this](quillox::ProfileFile& ini) { WriteSettingSection(ini, Reading); });
}

void TFMain::FormClose() {
  const QString failure = SaveSettings();
  if (!failure.isEmpty()) MessageBoxes::Current().Error(this, failure);
}

void TFMain::EndProgram() {
  ended_ = true;
  formatter_->Stop();
  if (!closed_) {
    closed_ = true;
    const QString failure = SaveSettings();
    // No box: whoever ended crvl may not be at the screen.
    if (!failure.isEmpty()) std::cerr << "crvl: " << failure.toStdString() << "\n";
  }
  hide();
  // Every loop ends, a modal box's and the formatter wait's included.
  QCoreApplication::exit(0);
}

void TFMain::EndWithoutDisplay() {
  formatter_->StopWithoutWaiting();
  if (closed_) return;
  closed_ = true;
  const QString failure = SaveSettings();
  if (!failure.isEmpty()) std::cerr << "crvl: " << failure.toStdString() << "\n";
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // The wait has no time limit; the user may end it.
    event->ignore();
    if (formatter_->Running() &&
        MessageBoxes::Current().Question(this, QString::fromUtf8(kStopQuestion))) {
      formatter_->Stop();
    }
    return;
  }
  if (!closed_) {
    closed_ = true;
    FormClose();
  }
  event->accept();
}

}  // namespace crvl
