#include "formatter/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "base/file_names.h"
#include "core/encoding_check.h"
#include "core/job_entry.h"
#include "core/settings_texts.h"
#include "core/validation.h"
#include "formatter/about_form.h"
#include "formatter/cp932_validator.h"
#include "formatter/ini_save_check.h"
#include "formatter/message_boxes.h"
#include "formatter/open_dialog.h"
#include "formatter/open_failure.h"
#include "formatter/qt_host.h"
#include "formatter/report_form.h"
#include "formatter/sound.h"
#include "formatter/splash.h"
#include "formatter/window_font.h"
#include "formatter/window_text.h"
#include "formatter/window_texts.h"
#include "platform/profile_file.h"

namespace quillox {

struct TMainForm::FieldControl {
  const char* name = nullptr;
  QString label;
  std::string MainFormFields::*member = nullptr;
  int left = 0, top = 0, width = 0, tab = 0;
  QLineEdit* edit = nullptr;  // none until the controls are made
  Cp932Validator* validator = nullptr;
  QString text;  // the field's text while it has no control
  // The text as loaded and the bytes it came from, so that an untouched
  // field gives back exactly the bytes of the file.
  std::optional<std::pair<QString, std::string>> loaded;
};

namespace {

struct FieldLayout {
  const char* name;
  const char* label;
  int left, top, width, tab;
  std::string MainFormFields::*member;
};

// The edit fields: control, label, place (26 pixels high), tab position.
constexpr FieldLayout kFieldLayout[] = {
    {"Epriin", "pri 入力拡張子", 136, 20, 81, 4, &MainFormFields::Epriin},
    {"Epriout", "pri 出力拡張子", 384, 20, 73, 5, &MainFormFields::Epriout},
    {"Epostin", "post 入力拡張子", 136, 60, 81, 6, &MainFormFields::Epostin},
    {"Epostout", "post 出力拡張子", 384, 60, 73, 7, &MainFormFields::Epostout},
    {"Etabs", "タブ展開数", 136, 112, 81, 8, &MainFormFields::Etabs},
    {"Einds", "インデント空白数", 384, 112, 73, 9, &MainFormFields::Einds},
    {"Erp", "改行開始位置", 112, 164, 81, 10, &MainFormFields::Erp},
    {"Erpm", "改行許容－", 288, 165, 41, 19, &MainFormFields::Erpm},
    {"Erpa", "改行許容＋", 432, 164, 41, 11, &MainFormFields::Erpa},
    {"Ers", "行頭禁則文字", 112, 212, 345, 12, &MainFormFields::Ers},
    {"Ere", "行末禁則文字", 112, 248, 345, 13, &MainFormFields::Ere},
    {"Erefs", "参照文字", 80, 296, 121, 14, &MainFormFields::Erefs},
    {"Eerrout", "エラー出力拡張子", 360, 296, 73, 15, &MainFormFields::Eerrout},
};

struct ButtonLayout {
  const char* name;
  const char* caption;
  int top, tab;
};

// The buttons, all at left 480, 97 x 33.
constexpr ButtonLayout kButtonLayout[] = {
    {"FileButton", "File 指定...", 16, 2}, {"IconButton", "アイコン化", 56, 16},
    {"SaveButton", "設定保存", 112, 1},    {"Helpbutton", "Help", 168, 18},
    {"AboutButton", "About", 208, 0},      {"ExitButton", "終了", 288, 3},
};
constexpr int kCExitTab = 20;
constexpr int kEncodingTab = 21;
// The encoding combo box sits in the free corner below the last fields
// and the buttons, right of the check box.
constexpr int kEncodingLeft = 432;
constexpr int kEncodingTop = 330;
constexpr int kEncodingWidth = 145;

// The label of a field ends this far left of it.
constexpr int kLabelGap = 6;

// The buttons that open a box or a dialog, off while a job runs.
bool JobOpensBoxes(std::string_view button) {
  return button == "FileButton" || button == "SaveButton" || button == "AboutButton";
}

}  // namespace

TMainForm::TMainForm(MessageBoxes& boxes, OpenDialog& open_dialog, NotificationSound& sound)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      boxes_(boxes),
      open_dialog_(open_dialog),
      sound_(sound),
      quit_([] { QCoreApplication::quit(); }),
      open_url_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
  setObjectName("MainForm");
  ApplyWindowFont(this);
  setFixedSize(592, 362);
  // The first edit control sets up the fonts, which takes longer than a
  // whole command-line job: the controls wait until they are needed.
  for (const FieldLayout& f : kFieldLayout) {
    FieldControl& field = fields_.emplace_back();
    field.name = f.name;
    field.label = QString::fromUtf8(f.label);
    field.member = f.member;
    field.left = f.left;
    field.top = f.top;
    field.width = f.width;
    field.tab = f.tab;
  }
  setWindowState(Qt::WindowMinimized);
  FormResize();
}

TMainForm::~TMainForm() {
  if (drops_hooked_) qApp->removeEventFilter(this);
}

void TMainForm::BuildControls() {
  if (cexit_ != nullptr) return;  // made already
  std::vector<std::pair<int, QWidget*>> tab_order;
  for (FieldControl& f : fields_) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(f.name);
    edit->setGeometry(f.left, f.top, f.width, 26);
    // A file dropped on a field starts a job; it never becomes its text.
    edit->setAcceptDrops(false);
    edit->setText(f.text);
    edit->setCursorPosition(0);  // a long list shows its beginning
    edit->setReadOnly(job_running_);
    f.text.clear();
    auto* validator = new Cp932Validator(edit);
    validator->setChecking(checking_sjis_);
    edit->setValidator(validator);
    const QString label_text = f.label;
    connect(validator, &Cp932Validator::refused, this,
            [this, label_text](const QString& chars) { ShowRefusedCharacters(label_text, chars); });

    auto* label = new QLabel(label_text, this);
    label->setObjectName(QString::fromLatin1(f.name) + QStringLiteral("Label"));
    const int label_width = label->sizeHint().width();
    label->setGeometry(f.left - kLabelGap - label_width, f.top, label_width, 26);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(edit);

    f.edit = edit;
    f.validator = validator;
    tab_order.emplace_back(f.tab, edit);
  }

  cexit_ = new QCheckBox(QStringLiteral("処理終了時にプログラムを終了する"), this);
  cexit_->setObjectName("CExit");
  cexit_->setGeometry(16, 336, 281, 17);
  cexit_->setChecked(exit_after_job_);
  tab_order.emplace_back(kCExitTab, cexit_);

  // The encoding of drafts and of the texts above.
  encoding_ = new QComboBox(this);
  encoding_->setObjectName("CBEncoding");
  encoding_->addItem(QStringLiteral("Shift_JIS"));
  encoding_->addItem(QStringLiteral("UTF-8"));
  encoding_->setCurrentIndex(utf8_selected_ ? 1 : 0);
  encoding_->setEnabled(!job_running_);
  encoding_->setGeometry(kEncodingLeft, kEncodingTop, kEncodingWidth, 26);
  auto* encoding_label = new QLabel(QStringLiteral("文字コード"), this);
  encoding_label->setObjectName("CBEncodingLabel");
  const int encoding_label_width = encoding_label->sizeHint().width();
  encoding_label->setGeometry(kEncodingLeft - kLabelGap - encoding_label_width, kEncodingTop,
                              encoding_label_width, 26);
  encoding_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  encoding_label->setBuddy(encoding_);
  tab_order.emplace_back(kEncodingTab, encoding_);
  connect(encoding_, &QComboBox::currentIndexChanged, this, [this] { EncodingChanged(); });

  for (const ButtonLayout& b : kButtonLayout) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
    button->setObjectName(b.name);
    button->setGeometry(480, b.top, 97, 33);
    buttons_[b.name] = button;
    if (JobOpensBoxes(b.name)) button->setEnabled(!job_running_);
    tab_order.emplace_back(b.tab, button);
  }
  // The default button: Enter anywhere in the window (but on another
  // button) minimises it.
  buttons_["IconButton"]->setDefault(true);

  connect(buttons_["FileButton"], &QPushButton::clicked, this, &TMainForm::FileButtonClick);
  connect(buttons_["IconButton"], &QPushButton::clicked, this, &TMainForm::IconButtonClick);
  connect(buttons_["SaveButton"], &QPushButton::clicked, this, &TMainForm::SaveButtonClick);
  connect(buttons_["Helpbutton"], &QPushButton::clicked, this, &TMainForm::HelpbuttonClick);
  connect(buttons_["AboutButton"], &QPushButton::clicked, this, &TMainForm::AboutButtonClick);
  connect(buttons_["ExitButton"], &QPushButton::clicked, this, &TMainForm::ExitButtonClick);

  std::sort(tab_order.begin(), tab_order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < tab_order.size(); ++i) {
    QWidget::setTabOrder(tab_order[i - 1].second, tab_order[i].second);
  }
  tab_order.front().second->setFocus();
}

void TMainForm::setVisible(bool visible) {
  if (visible) BuildControls();
  QWidget::setVisible(visible);
}

QLineEdit* TMainForm::Field(const char* name) {
  BuildControls();
  for (const FieldControl& f : fields_) {
    if (std::string_view(f.name) == name) return f.edit;
  }
  return nullptr;
}

QCheckBox* TMainForm::CExit() {
  BuildControls();
  return cexit_;
}

QComboBox* TMainForm::CBEncoding() {
  BuildControls();
  return encoding_;
}

QPushButton* TMainForm::Button(const char* name) {
  BuildControls();
  const auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

void TMainForm::setBusyPanelDelay(int milliseconds) {
  busy_panel_delay_ms_ = milliseconds;
  if (splash_) splash_->setShowDelay(milliseconds);
}

QString TMainForm::FieldText(const FieldControl& field) const {
  return field.edit != nullptr ? field.edit->text() : field.text;
}

void TMainForm::SetFieldText(FieldControl& field, const QString& text) {
  if (field.edit == nullptr) {
    field.text = text;
  } else if (field.edit->text() != text) {
    field.edit->setText(text);
    field.edit->setCursorPosition(0);  // a long list shows its beginning
  }
}

void TMainForm::SetField(FieldControl& field, const std::string& bytes, bool utf8) {
  const QString text = FromJobText(utf8, bytes);
  SetFieldText(field, text);
  field.loaded = {text, bytes};
}

void TMainForm::SetChecking(bool sjis) {
  checking_sjis_ = sjis;
  for (const FieldControl& f : fields_) {
    if (f.validator != nullptr) f.validator->setChecking(sjis);
  }
}

bool TMainForm::ExitAfterJob() const {
  return cexit_ != nullptr ? cexit_->isChecked() : exit_after_job_;
}

bool TMainForm::Utf8Selected() const {
  return encoding_ != nullptr ? encoding_->currentIndex() == 1 : utf8_selected_;
}

void TMainForm::EncodingChanged() {
  // The bytes the fields were loaded from are in the other encoding now:
  // every field is converted from its text from here on.
  for (FieldControl& f : fields_) f.loaded.reset();
  SetChecking(!Utf8Selected());
}

void TMainForm::ShowFieldsOf(const MainFormFields& fields, TextEncoding texts) {
  const bool utf8 = fields.Encoding == TextEncoding::kUtf8;
  utf8_selected_ = utf8;
  if (encoding_ != nullptr) {
    const QSignalBlocker block(encoding_);
    encoding_->setCurrentIndex(utf8 ? 1 : 0);
  }
  SetChecking(!utf8);
  for (FieldControl& f : fields_) {
    SetField(f, fields.*(f.member), texts == TextEncoding::kUtf8);
  }
  // The bytes the fields came from serve a job only in the job's encoding.
  if (texts != fields.Encoding) {
    for (FieldControl& f : fields_) f.loaded.reset();
  }
  exit_after_job_ = fields.CExit;
  if (cexit_ != nullptr) cexit_->setChecked(fields.CExit);
  ambiguous_width_ = fields.AmbiguousWidth;
  line_end_ = fields.LineEnd;
  layout_ = fields.Layout;
}

std::optional<MainFormFields> TMainForm::FieldsFromWindow() {
  MainFormFields fields;
  const bool utf8 = Utf8Selected();
  for (FieldControl& f : fields_) {
    const QString text = FieldText(f);
    if (f.loaded && f.loaded->first == text) {
      fields.*(f.member) = f.loaded->second;
      continue;
    }
    auto bytes = ToJobText(utf8, text);
    if (!bytes) {
      boxes_.Show(
          this, MessageBoxes::Kind::kWarning,
          utf8 ? QStringLiteral("%1：%2").arg(f.label, QString::fromUtf8(texts::kFieldNotUtf8))
               : QStringLiteral("%1：%2%3")
                     .arg(f.label, QString::fromUtf8(texts::kFieldNotSjis),
                          CharactersOutsideCp932(text)));
      BuildControls();
      f.edit->setFocus();
      return std::nullopt;
    }
    fields.*(f.member) = std::move(*bytes);
  }
  fields.CExit = ExitAfterJob();
  fields.Encoding = utf8 ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
  fields.AmbiguousWidth = ambiguous_width_;
  fields.LineEnd = line_end_;
  fields.Layout = layout_;
  return fields;
}

void TMainForm::NoteWrongEncoding(const std::string& native_path) {
  if (last_fields_.Encoding == TextEncoding::kUtf8) return;
  if (!ini_texts_utf8_ && IniLooksLikeUtf8(FileHead(ini_path_, 3), last_fields_)) {
    host_->AppendNote(QString::fromUtf8(kIniLooksUtf8Note));
  }
  if (DraftLooksLikeUtf8(FileHead(native_path, kEncodingSniffBytes))) {
    host_->AppendNote(QString::fromUtf8(kDraftLooksUtf8Note));
  }
}

void TMainForm::ShowRefusedCharacters(const QString& label, const QString& characters) {
  // The validator may be asked several times for one input (typing, then
  // a fix-up): one box per burst.
  if (refusal_pending_) return;
  refusal_pending_ = true;
  QTimer::singleShot(0, this, [this, label, characters] {
    boxes_.Show(
        this, MessageBoxes::Kind::kWarning,
        QStringLiteral("%1：%2%3").arg(label, QString::fromUtf8(texts::kFieldNotSjis), characters));
    refusal_pending_ = false;
  });
}

void TMainForm::FormCreate(const std::filesystem::path& executable,
                           const std::vector<std::string>& arguments) {
  end_after_run_ = false;
  executable_ = executable;
  executable_dir_ = executable.parent_path();
  ini_location_ = LocateSettings(executable, IniNameOf(executable));
  ini_path_ = ini_location_.file;

  ProfileFile ini;
  const ProfileStatus loaded = LoadQuilloxIni(ini_location_, &ini);
  if (!loaded.ok()) {
    // An INI file that exists but cannot be read: the defaults, said aloud.
    boxes_.Show(this, MessageBoxes::Kind::kWarning,
                QString::fromUtf8(texts::kIniUnreadable) + QLatin1Char('\n') +
                    QString::fromLocal8Bit(loaded.Message()));
  }
  const FormatterSettings settings = ReadQuilloxIni(ini);
  ShowFieldsOf(settings.fields, settings.TextsEncoding);
  last_fields_ = settings.fields;
  tag_jump_ = settings.TagJump;

  // The file's texts are in its own encoding, whatever the drafts' are.
  const bool utf8_ini = settings.TextsEncoding == TextEncoding::kUtf8;
  ini_texts_utf8_ = utf8_ini;
  const auto native_name = [utf8_ini](const std::string& text) {
    return NativeNameOf(text, utf8_ini);
  };
  const auto native_dir = native_name(settings.CurrentOpenDir);
  current_open_dir_ = native_dir ? FromNative(*native_dir) : QStringLiteral(".");

  if (!settings.wavefile.empty()) {
    const auto native_wave = native_name(settings.wavefile);
    // A relative sound file lives beside the INI file, or among the
    // installed data files.
    wave_file_ =
        native_wave ? FromNative(RelativeDataFile(ini_location_, executable, *native_wave).native())
                    : FromJobText(utf8_ini, settings.wavefile);
    const auto opened =
        native_wave ? sound_.Open(wave_file_) : NotificationSound::Result::kCannotRead;
    if (opened != NotificationSound::Result::kOk) {
      boxes_.Show(this, MessageBoxes::Kind::kWarning, SoundProblemText(opened));
      wave_file_.clear();
    }
  }

  if (settings.RunXpos != 0 || settings.RunYpos != 0) {
    // The saved place is the frame's; before the window manager has
    // framed the window, Qt can only place its client area there. The
    // frame is moved into place once it is known (showEvent).
    move(settings.RunXpos, settings.RunYpos);
    wanted_frame_place_ = QPoint(settings.RunXpos, settings.RunYpos);
  }

  splash_ = std::make_unique<TSplashF>();
  splash_->setShowDelay(busy_panel_delay_ms_);
  eform_ = std::make_unique<TEform>();
  host_ = std::make_unique<QtHost>(*eform_, *splash_, boxes_, this, [this] { PlayNotification(); });

  if (arguments.size() == 1) {
    RunCommandLineFile(arguments.front());
  } else if (arguments.size() > 1) {
    boxes_.Show(this, MessageBoxes::Kind::kPlain, FromSjis(texts::kOneFileOnly));
    end_after_run_ = true;
  }
  if (end_after_run_) return;

  if (settings.RunNormal) setWindowState(windowState() & ~Qt::WindowMinimized);
  qApp->installEventFilter(this);
  drops_hooked_ = true;
  SetDropsAccepted(true);
  // The audio libraries load once the window is up, so that it comes up
  // without waiting for them, and a missing device is said at once.
  QTimer::singleShot(0, this, [this] {
    if (wave_file_.isEmpty() || job_running_) return;
    const auto prepared = sound_.Prepare();
    if (prepared == NotificationSound::Result::kOk) return;
    boxes_.Show(this, MessageBoxes::Kind::kWarning, SoundProblemText(prepared));
    wave_file_.clear();
  });
}

QString TMainForm::SoundProblemText(NotificationSound::Result result) {
  switch (result) {
    case NotificationSound::Result::kTooLong:
      return QString::fromUtf8(texts::kSoundTooLong);
    case NotificationSound::Result::kNoDevice:
      return QString::fromUtf8(texts::kNoSoundDevice);
    default:
      return QString::fromUtf8(texts::kWaveFileWrong);
  }
}

void TMainForm::PlayNotification() {
  if (wave_file_.isEmpty()) return;
  const auto prepared = sound_.Prepare();
  if (prepared == NotificationSound::Result::kOk) {
    sound_.Play();
    return;
  }
  // Said when the run is over (no box may stop a run); silent from now on.
  sound_problem_ = prepared;
  wave_file_.clear();
}

void TMainForm::CreateAboutForm() {
  if (!about_) about_ = std::make_unique<TAboutForm>();
}

void TMainForm::FormResize() {
  setWindowTitle(QString::fromUtf8((windowState() & Qt::WindowMinimized)
                                       ? texts::kMainCaptionMinimized
                                       : texts::kMainCaptionNormal));
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!wanted_frame_place_) return;
  // The frame comes some time after the window is shown, and its size
  // alone changes no place of the window: it is looked for every 20 ms,
  // for two seconds at most.
  auto* watch = new QTimer(this);
  watch->setInterval(20);
  auto tries = std::make_shared<int>(0);
  connect(watch, &QTimer::timeout, this, [this, watch, tries] {
    const bool framed = frameGeometry() != geometry();
    if (wanted_frame_place_ && framed) {
      if (frameGeometry().topLeft() != *wanted_frame_place_) move(*wanted_frame_place_);
      wanted_frame_place_.reset();
    }
    if (!wanted_frame_place_ || ++*tries >= 100) {
      wanted_frame_place_.reset();
      watch->deleteLater();
      watch->stop();
    }
  });
  watch->start();
}

void TMainForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) FormResize();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter presses the focused button, or else the default button.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
    } else {
      Button("IconButton")->click();
    }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Closing the settings window ends the program, even with the report
  // window still open.
  QWidget::closeEvent(event);
  RequestEnd();
}

void TMainForm::RequestEnd() {
  if (job_running_) {
    // Asked to end inside a run, whose event processing would swallow the
    // request: the window goes now, the program as soon as the run is over.
    end_requested_ = true;
    hide();
    return;
  }
  if (quit_) quit_();
}

void TMainForm::IconButtonClick() { setWindowState(windowState() | Qt::WindowMinimized); }

void TMainForm::ExitButtonClick() { RequestEnd(); }

void TMainForm::SaveButtonClick() {
  if (job_running_) return;  // no box may stop a run
  if (ini_path_.empty()) {
    const std::filesystem::path self = QCoreApplication::applicationFilePath().toStdString();
    ini_location_ = LocateSettings(self, IniNameOf(self));
    ini_path_ = ini_location_.file;
  }
  const auto fields = FieldsFromWindow();
  if (!fields) return;
  if (const auto refusal = IniSaveRefusal(ini_path_)) {
    boxes_.Show(this, MessageBoxes::Kind::kWarning, *refusal);
    return;
  }

  // The file as it is now, so that every line the save does not write
  // (comments, hand-set keys, keys of other programs) stays.
  ProfileFile ini;
  const ProfileStatus loaded = LoadQuilloxIni(ini_location_, &ini);
  if (!loaded.ok()) {
    boxes_.Show(this, MessageBoxes::Kind::kWarning,
                QString::fromUtf8(texts::kIniUnreadableOnSave) + QLatin1Char('\n') +
                    QString::fromLocal8Bit(loaded.Message()));
    return;
  }
  // A save in the other encoding rewrites the whole file; a line it
  // cannot take stops the save before any question is asked.
  if (ProfileFile trial = ini; const auto unconverted = WriteQuilloxIni(trial, *fields, {})) {
    // Before the user's first save the lines are the installed defaults'.
    std::error_code ec;
    const bool from_defaults =
        !ini_location_.defaults.empty() && !std::filesystem::exists(ini_path_, ec);
    boxes_.Show(this, MessageBoxes::Kind::kWarning,
                UnconvertedLineText(*unconverted, IniTextEncoding(ini), fields->Encoding,
                                    from_defaults ? ini_location_.defaults : ini_path_));
    return;
  }
  std::optional<std::pair<int32_t, int32_t>> position;
  if (boxes_.AskYesNo(this, FromSjis(texts::kSavePositionQuestion))) {
    position = std::make_pair(static_cast<int32_t>(x()), static_cast<int32_t>(y()));
  }
  WriteQuilloxIni(ini, *fields, position);
  const ProfileStatus saved = SaveSettings(ini_location_, ini);
  if (!saved.ok()) {
    boxes_.Show(this, MessageBoxes::Kind::kWarning,
                QString::fromUtf8(texts::kSaveFailed) + QLatin1Char('\n') +
                    FromNative(ini_path_.native()) + QLatin1Char('\n') +
                    SaveFailureDetail(saved.errnum()));
    return;
  }
  ini_texts_utf8_ = fields->Encoding == TextEncoding::kUtf8;  // the whole file is now
}

void TMainForm::HelpbuttonClick() {
  const QString page = FromNative(DataFilePath(executable_, "quillox.html").native());
  if (!QFileInfo::exists(page)) {
    boxes_.Show(this, MessageBoxes::Kind::kWarning, QString::fromUtf8(texts::kHelpMissing) + page);
    return;
  }
  QUrl url = QUrl::fromLocalFile(page);
  url.setFragment(QStringLiteral("HelpMain"));
  if (!open_url_(url)) {
    boxes_.Show(this, MessageBoxes::Kind::kWarning, QString::fromUtf8(texts::kHelpFailed) + page);
  }
}

void TMainForm::AboutButtonClick() {
  if (job_running_) return;  // no box may stop a run
  CreateAboutForm();
  about_->exec();
}

std::optional<JobSettings> TMainForm::ValidateSettings() {
  auto fields = FieldsFromWindow();
  if (!fields) return std::nullopt;
  auto job = CheckSettingsForJob(*fields, tag_jump_, *host_);
  // The extension fields show their tidied form (leading ".", upper case)
  // whatever the outcome.
  ShowFieldsOf(*fields, fields->Encoding);
  last_fields_ = *fields;
  eform_->Flush();
  return job;
}

TMainForm::JobEnd TMainForm::StartRunByExtension(const JobSettings& job,
                                                 const std::string& native_path) {
  const JobPlan plan = PlanJob(native_path, last_fields_, job);
  if (!plan.kind) {
    boxes_.Show(this, MessageBoxes::Kind::kInformation, FromSjis(texts::kNotAJobExtension));
    return JobEnd::kRan;
  }
  const bool utf8 = job.encoding == TextEncoding::kUtf8;
  std::error_code ec;
  const auto size = std::filesystem::file_size(native_path, ec);
  splash_->BeginRun(ec ? 0 : size);
  host_->set_utf8(utf8);
  const Status status = RunJob(*plan.kind, job, plan.files, *host_, files_);
  splash_->EndRun();
  NoteWrongEncoding(native_path);
  eform_->Flush();
  if (sound_problem_) {
    boxes_.Show(this, MessageBoxes::Kind::kWarning, SoundProblemText(*sound_problem_));
    sound_problem_.reset();
  }
  if (const QString warning = host_->TakeWarning(); !warning.isEmpty()) {
    // The file the run could not open, with the system's reason.
    const QString reason = OpenFailureReason(status.file(), status.errnum());
    boxes_.Show(this, MessageBoxes::Kind::kWarning,
                reason.isEmpty() ? warning : warning + QLatin1Char('\n') + reason);
  }
  if (status.code() == Status::Code::kIoError) {
    boxes_.Show(this, MessageBoxes::Kind::kError,
                QString::fromUtf8(texts::kRunIoError) + QLatin1Char('\n') +
                    FromNative(status.file()) + QLatin1Char('\n') +
                    QString::fromLocal8Bit(status.Description()));
    return JobEnd::kIoError;
  }
  return JobEnd::kRan;
}

bool TMainForm::EndOfJobRuleSaysEnd() const { return ExitAfterJob() && !eform_->isVisible(); }

TMainForm::JobHold::JobHold(TMainForm& form) : form_(form) {
  form_.SetJobRunning(true);
  form_.SetDropsAccepted(false);
}

TMainForm::JobHold::~JobHold() {
  form_.SetJobRunning(false);
  form_.SetDropsAccepted(true);
  if (form_.end_requested_) form_.RequestEnd();
}

void TMainForm::SetJobRunning(bool running) {
  job_running_ = running;
  // While a job runs, nothing may open a box that would stop it: the
  // buttons that open one are off, and the fields, whose refusal of a
  // character says so in a box, are read-only (the job has taken their
  // values already).
  if (cexit_ == nullptr) return;  // the controls take it when they are made
  for (const auto& [name, button] : buttons_) {
    if (JobOpensBoxes(name.c_str())) button->setEnabled(!running);
  }
  for (const FieldControl& f : fields_) f.edit->setReadOnly(running);
  encoding_->setEnabled(!running);
}

void TMainForm::FileButtonClick() {
  if (job_running_) return;
  const JobHold hold(*this);

  const auto job = ValidateSettings();
  if (!job) return;
  IconButtonClick();
  const QString filter = QStringLiteral("%1 (*%2 *%3)")
                             .arg(QString::fromUtf8(texts::kOpenDialogFilterName),
                                  Field("Epriin")->text(), Field("Epostin")->text());
  const auto chosen = open_dialog_.ChooseFile(this, current_open_dir_, filter);
  if (!chosen) return;
  if (StartRunByExtension(*job, NativeBytes(*chosen)) != JobEnd::kRan) return;
  if (EndOfJobRuleSaysEnd()) RequestEnd();
}

void TMainForm::RunCommandLineFile(const std::string& native_path) {
  SetJobRunning(true);
  const auto job = ValidateSettings();
  if (job) {
    setWindowState(windowState() | Qt::WindowMinimized);
    if (StartRunByExtension(*job, native_path) == JobEnd::kRan && EndOfJobRuleSaysEnd()) {
      end_after_run_ = true;
    }
  }
  SetJobRunning(false);
  // Ended by the user during the run (before the event loop exists).
  if (end_requested_) end_after_run_ = true;
}

void TMainForm::SetDropsAccepted(bool accepted) { setAcceptDrops(accepted && drops_hooked_); }

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QWidget::eventFilter(watched, event);
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return QWidget::eventFilter(watched, event);

  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drop->mimeData();
  QStringList paths;
  if (mime != nullptr && mime->hasUrls()) {
    for (const QUrl& url : mime->urls()) {
      if (!url.isLocalFile()) {
        paths.clear();
        break;
      }
      paths.append(url.toLocalFile());
    }
  }
  // Only files, and only while no job runs; nothing else reaches a field.
  if (paths.isEmpty() || !acceptDrops() || job_running_) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  if (type == QEvent::Drop) {
    SetDropsAccepted(false);
    // The job runs after the drop has been answered, so the program the
    // file came from is not kept waiting for the whole run.
    QTimer::singleShot(0, this, [this, paths] { HandleDrop(paths); });
  }
  return true;
}

void TMainForm::HandleDrop(const QStringList& paths) {
  if (job_running_) return;
  const JobHold hold(*this);
  if (paths.size() > 1) {
    boxes_.Show(this, MessageBoxes::Kind::kInformation, FromSjis(texts::kOneFileOnly));
    return;
  }
  const auto job = ValidateSettings();
  if (!job) return;
  if (StartRunByExtension(*job, NativeBytes(paths.front())) != JobEnd::kRan) return;
  if (EndOfJobRuleSaysEnd()) RequestEnd();
}

}  // namespace quillox
