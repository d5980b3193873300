/*
 * Drives TMainForm through its handlers, through Qt events and through files in a temporary
 * directory, then checks what ended up on disk, in the report window and in the recorded boxes. A
 * test usually writes QUILLOX.INI, calls Start(), which builds the window and runs FormCreate with
 * the given arguments, and then drops a file or presses a button. The INI is read during
 * FormCreate, so settings written later need another Start(). The fixture holds doubles for the
 * boxes, the file dialog and the sound, and counts requests to quit instead of ending the process.
 * A second fixture adds raw UTF-8 files for the tests of the encoding box and of settings files in
 * either encoding.
 */
#include "formatter/main_form.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings_texts.h"
#include "formatter/about_form.h"
#include "formatter/gui_test_doubles.h"
#include "formatter/report_form.h"
#include "formatter/splash.h"
#include "formatter/window_text.h"
#include "formatter/window_texts.h"
#include "engine/message_texts.h"
#include "platform/profile_file.h"
#include "testing/disk_files.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;
using testing::CountingSound;
using testing::FileSizeLimit;
using testing::ReadBytes;
using testing::RecordingMessageBoxes;
using testing::ScriptedOpenDialog;
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;
using Kind = MessageBoxes::Kind;

// Settings under which a short paragraph is reported as nothing.
constexpr char kCleanIni[] =
    "[Position]\r\nReturn1=71\r\nReturnRimA=5\r\nReturnRimM=20\r\n[Other]\r\nEndToExit=1\r\n";

// A line no wrap can fit: one word longer than 71 + 5 columns.
const std::string kOverlongLine(90, 'x');

// For the message constants held as Shift_JIS bytes. Some window texts, such as kSaveFailed and
// kWaveFileWrong, are UTF-8 and go through QString::fromUtf8 instead; a mix-up gives garbled
// expected text.
QString Text(const char* sjis) { return FromSjis(sjis); }

// State that outlives a single Start(): the boxes, the sound, the quit count and the opened URLs
// carry over when a test starts the window again, so such a test clears what it means to count
// afresh.
class MainFormTest : public ::testing::Test {
 protected:
  // Takes UTF-8 text from the source and stores it as Shift_JIS beside the program, where it is
  // preferred to the user's own file under XDG_CONFIG_HOME. Call it before Start(), which reads
  // it.
  void WriteIni(const std::string& utf8) { WriteBytes(dir.path() / "QUILLOX.INI", Sjis(utf8)); }
  // The content becomes Shift_JIS but the name keeps its UTF-8 bytes. Missing directories are
  // made, so a name such as "Mixed/Draft.mpp" works as it stands.
  fs::path WriteDraft(const std::string& name, const std::string& utf8_lines) {
    const fs::path path = dir.path() / name;
    fs::create_directories(path.parent_path());
    WriteBytes(path, Sjis(utf8_lines));
    return path;
  }

  // With arguments, the command-line job has already run by the time this returns. Calling it
  // again models the next start of the program: a new window reads whatever the last one saved.
  void Start(const std::vector<std::string>& arguments = {}) {
    // Without a QUILLOX.INI beside the program the user's own is used:
    // here one of the test's.
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
    form = std::make_unique<TMainForm>(boxes, dialog, sound);
    // The replacements go in before FormCreate because a command-line job runs inside it; set
    // later, they would miss anything asked for during that job.
    form->setQuit([this] { ++quits; });
    form->setOpenUrl([this](const QUrl& url) {
      opened_urls.push_back(url);
      return true;
    });
    // Zero instead of the usual 300 ms makes the busy panel due at once, so a test can see it
    // without needing a run of a certain duration.
    form->setBusyPanelDelay(0);
    form->FormCreate(executable, arguments);
  }

  // Asking for a field makes the controls if they do not exist yet. A test that checks that none
  // were made has to do so before its first call of this.
  QString Field(const char* name) { return form->Field(name)->text(); }
  // Splitting an empty string would give a list with one empty entry, so an empty report is turned
  // into an empty list and a count of lines can be compared directly.
  QStringList ReportLines() {
    const QString text = form->Eform()->ReportText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }
  // Keeps the order in which the boxes were shown and leaves out the other kinds, so a test can
  // check the warnings and the questions separately.
  std::vector<QString> BoxTexts(Kind kind) const {
    std::vector<QString> texts;
    for (const auto& box : boxes.boxes) {
      if (box.kind == kind) texts.push_back(box.text);
    }
    return texts;
  }

  // Sends the two events straight to `target`, which may be the window or one of its fields, as a
  // user's drag could end on either. It returns after one pass of the event loop, so the job it
  // started is over when the caller looks for output.
  void Drop(QWidget* target, const std::vector<fs::path>& files) {
    QList<QUrl> urls;
    for (const fs::path& f : files) urls.append(QUrl::fromLocalFile(FromNative(f.native())));
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Read before the event loop runs, since the job itself starts only there: this records the
    // answer to the drop, not the outcome of the job.
    last_drop_accepted = drop.isAccepted();
    // The job of a drop runs once the drop itself has been answered.
    QCoreApplication::processEvents();
  }

  // Declared first because `executable` is initialised from its path; members are initialised in
  // the order of declaration.
  TempDir dir;
  // No program file is created here; the path serves to locate the files beside it. A test of an
  // installed program assigns another path before Start().
  fs::path executable = dir.path() / "quillox";
  RecordingMessageBoxes boxes;
  ScriptedOpenDialog dialog;
  CountingSound sound;
  // Declared after the doubles so that it is destroyed before them: the window keeps references to
  // the boxes, the dialog and the sound.
  std::unique_ptr<TMainForm> form;
  int quits = 0;
  bool last_drop_accepted = false;
  std::vector<QUrl> opened_urls;
};

// The tolerances of -71 equal what the fallback from Return2 gives when that key is missing: 0 -
// 71. The paths show that without a file beside the program the user's own is named, and that
// starting up does not create one beside it.
TEST_F(MainFormTest, FreshStartWithoutIniShowsTheDefaults) {
  Start();
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"Epriin", ".TXT"},  {"Epriout", ".OUT"}, {"Epostin", ".MPP"}, {"Epostout", ".TXT"},
      {"Eerrout", ".ERR"}, {"Erp", "71"},       {"Erpa", "-71"},     {"Erpm", "-71"},
      {"Etabs", "4"},      {"Einds", "4"},      {"Erefs", ">"},      {"Ers", ""},
      {"Ere", ""}};
  for (const auto& [name, text] : expected) EXPECT_EQ(Field(name), QString(text)) << name;
  EXPECT_FALSE(form->CExit()->isChecked());
  EXPECT_FALSE(form->TagJump());
  EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Pennisk"));
  EXPECT_TRUE(sound.opened.empty());
  EXPECT_TRUE(form->WaveFile().isEmpty());
  EXPECT_EQ(form->IniPath(), dir.path() / "config" / "quillox" / "QUILLOX.INI");
  EXPECT_FALSE(form->endAfterRun());
  EXPECT_TRUE(form->acceptDrops());
  EXPECT_FALSE(form->Eform()->isVisible());
  EXPECT_FALSE(form->SplashF()->isVisible());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "QUILLOX.INI"));
}

TEST_F(MainFormTest, WindowLayoutLabelsAndTabOrder) {
  Start();
  EXPECT_EQ(form->size(), QSize(592, 362));
  // Equal minimum and maximum sizes are how a Qt window is fixed; without this the absolute field
  // positions checked below would not follow a resize.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());  // not resizable
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->Field("Ers")->geometry(), QRect(112, 212, 345, 26));
  EXPECT_EQ(form->Button("FileButton")->geometry(), QRect(480, 16, 97, 33));
  EXPECT_EQ(form->Button("FileButton")->text(), QString::fromUtf8("File 指定..."));
  EXPECT_EQ(form->CExit()->text(), QString::fromUtf8("処理終了時にプログラムを終了する"));
  // Every label stands left of its field, whole (not clipped).
  for (const char* name : {"Epriin", "Epriout", "Epostin", "Epostout", "Etabs", "Einds", "Erp",
                           "Erpm", "Erpa", "Ers", "Ere", "Erefs", "Eerrout"}) {
    auto* label = form->findChild<QLabel*>(QString::fromLatin1(name) + "Label");
    ASSERT_NE(label, nullptr) << name;
    // QRect::right() is the last column inside the rectangle (left + width - 1), so a strict
    // comparison means that label and field do not share a column.
    EXPECT_LT(label->geometry().right(), form->Field(name)->geometry().left()) << name;
    // The size hint is the width the text needs in the current font. A narrower label would cut
    // off its text even though it stands in the right place.
    EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    EXPECT_GE(label->geometry().left(), 0) << name;
  }
  // Tab order: AboutButton, SaveButton, FileButton, ExitButton, the fields
  // row by row, IconButton, Helpbutton, Erpm, CExit.
  const std::vector<QString> expected = {
      "AboutButton", "SaveButton", "FileButton", "ExitButton", "Epriin", "Epriout", "Epostin",
      "Epostout",    "Etabs",      "Einds",      "Erp",        "Erpa",   "Ers",     "Ere",
      "Erefs",       "Eerrout",    "IconButton", "Helpbutton", "Erpm",   "CExit"};
  QWidget* w = form->Button("AboutButton");
  // Follows Qt's focus chain from the first button. The chain also links widgets that Tab does not
  // stop at, such as the labels, so the inner loop steps on until it finds one with the TabFocus
  // policy; it steps at least once, or the walk would stay where it is.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(w->objectName(), expected[i]) << i;
    do {
      w = w->nextInFocusChain();
    } while (!(w->focusPolicy() & Qt::TabFocus));
  }
  // An edit that accepts drops inserts the dropped text. With that off, a path dropped on a field
  // cannot end up in the settings, and the drop is left to the window's own handling.
  for (QLineEdit* edit : form->findChildren<QLineEdit*>()) EXPECT_FALSE(edit->acceptDrops());
}

// Three places are in play: the program's directory, which stays without an INI, the shared
// defaults, which are read but not changed, and the user's file, which is where a save goes.
TEST_F(MainFormTest, InstalledProgramReadsTheDefaultsAndSavesTheUsersOwnFile) {
  // An install: the program in PREFIX/bin without an INI beside it, the
  // defaults in PREFIX/share/quillox.
  const fs::path bin = dir.path() / "usr" / "bin";
  const fs::path defaults = dir.path() / "usr" / "share" / "quillox" / "QUILLOX.INI";
  fs::create_directories(bin);
  fs::create_directories(defaults.parent_path());
  const std::string defaults_text =
      Sjis("; 既定の設定\r\n[Position]\r\nReturn1=40\r\nReturnRimA=5\r\nReturnRimM=20\r\n");
  WriteBytes(defaults, defaults_text);
  executable = bin / "quillox";
  Start();
  EXPECT_EQ(Field("Erp"), "40");
  EXPECT_EQ(form->IniPath(), dir.path() / "config" / "quillox" / "QUILLOX.INI");

  form->Field("Etabs")->setText("8");
  // The answer No to the question whether to keep the window's position; the double gives the
  // answers listed here instead of opening a box.
  boxes.answers = {false};
  form->SaveButtonClick();
  EXPECT_TRUE(BoxTexts(Kind::kWarning).empty());
  const std::string saved = ReadBytes(form->IniPath());
  // rfind with position 0 can match only at the start, so this is a prefix test. The first save
  // begins with the lines of the defaults, comment included, and does not write just the keys that
  // the window knows.
  EXPECT_EQ(saved.rfind(Sjis("; 既定の設定\r\n[Position]\r\nReturn1=40\r\n"), 0), 0u) << saved;
  EXPECT_EQ(ProfileFile::FromBytes(saved).Read("Count", "TabExpandSpace"), "8");
  // Compared byte for byte: a user's save must leave the shared defaults alone, since they belong
  // to the installation and not to that user.
  EXPECT_EQ(ReadBytes(defaults), defaults_text);
  EXPECT_FALSE(fs::exists(bin / "QUILLOX.INI"));

  // The next start reads the user's file, not the defaults alone.
  Start();
  EXPECT_EQ(Field("Etabs"), "8");

  // The help page is an installed data file too.
  WriteBytes(defaults.parent_path() / "quillox.html", "<html></html>");
  form->HelpbuttonClick();
  ASSERT_EQ(opened_urls.size(), 1u);
  EXPECT_EQ(opened_urls[0].toLocalFile(),
            FromNative((defaults.parent_path() / "quillox.html").native()));
  EXPECT_EQ(opened_urls[0].fragment(), QStringLiteral("HelpMain"));
}

// The file has no ReturnRimA or ReturnRimM, so both tolerances come from the older pair: 78 - 72 =
// 6. The save then writes the 6 under both new keys, while Return2 and the lines the window knows
// nothing about stay in the file.
TEST_F(MainFormTest, ToleranceFallbackFromReturn2AndSaveKeepsUnknownLines) {
  WriteIni(
      "; 手で書いた注釈\r\n[File]\r\nCurrentOpenDir=/メール\r\n[Position]\r\nReturn1=72\r\n"
      "Return2=78\r\n[Count]\r\nTabExpandSpace=8\r\n[Other]\r\nRunNormal=0\r\n"
      "[crvl]\r\nBrowser=firefox\r\n");
  Start();
  EXPECT_EQ(Field("Erpa"), "6");
  EXPECT_EQ(Field("Erpm"), "6");
  EXPECT_EQ(Field("Etabs"), "8");
  EXPECT_EQ(form->CurrentOpenDir(), QString::fromUtf8("/メール"));

  // Saving upper-cases the extension but adds no dot, and it leaves the field as typed. A job goes
  // further: it turns "txt" into ".TXT" in the field itself.
  form->Field("Epriin")->setText("txt");  // saved upper-cased, without a dot
  form->Field("Ers")->setText(QString::fromUtf8("、。」"));
  boxes.answers = {false};
  form->SaveButtonClick();
  ASSERT_EQ(BoxTexts(Kind::kQuestion), std::vector<QString>{Text(texts::kSavePositionQuestion)});
  EXPECT_EQ(Field("Epriin"), "txt");  // the field keeps its text

  // ProfileFile returns the bytes as stored, which is why Japanese values are compared with
  // Sjis(...) and not with QStrings.
  ProfileFile saved;
  ASSERT_TRUE(saved.Load(dir.path() / "QUILLOX.INI").ok());
  EXPECT_EQ(saved.Read("File", "PriFileInExt"), "TXT");
  EXPECT_EQ(saved.Read("Position", "ReturnRimA"), "6");
  EXPECT_EQ(saved.Read("Position", "ReturnRimM"), "6");
  EXPECT_EQ(saved.Read("Position", "Return2"), "78");
  EXPECT_EQ(saved.Read("Strings", "LineHeaderBoundary"), Sjis("、。」"));
  // The answer was No and the file held no position, so the place is saved as 0, 0.
  EXPECT_EQ(saved.Read("Other", "RunXpos"), "0");
  EXPECT_EQ(saved.Read("Other", "RunYpos"), "0");
  EXPECT_EQ(saved.Read("Other", "RunNormal"), "0");
  EXPECT_EQ(saved.Read("Other", "EndToExit"), "0");
  EXPECT_EQ(saved.Read("crvl", "Browser"), "firefox");
  const std::string bytes = ReadBytes(dir.path() / "QUILLOX.INI");
  EXPECT_EQ(bytes.rfind(Sjis("; 手で書いた注釈\r\n"), 0), 0u) << bytes;
  EXPECT_NE(bytes.find(Sjis("CurrentOpenDir=/メール\r\n")), std::string::npos);
}

// The saved place is applied at start and RunNormal=1 keeps the window from starting minimised.
// After the move the answer is Yes, so 33 and 44 replace 0 and 120 in the file.
TEST_F(MainFormTest, SaveKeepsTheWindowPlaceOnYesAndReadsItBack) {
  WriteIni("[Other]\r\nRunXpos=0\r\nRunYpos=120\r\nRunNormal=1\r\n");
  Start();
  EXPECT_EQ(form->pos(), QPoint(0, 120));
  EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Pennisk 設定"));
  form->move(33, 44);
  form->CExit()->setChecked(true);
  boxes.answers = {true};
  form->SaveButtonClick();
  ProfileFile saved;
  ASSERT_TRUE(saved.Load(dir.path() / "QUILLOX.INI").ok());
  EXPECT_EQ(saved.Read("Other", "RunXpos"), "33");
  EXPECT_EQ(saved.Read("Other", "RunYpos"), "44");
  EXPECT_EQ(saved.Read("Other", "EndToExit"), "1");
  EXPECT_EQ(saved.Read("Other", "RunNormal"), "1");
}

TEST_F(MainFormTest, UntouchedFieldsSaveTheirBytesUnchanged) {
  // 0x8790 (≒ of the NEC row) converts to U+2252, whose Shift_JIS form is
  // 0x81E0: a round trip through the window would change the byte.
  WriteBytes(dir.path() / "QUILLOX.INI",
             "[Strings]\r\nLineHeaderBoundary=\x87\x90\x81\x42\r\nRefer=\x81\x84\r\n");
  // No field is edited between start and save. The window must therefore keep the bytes it read
  // for each untouched field and write those, not the text converted back.
  Start();
  form->SaveButtonClick();
  ProfileFile saved;
  ASSERT_TRUE(saved.Load(dir.path() / "QUILLOX.INI").ok());
  // A conversion through the window would give 81 E0 81 42 here: the second character survives the
  // round trip, the first does not.
  EXPECT_EQ(saved.Read("Strings", "LineHeaderBoundary"), "\x87\x90\x81\x42");
  EXPECT_EQ(saved.Read("Strings", "Refer"), "\x81\x84");
}

// A failed save must leave the old settings whole, leave no extra file behind and say why.
// Removing write permission from the directory makes the save fail.
TEST_F(MainFormTest, SaveThatCannotWriteWarnsAndKeepsTheFile) {
  const std::string before = Sjis("[Position]\r\nReturn1=60\r\n");
  WriteBytes(dir.path() / "QUILLOX.INI", before);
  Start();
  form->Field("Erp")->setText("50");
  {
    // Root may write in spite of the mode bits, so the save runs as an ordinary user. The skip
    // comes before the chmod, which means that a skipped test leaves the directory as it was.
    testing::AsOrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
    ::chmod(dir.path().c_str(), 0555);
    form->SaveButtonClick();
    ::chmod(dir.path().c_str(), 0755);
  }
  const auto warnings = BoxTexts(Kind::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].startsWith(QString::fromUtf8(texts::kSaveFailed))) << warnings[0];
  EXPECT_EQ(ReadBytes(dir.path() / "QUILLOX.INI"), before);
  EXPECT_EQ(testing::NamesIn(dir.path()), std::set<std::string>{"QUILLOX.INI"});  // The reason in the window's language.
  EXPECT_TRUE(warnings[0].contains(QString::fromUtf8("書き込む権限がありません"))) << warnings[0];
}

// Here the file, not its directory, is read-only. The test keeps the user it was started as, and
// for root the bits alone would not stop a write, so the save has to look at the mode itself and
// refuse.
TEST_F(MainFormTest, AReadOnlySettingsFileIsNotReplacedBySave) {
  const std::string before = Sjis("[Position]\r\nReturn1=60\r\n");
  WriteBytes(dir.path() / "QUILLOX.INI", before);
  ::chmod((dir.path() / "QUILLOX.INI").c_str(), 0444);
  Start();
  form->Field("Erp")->setText("50");
  // A Yes stands ready, yet the question must not appear: asking about the position would be
  // pointless when nothing can be saved.
  boxes.answers = {true};
  form->SaveButtonClick();
  const auto warnings = BoxTexts(Kind::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains(QString::fromUtf8("読み取り専用"))) << warnings[0];
  EXPECT_TRUE(warnings[0].contains("QUILLOX.INI")) << warnings[0];
  EXPECT_TRUE(BoxTexts(Kind::kQuestion).empty());  // refused before the position question
  EXPECT_EQ(ReadBytes(dir.path() / "QUILLOX.INI"), before);
  // The mode is still 0444, so the file was not exchanged for a new one with other permissions
  // either.
  EXPECT_EQ(fs::status(dir.path() / "QUILLOX.INI").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(testing::NamesIn(dir.path()), std::set<std::string>{"QUILLOX.INI"});
}

// Mode 0200 allows writing but not reading, so a careless save would succeed and wipe out settings
// that nobody has seen. The window falls back to 71 instead of the file's 60 and warns once at
// start and once more when it refuses the save.
TEST_F(MainFormTest, UnreadableIniIsNeitherUsedSilentlyNorOverwritten) {
  const std::string before = "[Position]\r\nReturn1=60\r\n";
  const fs::path ini = dir.path() / "QUILLOX.INI";
  WriteBytes(ini, before);
  ::chmod(ini.c_str(), 0200);
  {
    testing::AsOrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
    Start();
    EXPECT_EQ(Field("Erp"), "71");
    ASSERT_EQ(BoxTexts(Kind::kWarning).size(), 1u);
    form->SaveButtonClick();
    EXPECT_EQ(BoxTexts(Kind::kWarning).size(), 2u);
    EXPECT_TRUE(BoxTexts(Kind::kQuestion).empty());
  }
  ::chmod(ini.c_str(), 0644);
  EXPECT_EQ(ReadBytes(ini), before);
}

// One set of field texts, applied over the settings of kCleanIni, and the complete report they
// must produce in its exact order.
struct ValidationCase {
  const char* what;
  std::vector<std::pair<const char*, const char*>> fields;  // UTF-8 texts
  std::vector<const char*> messages;                        // Shift_JIS
};

class ValidationTest : public MainFormTest, public ::testing::WithParamInterface<ValidationCase> {};

// The list is compared as a whole, so a missing, repeated or misplaced message fails. The draft
// itself is fine and EndToExit is on: that no a.TXT appears and no quit is requested shows that
// refused settings stop the job before it starts and before the end rule is looked at.
TEST_P(ValidationTest, ReportsEveryBrokenRuleOnceInOrder) {
  WriteIni(kCleanIni);
  Start();
  const fs::path draft = WriteDraft("a.mpp", "こんにちは。\r\n");
  for (const auto& [name, text] : GetParam().fields) {
    form->Field(name)->setText(QString::fromUtf8(text));
  }
  Drop(form.get(), {draft});
  QStringList expected;
  for (const char* m : GetParam().messages) expected << Text(m);
  EXPECT_EQ(ReportLines(), expected);
  EXPECT_TRUE(form->Eform()->isVisible());
  EXPECT_TRUE(form->Eform()->memo()->isReadOnly());
  EXPECT_EQ(sound.plays, 0);  // no sound configured
  EXPECT_FALSE(fs::exists(dir.path() / "a.TXT"));
  EXPECT_EQ(quits, 0);  // refused settings do not end the program
  EXPECT_TRUE(form->acceptDrops());
}

// An empty extension also counts as equal to another empty one, so six empty fields give eleven
// messages: six for being empty, then five for equal pairs. Bad numbers are told once, however
// many there are: the second case has both "abc" and an empty width. In the third, "mpp" clashes
// with ".MPP" because the comparison follows the tidying.
INSTANTIATE_TEST_SUITE_P(
    Messages, ValidationTest,
    ::testing::Values(
        ValidationCase{
            "all empty",
            {{"Epriin", ""},
             {"Epriout", ""},
             {"Epostin", ""},
             {"Epostout", ""},
             {"Eerrout", ""},
             {"Erefs", ""}},
            {texts::kPriInExtEmpty, texts::kPriOutExtEmpty, texts::kPostInExtEmpty,
             texts::kPostOutExtEmpty, texts::kErrorOutExtEmpty, texts::kReferEmpty,
             texts::kPriInSameAsPriOut, texts::kPostInSameAsPostOut, texts::kPriInSameAsPostIn,
             texts::kPostOutSameAsErrorOut, texts::kPriOutSameAsErrorOut}},
        ValidationCase{"pri pair empty and a bad number",
                       {{"Epriin", ""}, {"Epriout", ""}, {"Etabs", "abc"}, {"Erp", ""}},
                       {texts::kPriInExtEmpty, texts::kPriOutExtEmpty, texts::kPriInSameAsPriOut,
                        texts::kBadNumber}},
        ValidationCase{"same extensions after tidying",
                       {{"Epriin", "mpp"}, {"Epostout", "err"}},
                       {texts::kPriInSameAsPostIn, texts::kPostOutSameAsErrorOut}},
        ValidationCase{"tolerance missing", {{"Erpm", ""}}, {texts::kBadNumber}}),
    [](const auto& info) {
      // GoogleTest allows letters, digits and underscores in a parameter's name, so "all empty"
      // becomes "all_empty". The cast is needed because isalnum is undefined for a negative char.
      std::string name = info.param.what;
      for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The bad number in Etabs refuses the job, yet the extensions are already rewritten in the fields:
// the tidying comes before the verdict, as "txt" turning into ".TXT" shows.
TEST_F(MainFormTest, ExtensionFieldsAreTidiedWhateverTheOutcome) {
  WriteIni(kCleanIni);
  Start();
  form->Field("Epriin")->setText("txt");
  form->Field("Epostin")->setText(".mpp");
  form->Field("Eerrout")->setText(".error");
  form->Field("Etabs")->setText("x");
  const fs::path draft = WriteDraft("a.mpp", "こんにちは。\r\n");
  Drop(form.get(), {draft});
  EXPECT_EQ(Field("Epriin"), ".TXT");
  EXPECT_EQ(Field("Epostin"), ".MPP");
  EXPECT_EQ(Field("Eerrout"), ".ERROR");
  EXPECT_EQ(ReportLines(), QStringList{Text(texts::kBadNumber)});
}

// Two files are refused as a whole; the first is not run in place of both. The refusal also leaves
// the program open although EndToExit is set, and the window goes on accepting drops, which the
// second half uses.
TEST_F(MainFormTest, DropOfOneFileRunsAndOfTwoIsRefused) {
  WriteIni(kCleanIni);
  Start();
  const fs::path a = WriteDraft("a.mpp", "こんにちは。\r\n");
  const fs::path b = WriteDraft("b.mpp", "さようなら。\r\n");

  Drop(form.get(), {a, b});
  EXPECT_EQ(BoxTexts(Kind::kInformation), std::vector<QString>{Text(texts::kOneFileOnly)});
  EXPECT_FALSE(fs::exists(dir.path() / "a.TXT"));
  EXPECT_FALSE(fs::exists(dir.path() / "b.TXT"));
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(form->acceptDrops());

  // Dropped on a text field: the job runs, the field's text stays.
  Drop(form->Field("Ers"), {b});
  EXPECT_TRUE(last_drop_accepted);
  EXPECT_EQ(ReadBytes(dir.path() / "b.TXT"), Sjis("さようなら。\r\n"));
  EXPECT_EQ(Field("Ers"), "");
  EXPECT_EQ(quits, 1);  // EndToExit and nothing reported
  EXPECT_TRUE(form->acceptDrops());
}

// Two things that look like files but are not: a URL that is not local, and plain text that reads
// like a path. The second goes to a field, where an edit would by itself be glad to take text.
TEST_F(MainFormTest, NonFileDropsAreRefused) {
  Start();
  QMimeData mime;
  mime.setUrls({QUrl("https://example.org/a.mpp")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  QMimeData text;
  text.setText("/tmp/a.mpp");
  QDragEnterEvent text_enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->Field("Ere"), &text_enter);
  EXPECT_FALSE(text_enter.isAccepted());
}

// The extension is matched without regard to case, so ".mpp" counts as ".MPP". The output takes
// its extension from the settings, while directory and stem keep their spelling, as a
// case-sensitive file system requires.
TEST_F(MainFormTest, DropWithLowerCaseExtensionRunsPostAndPathKeepsItsCase) {
  WriteIni(kCleanIni);
  Start();
  const fs::path draft = WriteDraft("Mixed/Draft.mpp", "こんにちは。\r\n");
  Drop(form.get(), {draft});
  EXPECT_TRUE(fs::exists(dir.path() / "Mixed" / "Draft.TXT"));
  EXPECT_TRUE(boxes.boxes.empty());
}

// LineEnd has no control: the window takes it from the INI for every job
// and a save leaves its line alone.
TEST_F(MainFormTest, LineEndFromTheIniReachesEveryJobAndSurvivesASave) {
  // The key goes into a [File] section added at the end. Two jobs in one window, one with each
  // kind of line end, show that the choice follows each draft and is not settled by the first.
  WriteIni(std::string(kCleanIni) + "[File]\r\nLineEnd=Input\r\n");
  Start();
  const fs::path lf = WriteDraft("lf.mpp", "一行目\n二行目\n");
  const fs::path crlf = WriteDraft("crlf.mpp", "一行目\r\n二行目\r\n");
  Drop(form.get(), {lf});
  Drop(form.get(), {crlf});
  // This is the telling case: under the window's default of CRLF the output would end its lines
  // with CRLF, although the draft has bare LF.
  EXPECT_EQ(ReadBytes(dir.path() / "lf.TXT"), Sjis("一行目\n二行目\n"));
  EXPECT_EQ(ReadBytes(dir.path() / "crlf.TXT"), Sjis("一行目\r\n二行目\r\n"));
  boxes.answers = {false};
  form->SaveButtonClick();
  ProfileFile saved;
  ASSERT_TRUE(saved.Load(dir.path() / "QUILLOX.INI").ok());
  EXPECT_EQ(saved.Read("File", "LineEnd"), "Input");
}

// The layout options have no control either: the window takes them from
// section Other for every job, and a save leaves their lines alone.
TEST_F(MainFormTest, LayoutOptionsFromTheIniReachEveryJobAndSurviveASave) {
  // EndToExit is off because the first job reports something and two more steps follow in the same
  // window.
  WriteIni(
      "[Position]\r\nReturn1=71\r\nReturnRimA=5\r\nReturnRimM=20\r\n"
      "[Other]\r\nEndToExit=0\r\nMailSafety=2\r\nReflow=1\r\n");
  Start();
  const fs::path draft = WriteDraft("safe.mpp", "①と㈱\r\n");
  Drop(form.get(), {draft});
  EXPECT_EQ(ReadBytes(dir.path() / "safe.TXT"), Sjis("(1)と(株)\r\n"));
  // A replacement is reported like any other message, with the draft's name and the line, and goes
  // into the .ERR file, so the user can learn that the text was altered.
  EXPECT_EQ(ReadBytes(dir.path() / "safe.ERR"),
            Sjis("safe.mpp     1 : ISO-2022-JP で送れない文字を置き換えました: ① ㈱\r\n"));
  // Without the quote mark the first line has 13 words of 4 letters and 12 spaces, 64 columns.
  // Joined with the second it has 14 * 4 + 13 = 69, which fits into the 71 of Return1, so the
  // result is one line.
  const fs::path mail = WriteDraft(
      "mail.txt",
      "> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\r\n> nnnn\r\n");
  Drop(form.get(), {mail});
  EXPECT_EQ(ReadBytes(dir.path() / "mail.OUT"),
            "@~2\r\naaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn\r\n");
  boxes.answers = {false};
  form->SaveButtonClick();
  ProfileFile saved;
  ASSERT_TRUE(saved.Load(dir.path() / "QUILLOX.INI").ok());
  EXPECT_EQ(saved.Read("Other", "MailSafety"), "2");
  EXPECT_EQ(saved.Read("Other", "Reflow"), "1");
}

// A file that is neither kind of input gives a box and no output, but unlike refused settings it
// counts as a finished job: with EndToExit set the program asks to end.
TEST_F(MainFormTest, OtherExtensionGivesTheMessageAndTheEndRuleApplies) {
  WriteIni(kCleanIni);
  Start();
  const fs::path other = WriteDraft("notes.doc", "x\r\n");
  Drop(form.get(), {other});
  EXPECT_EQ(BoxTexts(Kind::kInformation), std::vector<QString>{Text(texts::kNotAJobExtension)});
  EXPECT_EQ(quits, 1);
}

TEST_F(MainFormTest, FileButtonRunsTheChosenFileWithTheFilter) {
  // The directory is the temporary one, so the value is known and can be compared with what the
  // dialog is given as its starting place.
  WriteIni(std::string(kCleanIni) + "[File]\r\nCurrentOpenDir=" + dir.path().string() + "\r\n");
  Start();
  // The window starts minimised, so it is restored first; otherwise the later check that the
  // button minimises it would pass without the button doing anything.
  form->setWindowState(Qt::WindowNoState);
  const fs::path mail = WriteDraft("受信.txt", "> 引用です\r\n本文です\r\n");
  // The path the dialog will return. The ".txt" file matches the first input extension, which
  // sends it to the job that writes ".OUT".
  dialog.next = FromNative(mail.native());
  form->FileButtonClick();
  ASSERT_EQ(dialog.calls.size(), 1u);
  EXPECT_EQ(dialog.calls[0].first, FromNative(dir.path().native()));
  EXPECT_EQ(dialog.calls[0].second, QString::fromUtf8("送受信ファイル (*.TXT *.MPP)"));
  EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(fs::exists(dir.path() / "受信.OUT"));
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(form->Button("FileButton")->isEnabled());
}

// An unset `next` is the dialog's answer when the user cancels. EndToExit is on, so the absence of
// a quit shows that a cancelled choice is not treated as a finished job.
TEST_F(MainFormTest, FileButtonCancelledDoesNotEndTheProgram) {
  WriteIni(kCleanIni);
  Start();
  dialog.next.reset();
  form->FileButtonClick();
  EXPECT_EQ(dialog.calls.size(), 1u);
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
}

// The settings are checked before the dialog opens, so the user is not made to choose a file that
// could not be run anyway.
TEST_F(MainFormTest, FileButtonWithRefusedSettingsShowsNoDialog) {
  Start();
  form->Field("Erefs")->setText("");
  form->FileButtonClick();
  EXPECT_TRUE(dialog.calls.empty());
  EXPECT_EQ(ReportLines(), QStringList{Text(texts::kReferEmpty)});
}

// The quiet path from a mail program's point of view: the output is written, no .ERR file is made,
// no window is shown, and the caller learns from endAfterRun() that it may leave. The searches for
// child widgets work because no earlier step asked for a field.
TEST_F(MainFormTest, CommandLineJobWithoutMessagesEndsWithoutAWindow) {
  WriteIni(kCleanIni);
  const fs::path draft = WriteDraft("mail/a.mpp", "こんにちは。\r\n");
  Start({draft.native()});
  EXPECT_TRUE(form->endAfterRun());
  EXPECT_TRUE(fs::exists(dir.path() / "mail" / "a.TXT"));
  EXPECT_FALSE(fs::exists(dir.path() / "mail" / "a.ERR"));
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Eform()->isVisible());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(form->acceptDrops());  // the program is ending: no drop hook
  // Nothing that sets up the fonts was made: no edit field, no report text.
  EXPECT_TRUE(form->findChildren<QLineEdit*>().isEmpty());
  EXPECT_TRUE(form->Eform()->findChildren<QPlainTextEdit*>().isEmpty());
}

// A word of 90 columns exceeds 71 + 5 and cannot be broken, so the job leaves a message. That
// outweighs EndToExit=1: the report opens, the main window stays minimised, and drops are accepted
// for the next try.
TEST_F(MainFormTest, CommandLineJobWithMessagesStaysOpen) {
  WriteIni(kCleanIni);
  const fs::path draft = WriteDraft("a.mpp", kOverlongLine + "\r\n");
  Start({draft.native()});
  EXPECT_FALSE(form->endAfterRun());
  EXPECT_TRUE(form->Eform()->isVisible());
  const QStringList lines = ReportLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("a.mpp")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8("行長が許容範囲を超えました")));
  EXPECT_TRUE(fs::exists(dir.path() / "a.ERR"));
  EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(form->acceptDrops());
}

// The same clean job as in the quiet case, but without the EndToExit key: the absence of messages
// is not enough to end the program.
TEST_F(MainFormTest, CommandLineJobWithoutEndToExitStaysOpen) {
  WriteIni("[Position]\r\nReturnRimA=5\r\nReturnRimM=20\r\n");
  const fs::path draft = WriteDraft("a.MPP", "こんにちは。\r\n");
  Start({draft.native()});
  EXPECT_FALSE(form->endAfterRun());
  EXPECT_TRUE(fs::exists(dir.path() / "a.TXT"));
}

// Until the controls exist, the window keeps the texts itself, and the job both reads and changes
// them there. This test checks that controls made afterwards start from that state and not from
// the file or from the state during the run.
TEST_F(MainFormTest, ControlsMadeAfterACommandLineJobShowWhatTheJobLeft) {
  // The job tidies "txt"; ≒ of the NEC row (0x8790) must stay its own bytes.
  WriteBytes(dir.path() / "QUILLOX.INI",
             "[File]\r\nPriFileInExt=txt\r\n[Position]\r\nReturnRimA=5\r\nReturnRimM=20\r\n"
             "[Strings]\r\nLineHeaderBoundary=\x87\x90\x81\x42\r\n");
  const fs::path draft = WriteDraft("a.MPP", "こんにちは。\r\n");
  Start({draft.native()});
  ASSERT_FALSE(form->endAfterRun());
  EXPECT_TRUE(fs::exists(dir.path() / "a.TXT"));
  EXPECT_TRUE(form->findChildren<QLineEdit*>().isEmpty());  // not needed so far

  // Showing the window makes the controls. The thirteen edits match the thirteen fields checked in
  // the test of the defaults.
  form->show();
  const QList<QLineEdit*> edits = form->findChildren<QLineEdit*>();
  ASSERT_EQ(edits.size(), 13);
  EXPECT_EQ(Field("Epriin"), ".TXT");
  EXPECT_EQ(Field("Erpa"), "5");
  EXPECT_EQ(Field("Ers"), FromSjis("\x87\x90\x81\x42"));
  EXPECT_FALSE(form->CExit()->isChecked());
  EXPECT_EQ(form->CBEncoding()->currentIndex(), 0);
  // While a job runs the fields are read-only and some buttons are off. Controls made after it
  // must not inherit that, and the cursor at 0 shows the beginning of a long text.
  for (QLineEdit* edit : edits) {
    EXPECT_FALSE(edit->isReadOnly()) << edit->objectName().toStdString();
    EXPECT_EQ(edit->cursorPosition(), 0) << edit->objectName().toStdString();
  }
  for (const char* name : {"FileButton", "SaveButton", "AboutButton"}) {
    EXPECT_TRUE(form->Button(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(form->CBEncoding()->isEnabled());
  EXPECT_EQ(form->focusWidget(), form->Button("AboutButton"));  // first in the tab order
  // The Shift_JIS check is on in the fields made now.
  QString typed = QString::fromUtf8("😀");
  // validate() takes the text and the cursor position by reference, so both have to be variables.
  // Calling the validator directly checks it without a key event.
  int at = 0;
  EXPECT_EQ(form->Field("Erefs")->validator()->validate(typed, at), QValidator::Invalid);

  boxes.answers = {false};
  form->SaveButtonClick();
  ProfileFile saved;
  ASSERT_TRUE(saved.Load(dir.path() / "QUILLOX.INI").ok());
  // The bytes survive the longer way too: read from the file, held without a control, shown in a
  // field made later and saved.
  EXPECT_EQ(saved.Read("Strings", "LineHeaderBoundary"), "\x87\x90\x81\x42");
  // Saved with its dot, because the job had already tidied the stored text; a plain save of "txt"
  // would have written "TXT".
  EXPECT_EQ(saved.Read("File", "PriFileInExt"), ".TXT");
}

// The same path twice still counts as two arguments. Compared with a drop of two files the box is
// of the plain kind, and the program ends, since there is no open window to return to.
TEST_F(MainFormTest, CommandLineWithTwoFilesSaysOneOnlyAndEnds) {
  WriteIni(kCleanIni);
  const fs::path a = WriteDraft("a.mpp", "こんにちは。\r\n");
  Start({a.native(), a.native()});
  EXPECT_EQ(BoxTexts(Kind::kPlain), std::vector<QString>{Text(texts::kOneFileOnly)});
  EXPECT_TRUE(form->endAfterRun());
  EXPECT_FALSE(fs::exists(dir.path() / "a.TXT"));
}

// The name has to be in the text because a user who started the job from another program may not
// see which file was meant.
TEST_F(MainFormTest, CommandLineMissingFileWarnsWithItsName) {
  WriteIni(kCleanIni);
  Start({(dir.path() / "nothing.mpp").native()});
  const auto warnings = BoxTexts(Kind::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains("nothing.mpp")) << warnings[0].toStdString();
}

// Names code page 932 cannot hold, or holds only as another character, in
// Shift_JIS jobs from every entry: the file is opened by the bytes given,
// the outputs are named from them, and the report shows a stand-in.
TEST_F(MainFormTest, NamesOutsideCodePage932FormatFromEveryEntry) {
  WriteIni(kCleanIni);
  // `draft` and `output` are names on disk in UTF-8; `shown` is how the report, which is limited
  // to code page 932, spells the file name.
  struct Name {
    std::string draft, output, shown;
  };
  // The wave dash U+301C has no place of its own in code page 932 and appears as U+FF5E, while é
  // becomes a question mark. The report leaves out the directory, so "Café/d.mpp" is shown as
  // plain "d.mpp".
  const Name names[] = {
      {"見積〜改訂.mpp", "見積〜改訂.TXT", "見積～改訂.mpp"},
      {"Café/d.mpp", "Café/d.TXT", "d.mpp"},
      {"文档/Café.mpp", "文档/Café.TXT", "Caf?.mpp"},
      {"한글/見積〜改訂.mpp", "한글/見積〜改訂.TXT", "見積～改訂.mpp"},
  };
  const fs::path start_dir = fs::current_path();
  // The relative argument is resolved against the working directory. That belongs to the whole
  // process, so it is put back at the end for the tests that follow.
  fs::current_path(dir.path());
  enum Entry { kDrop, kDialog, kAbsoluteArgument, kRelativeArgument };
  // The four entries lead to the same job, so the expected output and report are the same for
  // each; only the way the path reaches the window differs.
  for (const Entry entry : {kDrop, kDialog, kAbsoluteArgument, kRelativeArgument}) {
    for (const Name& n : names) {
      SCOPED_TRACE(n.draft + " entry " + std::to_string(entry));
      // The second line is too long to fit, which forces a report that shows the name, and it is
      // also copied unchanged, so the output equals the draft.
      const fs::path draft = WriteDraft(n.draft, "本文です。\r\n" + kOverlongLine + "\r\n");
      boxes.boxes.clear();
      switch (entry) {
        case kDrop:
          Start();
          Drop(form.get(), {draft});
          break;
        case kDialog:
          Start();
          dialog.next = FromNative(draft.native());
          form->FileButtonClick();
          break;
        case kAbsoluteArgument:
          Start({draft.native()});
          break;
        case kRelativeArgument:
          Start({n.draft});
          break;
      }
      EXPECT_TRUE(boxes.boxes.empty())
          << (boxes.boxes.empty() ? "" : boxes.boxes[0].text.toStdString());
      EXPECT_EQ(ReadBytes(dir.path() / n.output), Sjis("本文です。\r\n" + kOverlongLine + "\r\n"));
      EXPECT_EQ(ReportLines(), QStringList{QString::fromUtf8(
                                   n.shown + "     2 : 行長が許容範囲を超えました output = 2")});
      // Removed so that the next entry cannot pass on the output left by this one.
      fs::remove(dir.path() / n.output);
    }
  }
  fs::current_path(start_dir);
}

TEST_F(MainFormTest, JobOnALongJapanesePath) {
  WriteIni(kCleanIni);
  const std::string deep =
      "メールの下書き/二〇二六年/取引先とのやりとり/とても長い名前のディレクトリ/"
      "株式会社サンプル営業部/";
  const fs::path draft = WriteDraft(deep + "見積書についてのお返事の下書き.mpp",
                                    "お問い合わせありがとうございます。\r\n");
  // Guards the test itself: should the names above be shortened, it fails here instead of quietly
  // no longer testing a long path.
  ASSERT_GT(draft.native().size(), 200u);
  Start({draft.native()});
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(form->endAfterRun());
  EXPECT_EQ(ReadBytes(dir.path() / (deep + "見積書についてのお返事の下書き.TXT")),
            Sjis("お問い合わせありがとうございます。\r\n"));
}

// The expected path shows that a relative wave file is looked for beside the program, not in the
// working directory.
TEST_F(MainFormTest, ReportShownOncePerJobWithOneSound) {
  WriteIni(std::string(kCleanIni) + "[File]\r\nwavefile=chime.wav\r\n");
  Start();
  ASSERT_EQ(sound.opened, std::vector<QString>{FromNative((dir.path() / "chime.wav").native())});
  const fs::path three = WriteDraft(
      "three.mpp", kOverlongLine + "\r\n" + kOverlongLine + "\r\nok\r\n" + kOverlongLine + "\r\n");
  int shows = 0;
  // Counts Show events instead of looking at the final state, because a window hidden and shown
  // again would look the same at the end. Returning false passes the events on, so the report
  // behaves as usual.
  struct ShowCounter : QObject {
    int* shows;
    explicit ShowCounter(int* s) : shows(s) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) ++*shows;
      return false;
    }
  } counter(&shows);
  form->Eform()->installEventFilter(&counter);

  Drop(form.get(), {three});
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(sound.plays, 1);
  const QStringList lines = ReportLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("three.mpp     1 : "));
  EXPECT_TRUE(lines[1].startsWith("three.mpp     2 : "));
  EXPECT_TRUE(lines[2].startsWith("three.mpp     4 : "));
  EXPECT_TRUE(form->Eform()->memo()->isReadOnly());
  EXPECT_EQ(quits, 0);  // messages keep the program open

  // A clean job after it: the report goes away and stays away, silent.
  const fs::path clean = WriteDraft("clean.mpp", "こんにちは。\r\n");
  // The second job has to clear and hide the old report first; left standing, it would look like
  // the result of this job and would keep the program from ending.
  Drop(form.get(), {clean});
  EXPECT_FALSE(form->Eform()->isVisible());
  EXPECT_TRUE(ReportLines().isEmpty());
  EXPECT_EQ(sound.plays, 1);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(form->Eform()->memo()->isReadOnly());  // stays read-only
}

// The failure is found when the file is opened. The window then forgets the file, so the job that
// follows still shows its report and does not try to play anything.
TEST_F(MainFormTest, MissingSoundFileWarnsAtStartAndJobsAreSilent) {
  WriteIni(std::string(kCleanIni) + "[File]\r\nwavefile=/nowhere/chime.wav\r\n");
  sound.open_result = NotificationSound::Result::kCannotRead;
  Start();
  EXPECT_EQ(BoxTexts(Kind::kWarning),
            std::vector<QString>{QString::fromUtf8(texts::kWaveFileWrong)});
  EXPECT_TRUE(form->WaveFile().isEmpty());
  Drop(form.get(), {WriteDraft("a.mpp", kOverlongLine + "\r\n")});
  EXPECT_TRUE(form->Eform()->isVisible());
  EXPECT_EQ(sound.plays, 0);
}

TEST_F(MainFormTest, SoundProblemsAreToldOutsideRunsAndTheJobsGoOnSilently) {
  using Result = NotificationSound::Result;
  // `opened` is the double's answer when the file is opened and `prepared` its answer when the
  // sound is made ready to play; a fault can come from either, and the user must hear of it just
  // once.
  struct Case {
    const char* name;
    Result opened, prepared;
    bool command_line;
    const char* text;  // the one warning
  };
  const Case cases[] = {
      {"missing or unreadable", Result::kCannotRead, Result::kOk, false, texts::kWaveFileWrong},
      {"too long", Result::kTooLong, Result::kOk, false, texts::kSoundTooLong},
      {"bad format, found by the decoder", Result::kOk, Result::kCannotRead, false,
       texts::kWaveFileWrong},
      {"no audio server, at start", Result::kOk, Result::kNoDevice, false, texts::kNoSoundDevice},
      {"no audio server, in a command-line job", Result::kOk, Result::kNoDevice, true,
       texts::kNoSoundDevice},
  };
  WriteIni(std::string(kCleanIni) + "[File]\r\nwavefile=chime.wav\r\n");
  const fs::path reported = WriteDraft("a.mpp", kOverlongLine + "\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.boxes.clear();
    // Assigned into the same object, not replaced by another, because the window of the previous
    // round still holds a reference to it until Start() makes the next one.
    sound = testing::CountingSound();
    sound.open_result = c.opened;
    sound.prepare_result = c.prepared;
    Start(c.command_line ? std::vector<std::string>{reported.native()} : std::vector<std::string>{});
    QCoreApplication::processEvents();  // the window's first idle moment
    if (!c.command_line) Drop(form.get(), {reported});
    // The comparison covers the whole list, so a second warning for the same fault fails as well.
    // In the command-line case the fault turns up during the job and is told once it is over.
    EXPECT_EQ(BoxTexts(Kind::kWarning), std::vector<QString>{QString::fromUtf8(c.text)});
    EXPECT_TRUE(form->WaveFile().isEmpty());
    EXPECT_TRUE(form->Eform()->isVisible());
    // A second job with a message must neither repeat the warning nor try the sound again, since
    // the window no longer has a wave file.
    Drop(form.get(), {reported});  // silent, and nothing said again
    EXPECT_EQ(BoxTexts(Kind::kWarning).size(), 1u);
    EXPECT_EQ(sound.plays, 0);
  }
}

// What counts for the end rule is whether the report is still open when the job ends. The user who
// closes it has seen the messages, so the program ends although there were plenty.
TEST_F(MainFormTest, ReportClosedDuringTheRunCountsAsNoMessages) {
  WriteIni(kCleanIni);
  Start();
  std::string draft;
  // 200000 lines of 92 bytes make about 18 MB, enough for the run to process events, which is when
  // the report can be closed.
  for (int i = 0; i < 200000; ++i) draft += kOverlongLine + "\r\n";
  const fs::path big = WriteDraft("big.mpp", draft);
  // With an interval of 0 the timer fires whenever events are processed, also from inside the
  // running job. It stops after its one click, and a timer still active afterwards means that the
  // report was not seen open in time.
  QTimer closer;
  closer.setInterval(0);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (form->Eform()->isVisible()) {
      form->Eform()->CloseButton()->click();
      closer.stop();
    }
  });
  closer.start();
  Drop(form.get(), {big});
  if (closer.isActive()) GTEST_SKIP() << "the run ended before events were processed";
  EXPECT_FALSE(form->Eform()->isVisible());
  EXPECT_EQ(quits, 1);
}

TEST_F(MainFormTest, WriteErrorInARunShowsAnErrorBoxAndTheProgramGoesOn) {
  WriteIni(kCleanIni);
  Start();
  std::string lines;
  // Six two-byte characters and CRLF are 14 bytes a line in Shift_JIS, so 400 lines need 5600
  // bytes. That is more than the limit of 4096 below, and the output fails after the job has
  // started.
  for (int i = 0; i < 400; ++i) lines += "こんにちは。\r\n";
  const fs::path draft = WriteDraft("full.mpp", lines);
  {
    // In force for the one job alone. The draft was written before it, and the scope ends before
    // the next one, which has to succeed.
    FileSizeLimit limit(4096);
    if (!limit.ok()) GTEST_SKIP() << "cannot limit the file size";
    Drop(form.get(), {draft});
  }
  const auto errors = BoxTexts(Kind::kError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("full.")) << errors[0];
  EXPECT_TRUE(errors[0].contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << errors[0];
  EXPECT_FALSE(form->SplashF()->isVisible());
  // A job broken off by an error must not end the program, or the user would lose the window along
  // with the chance to try again. The job below shows that the window, the buttons and the end
  // rule work as before.
  EXPECT_EQ(quits, 0);  // no end-of-job rule after an error
  EXPECT_TRUE(form->acceptDrops());
  EXPECT_TRUE(form->Button("FileButton")->isEnabled());

  const fs::path next = WriteDraft("next.mpp", "次です。\r\n");
  Drop(form.get(), {next});
  EXPECT_TRUE(fs::exists(dir.path() / "next.TXT"));
  EXPECT_EQ(quits, 1);
}

// The panel and the locks exist only while the job runs, and the job runs inside the drop event.
// They are observed from a timer that fires when the job processes events.
TEST_F(MainFormTest, BusyPanelShowsProgressAndNoSecondJobStarts) {
  WriteIni("[Position]\r\nReturnRimA=5\r\nReturnRimM=20\r\n");
  Start();
  std::string draft;
  const std::string paragraph =
      "お問い合わせありがとうございます。ご質問の件について、以下のとおりお答えします。\r\n";
  // Large enough for several event-loop passes during the run: the first
  // pass comes after the first small read, which shows no progress yet.
  while (draft.size() < 60'000'000) draft += paragraph;
  const fs::path big = WriteDraft("big.mpp", draft);
  draft.clear();
  const fs::path other = WriteDraft("other.mpp", "別の下書き\r\n");
  bool saw_panel = false;
  int progress = -1;
  int passes = 0;
  bool file_button_enabled = true;
  bool drops_accepted = true;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // The timer also fires before and after the run, when the states it records would say nothing
    // about it and the calls below would start a job of their own.
    if (!form->JobRunning()) return;
    ++passes;
    saw_panel = saw_panel || form->SplashF()->isVisible();
    // The largest value is kept, since the panel may already have been reset by the time of a
    // later pass.
    progress = std::max(progress, form->SplashF()->Progress()->value());
    file_button_enabled = form->Button("FileButton")->isEnabled();
    drops_accepted = form->acceptDrops();
    // Called directly, not by a click, because the button is disabled: the handler has to refuse
    // by itself as well. An open dialog or an other.TXT would betray a second job.
    form->FileButtonClick();  // must not start a second job
    Drop(form.get(), {other});
  });
  probe.start();
  Drop(form.get(), {big});
  probe.stop();
  // One pass is not enough, since at the first one the progress is still zero. A machine too fast
  // for two passes skips the test instead of failing it.
  if (passes < 2) GTEST_SKIP() << "the run ended before events were processed twice";
  EXPECT_TRUE(saw_panel);
  EXPECT_GT(progress, 0);
  EXPECT_FALSE(file_button_enabled);
  EXPECT_FALSE(drops_accepted);
  EXPECT_TRUE(dialog.calls.empty());
  EXPECT_FALSE(fs::exists(dir.path() / "other.TXT"));
  EXPECT_TRUE(fs::exists(dir.path() / "big.TXT"));
  EXPECT_FALSE(form->SplashF()->isVisible());
  EXPECT_TRUE(form->acceptDrops());
}

// Two ways for a bad character to get in: by typing, where the validator keeps it out and names
// it, and by setText, which a validator does not check.
TEST_F(MainFormTest, CharacterOutsideCp932IsRefusedWithAMessage) {
  Start();
  QLineEdit* ers = form->Field("Ers");
  ers->setFocus();
  ers->setText(QString::fromUtf8("、。"));
  ers->setCursorPosition(2);
  // Key code 0 with a text is how a character without a key of its own arrives. The one used here
  // lies outside the Basic Multilingual Plane, so it takes two UTF-16 units and must be refused as
  // a whole.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("𠮷"));
  QApplication::sendEvent(ers, &press);
  QCoreApplication::processEvents();
  EXPECT_EQ(ers->text(), QString::fromUtf8("、。"));
  const auto warnings = BoxTexts(Kind::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains(QString::fromUtf8("𠮷")));
  EXPECT_TRUE(warnings[0].contains(QString::fromUtf8("行頭禁則文字")));

  // Text set around the validator is refused when it is used.
  ers->setText(QString::fromUtf8("😀"));
  QCoreApplication::processEvents();
  // Counted afresh here, since earlier steps have already shown warnings; the save and the drop
  // must then add one each. The question list stays empty, so the save stopped before asking about
  // the position.
  const size_t before_save = BoxTexts(Kind::kWarning).size();
  form->SaveButtonClick();
  EXPECT_FALSE(fs::exists(dir.path() / "QUILLOX.INI"));
  EXPECT_EQ(BoxTexts(Kind::kWarning).size(), before_save + 1);
  EXPECT_TRUE(BoxTexts(Kind::kQuestion).empty());
  const fs::path draft = WriteDraft("a.mpp", "x\r\n");
  Drop(form.get(), {draft});
  EXPECT_FALSE(fs::exists(dir.path() / "a.TXT"));
  EXPECT_EQ(BoxTexts(Kind::kWarning).size(), before_save + 2);
  EXPECT_TRUE(BoxTexts(Kind::kWarning).back().contains(QString::fromUtf8("😀")));
}

// Enter is tried from an edit and from the check box, because the key goes to whichever control
// has the focus and the window must react in both cases. The caption changes with the state: the
// longer one is for the open window.
TEST_F(MainFormTest, EnterMinimisesAndTheCaptionFollowsTheState) {
  WriteIni("[Other]\r\nRunNormal=1\r\n");
  Start();
  form->show();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Pennisk 設定"));
  QLineEdit* erp = form->Field("Erp");
  erp->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(erp, &enter);
  EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Pennisk"));
  form->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Pennisk 設定"));
  form->CExit()->setFocus();
  QApplication::sendEvent(form->CExit(), &enter);
  EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
  form->hide();
}

// The button and the close box lead to the same request to end. With no job running it is carried
// out at once, so the count rises by one for each.
TEST_F(MainFormTest, ExitAndCloseEndTheProgram) {
  Start();
  form->Button("ExitButton")->click();
  EXPECT_EQ(quits, 1);
  form->show();
  form->close();
  EXPECT_EQ(quits, 2);
}

// A missing page gives a warning and opens nothing, as a browser would only show its own error.
// Once the file exists, the same click finds it; the check is made at the click and not at start.
TEST_F(MainFormTest, HelpOpensThePageBesideTheProgramAtItsAnchor) {
  Start();
  form->HelpbuttonClick();
  EXPECT_TRUE(opened_urls.empty());
  ASSERT_EQ(BoxTexts(Kind::kWarning).size(), 1u);
  WriteBytes(dir.path() / "quillox.html", "<html></html>");
  form->HelpbuttonClick();
  ASSERT_EQ(opened_urls.size(), 1u);
  EXPECT_EQ(opened_urls[0].toLocalFile(), FromNative((dir.path() / "quillox.html").native()));
  EXPECT_EQ(opened_urls[0].fragment(), "HelpMain");
}

TEST_F(MainFormTest, AboutBoxShowsNameVersionIconAndCloses) {
  Start();
  form->CreateAboutForm();
  TAboutForm* about = form->AboutForm();
  EXPECT_EQ(about->Label1()->text(), QString::fromUtf8("Quillox 95 ver 2.06"));
  EXPECT_TRUE(about->Label2()->text().contains("Quillox project"));
  EXPECT_TRUE(about->Label2()->text().contains("example.org"));
  EXPECT_FALSE(about->Image1()->pixmap().isNull());
  EXPECT_EQ(about->size(), QSize(416, 168));
  EXPECT_TRUE(about->OKbutton()->isDefault());
  bool was_visible = false;
  // AboutButtonClick blocks in the box's own event loop, so the click on OK has to be queued
  // beforehand. The timer fires inside that loop, where the box can be seen to be open.
  QTimer::singleShot(0, [&] {
    was_visible = about->isVisible();
    about->OKbutton()->click();
  });
  form->AboutButtonClick();  // returns once the box is closed
  EXPECT_TRUE(was_visible);
  EXPECT_FALSE(about->isVisible());
  // The second round closes the box with Enter, sent to the dialog itself: QDialog passes it to
  // the default button, so the result must be Accepted.
  QTimer::singleShot(0, [&] {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(about, &enter);
  });
  EXPECT_EQ(about->exec(), QDialog::Accepted);
}

TEST_F(MainFormTest, CannotOpenBoxesGiveTheNameAndTheSystemsReason) {
  WriteIni(kCleanIni);
  Start();
  fs::create_directory(dir.path() / "folder.mpp");
  // Opening a FIFO for reading waits until someone opens it for writing. A job that merely opened
  // it would hang this test, so the file type has to be checked first.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.mpp").c_str(), 0600), 0);
  WriteDraft("out.mpp", "hello\r\n");
  fs::create_directory(dir.path() / "out.TXT");  // the output's name is taken by a directory
  struct Case {
    const char* name;
    const char* message;
    const char* shown;  // the file the box names
    std::string reason;
  };
  // The last case fails on the output, not on the draft, so the box must name out.TXT: a message
  // about out.mpp would send the user to the wrong file.
  const Case cases[] = {
      {"missing.mpp", texts::kCannotOpenForRead, "missing.mpp", std::strerror(ENOENT)},
      {"folder.mpp", texts::kCannotOpenForRead, "folder.mpp", std::strerror(EISDIR)},
      {"pipe.mpp", texts::kCannotOpenForRead, "pipe.mpp", "FIFO"},
      {"out.mpp", texts::kCannotOpenForWrite, "out.TXT", std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.boxes.clear();
    Drop(form.get(), {dir.path() / c.name});
    const auto warnings = BoxTexts(Kind::kWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].startsWith(Text(c.message))) << warnings[0];
    EXPECT_TRUE(warnings[0].contains(c.shown)) << warnings[0];
    // strerror gives its text in the encoding of the locale, hence fromLocal8Bit instead of the
    // Shift_JIS conversion used for the message.
    EXPECT_TRUE(warnings[0].contains(QString::fromLocal8Bit(c.reason.c_str()))) << warnings[0];
  }
}

TEST_F(MainFormTest, NoBoxOpensDuringARunAndEndingWaitsForItsEnd) {
  // EndToExit is left out on purpose of the count below: in both rounds a request to end can only
  // stem from the click on ExitButton during the run.
  WriteIni("[Position]\r\nReturnRimA=100000\r\nReturnRimM=71\r\n");
  std::string draft;
  const std::string paragraph =
      "お問い合わせありがとうございます。ご質問の件について、以下のとおりお答えします。\r\n";
  while (draft.size() < 20'000'000) draft += paragraph;
  const fs::path big = WriteDraft("big.mpp", draft);
  struct Case {
    const char* how;
    bool command_line;
  };
  for (const Case c : {Case{"drop", false}, Case{"command line", true}}) {
    SCOPED_TRACE(c.how);
    boxes.boxes.clear();
    // Destroys the window of the previous round, so that the pointer is null until Start() assigns
    // the new one. The assignment comes before FormCreate, which lets the timer see the window
    // during a command-line job.
    form.reset();
    quits = 0;
    bool probed = false, quit_during_run = false;
    std::vector<std::string> enabled_during_run;
    bool fields_editable = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (!form || !form->JobRunning() || probed) return;
      // Set before the calls below: should one of them process events, the timer would otherwise
      // enter this function again.
      probed = true;
      for (const char* name : {"FileButton", "SaveButton", "AboutButton"}) {
        if (form->Button(name)->isEnabled()) enabled_during_run.push_back(name);
      }
      fields_editable = !form->Field("Ers")->isReadOnly();
      // Called as a click would be, in case the button were reached.
      form->SaveButtonClick();
      form->AboutButtonClick();
      // Ending in the middle of a job would destroy the window beneath it, so the request is only
      // noted and carried out when the run is over.
      form->Button("ExitButton")->click();
    });
    probe.start();
    Start(c.command_line ? std::vector<std::string>{big.native()} : std::vector<std::string>{});
    // Replaces the plain counter from Start() to learn whether the job was still running at the
    // moment of the request. After a command-line job this comes too late to count, which is why
    // that round checks endAfterRun() instead.
    form->setQuit([&] {
      ++quits;
      quit_during_run = form->JobRunning();
    });
    form->CreateAboutForm();
    if (!c.command_line) Drop(form.get(), {big});
    probe.stop();
    if (!probed) GTEST_SKIP() << "the run ended before events were processed";
    EXPECT_TRUE(enabled_during_run.empty()) << enabled_during_run.front();
    EXPECT_FALSE(fields_editable);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_FALSE(form->AboutForm()->isVisible());
    EXPECT_TRUE(fs::exists(dir.path() / "big.TXT"));
    // 終了 during the run ends the program once the run is over.
    if (c.command_line) {
      EXPECT_TRUE(form->endAfterRun());
    } else {
      EXPECT_EQ(quits, 1);
      EXPECT_FALSE(quit_during_run);
    }
    EXPECT_TRUE(form->Button("SaveButton")->isEnabled());
    EXPECT_FALSE(form->Field("Ers")->isReadOnly());
    // Removed so that the second round cannot pass on the output of the first.
    fs::remove(dir.path() / "big.TXT");
  }
}

}  // namespace
}  // namespace quillox

namespace quillox {
namespace {

// Adds writers that store the bytes just as given, which also allows for byte order marks and
// malformed text that WriteIni and WriteDraft would convert.
class MainFormUtf8Test : public MainFormTest {
 protected:
  // A UTF-8 INI file: its texts are UTF-8, as the key says.
  void WriteUtf8Ini(const std::string& utf8) { WriteBytes(dir.path() / "QUILLOX.INI", utf8); }
  // Like WriteDraft but without the conversion to Shift_JIS, so the content may be valid UTF-8 or
  // deliberately broken.
  fs::path WriteUtf8Draft(const std::string& name, const std::string& bytes) {
    const fs::path path = dir.path() / name;
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
    return path;
  }
};

TEST_F(MainFormUtf8Test, TheEncodingBoxComesAfterTheFieldsWithoutCoveringAny) {
  Start();
  QComboBox* box = form->CBEncoding();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), "Shift_JIS");
  EXPECT_EQ(box->itemText(1), "UTF-8");
  EXPECT_EQ(box->currentIndex(), 0);  // the default
  EXPECT_TRUE(form->rect().contains(box->geometry()));
  auto* label = form->findChild<QLabel*>("CBEncodingLabel");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("文字コード"));
  EXPECT_LT(label->geometry().right(), box->geometry().left());
  for (QWidget* w : form->findChildren<QWidget*>()) {
    // Looks at direct children of the window alone, because geometries are comparable only within
    // one parent. isVisibleTo asks whether a widget would be seen if the window were shown, which
    // it is not here.
    if (w == box || w == label || w->parentWidget() != form.get() || !w->isVisibleTo(form.get()))
      continue;
    EXPECT_FALSE(w->geometry().intersects(box->geometry())) << w->objectName().toStdString();
    EXPECT_FALSE(w->geometry().intersects(label->geometry())) << w->objectName().toStdString();
  }
  // Tab order: after the check box.
  QWidget* w = form->CExit();
  do {
    w = w->nextInFocusChain();
  } while (!(w->focusPolicy() & Qt::TabFocus));
  EXPECT_EQ(w, box);
}

// With a width of 20 the first line is full after ten characters of two columns each. The closing
// bracket may not start a line, so it is pulled up: 22 columns, allowed by 20 + 3. The second line
// ends at exactly 20. The coffee cup in the list does not exist in Shift_JIS and shows that the
// settings were read as UTF-8.
TEST_F(MainFormUtf8Test, AUtf8IniShowsItsTextsAndFormatsUtf8Drafts) {
  WriteUtf8Ini(
      "[File]\r\nEncoding=UTF-8\r\n[Position]\r\nReturn1=20\r\nReturnRimA=3\r\nReturnRimM=6\r\n"
      "[Strings]\r\nLineHeaderBoundary=、。」☕\r\nLineFooterBoundary=「\r\n[Other]\r\nEndToExit="
      "1\r\n");
  const fs::path draft =
      WriteUtf8Draft("下書き/a.mpp", "彼は「今日は雨です。」と言った。あしたは晴れ。\r\n");
  Start({draft.native()});
  EXPECT_EQ(form->CBEncoding()->currentIndex(), 1);
  EXPECT_EQ(Field("Ers"), QString::fromUtf8("、。」☕"));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(form->endAfterRun());
  EXPECT_EQ(ReadBytes(dir.path() / "下書き" / "a.TXT"),
            "彼は「今日は雨です。」\r\nと言った。あしたは晴\r\nれ。\r\n");
}

// The names are taken as UTF-8 for the dialog's directory and for the sound alike. Read as
// Shift_JIS, the same bytes would name other files.
TEST_F(MainFormUtf8Test, AUtf8IniNamesItsFilesInUtf8) {
  WriteUtf8Ini(
      "[File]\r\nEncoding=UTF-8\r\nCurrentOpenDir=/メール/下書き\r\nwavefile=お知らせ.wav\r\n");
  Start();
  EXPECT_EQ(form->CurrentOpenDir(), QString::fromUtf8("/メール/下書き"));
  ASSERT_EQ(sound.opened, std::vector<QString>{FromNative((dir.path() / "お知らせ.wav").native())});
}

// The byte FF cannot occur in UTF-8. It is reported with its line but copied unchanged, so a
// damaged draft loses nothing. The key's value is also accepted in lower case.
TEST_F(MainFormUtf8Test, BadBytesAreReportedInTheWindowAsUtf8) {
  WriteUtf8Ini("[File]\r\nEncoding=utf-8\r\n[Position]\r\nReturnRimA=5\r\nReturnRimM=71\r\n");
  const fs::path draft = WriteUtf8Draft("b.mpp", "ok\r\nbad \xFF byte\r\n");
  Start({draft.native()});
  EXPECT_EQ(ReportLines(),
            QStringList{QString::fromUtf8("b.mpp     2 : UTF-8 として読めないバイトがあります")});
  EXPECT_EQ(ReadBytes(dir.path() / "b.TXT"), "ok\r\nbad \xFF byte\r\n");
}

TEST_F(MainFormUtf8Test, ChoosingUtf8SavesItAndTheFieldsInUtf8) {
  WriteIni(std::string(kCleanIni) + "[Strings]\r\nLineHeaderBoundary=、。\r\n");
  Start();
  // Changes the check on the fields at once, before anything is saved: the next step sets a
  // character that the Shift_JIS mode would refuse.
  form->CBEncoding()->setCurrentIndex(1);
  // A character outside code page 932 is welcome now.
  form->Field("Ere")->setText(QString::fromUtf8("「☕"));
  EXPECT_EQ(form->Field("Ere")->text(), QString::fromUtf8("「☕"));
  form->Button("SaveButton")->click();
  const ProfileFile saved = ProfileFile::FromBytes(ReadBytes(dir.path() / "QUILLOX.INI"));
  EXPECT_EQ(saved.Read("File", "Encoding"), "UTF-8");
  EXPECT_EQ(saved.Read("Strings", "LineHeaderBoundary"), "、。");  // untouched, now in UTF-8
  EXPECT_EQ(saved.Read("Strings", "LineFooterBoundary"), "「☕");
  // Back to Shift_JIS: the same field is refused when saved.
  form->CBEncoding()->setCurrentIndex(0);
  boxes.boxes.clear();
  form->Button("SaveButton")->click();
  EXPECT_EQ(BoxTexts(Kind::kWarning).size(), 1u);
}

// 文字コード chooses the drafts' encoding only: the Shift_JIS settings file's
// lists and reference string apply to UTF-8 drafts as to Shift_JIS ones.
TEST_F(MainFormUtf8Test, ChoosingUtf8KeepsTheShiftJisIniTextsInForce) {
  // The reference mark takes two columns, so with 69 letters the line reaches 71, the full width.
  // The stop would be first on the next line, which the list forbids; pulled up, it makes 73,
  // within 71 + 5. Both settings have to be in force to give this layout.
  WriteIni(std::string(kCleanIni) + "[Strings]\r\nRefer=＞\r\nLineHeaderBoundary=、。\r\n");
  const std::string draft = "@~1\r\n" + std::string(69, 'a') + "。続き\r\n";
  const std::string laid_out = "＞" + std::string(69, 'a') + "。\r\n＞続き\r\n";
  Start();
  Drop(form.get(), {WriteDraft("s.mpp", draft)});
  EXPECT_EQ(ReadBytes(dir.path() / "s.TXT"), Sjis(laid_out));
  // No new start in between: the choice applies to the next job in the same window, while the
  // lists keep the encoding they were read in.
  form->CBEncoding()->setCurrentIndex(1);
  Drop(form.get(), {WriteUtf8Draft("u.mpp", draft)});
  EXPECT_EQ(ReadBytes(dir.path() / "u.TXT"), laid_out);
  EXPECT_TRUE(boxes.boxes.empty());
}

// A settings file that begins with a UTF-8 byte order mark holds UTF-8
// texts; without an Encoding key its drafts are Shift_JIS.
TEST_F(MainFormUtf8Test, AByteOrderMarkMakesTheIniTextsUtf8) {
  // The mark is a literal of its own ahead of the settings. It speaks for the texts of this file,
  // and the box still shows Shift_JIS because no key says otherwise; hence the draft and the
  // output below are Shift_JIS.
  WriteUtf8Ini("\xEF\xBB\xBF" + std::string(kCleanIni) +
               "[Strings]\r\nRefer=＞\r\nLineHeaderBoundary=、。\r\n");
  Start();
  EXPECT_EQ(Field("Erefs"), QString::fromUtf8("＞"));
  EXPECT_EQ(Field("Ers"), QString::fromUtf8("、。"));
  EXPECT_EQ(form->CBEncoding()->currentIndex(), 0);
  Drop(form.get(), {WriteDraft("s.mpp", "@~1\r\n" + std::string(69, 'a') + "。続き\r\n")});
  EXPECT_EQ(ReadBytes(dir.path() / "s.TXT"),
            Sjis("＞" + std::string(69, 'a') + "。\r\n＞続き\r\n"));
  EXPECT_TRUE(boxes.boxes.empty());
}

// The job runs all the same and writes its output, as the guess could be wrong. The note goes to
// the report window but not into an .ERR file, which is kept for messages about the draft's lines.
TEST_F(MainFormUtf8Test, ShiftJisModeNotesAUtf8DraftInTheReportOnly) {
  WriteIni(kCleanIni);
  const fs::path draft = WriteUtf8Draft("u.mpp", "これは UTF-8 の下書きです。\r\n");
  Start({draft.native()});
  EXPECT_TRUE(form->Eform()->isVisible());
  const QStringList lines = ReportLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8("入力ファイルは UTF-8 のようです")));
  EXPECT_FALSE(fs::exists(dir.path() / "u.ERR"));
  EXPECT_TRUE(fs::exists(dir.path() / "u.TXT"));
}

// 文字コード other than the settings file's: a save writes the whole file in
// the chosen encoding, so that what the window does not show (comments, the
// dialog's directory, the sound, keys of other programs) reads back the
// same at the next start, and back again.
TEST_F(MainFormUtf8Test, ASaveInTheOtherEncodingRewritesTheWholeFile) {
  const fs::path open_dir = dir.path() / "文書";
  fs::create_directories(open_dir);
  // The save adds its keys to the section File after these lines.
  const std::string head = "; 設定のメモ\r\n[File]\r\nCurrentOpenDir=" + open_dir.string() +
                           "\r\nwavefile=お知らせ.wav\r\n";
  const std::string mine = "[Mine]\r\nNote=メモ\r\n";
  WriteIni(head + mine + kCleanIni);
  const QString wave = FromNative((dir.path() / "お知らせ.wav").native());
  Start();
  ASSERT_EQ(sound.opened, std::vector<QString>{wave});
  // The second round starts from the file the first one wrote, so whatever was lost on the way to
  // UTF-8 would be missing on the way back.
  for (const int index : {1, 0}) {
    const bool utf8 = index == 1;
    SCOPED_TRACE(utf8 ? "to UTF-8" : "back to Shift_JIS");
    form->CBEncoding()->setCurrentIndex(index);
    boxes.answers = {false};
    form->Button("SaveButton")->click();
    EXPECT_TRUE(BoxTexts(Kind::kWarning).empty());
    const std::string saved = ReadBytes(dir.path() / "QUILLOX.INI");
    // The head holds a comment, the directory and the sound file, none of which has a field in the
    // window. A prefix test is enough because new keys are added after these lines.
    EXPECT_EQ(saved.rfind(utf8 ? head : Sjis(head), 0), 0u) << saved;
    EXPECT_NE(saved.find(utf8 ? mine : Sjis(mine)), std::string::npos) << saved;
    EXPECT_EQ(ProfileFile::FromBytes(saved).Read("File", "Encoding"), utf8 ? "UTF-8" : "Shift_JIS");

    // The doubles outlive the window, so they are emptied before the restart; otherwise the sound
    // opened by the previous window would be counted again.
    sound.opened.clear();
    boxes.boxes.clear();
    Start();
    EXPECT_EQ(form->CBEncoding()->currentIndex(), index);
    EXPECT_EQ(form->CurrentOpenDir(), FromNative(open_dir.native()));
    EXPECT_EQ(sound.opened, std::vector<QString>{wave});
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

// A line of the file that the chosen encoding cannot hold refuses the save
// with the key or line named, before any question, and the file stays.
TEST_F(MainFormUtf8Test, ALineTheChosenEncodingCannotHoldRefusesTheSave) {
  struct Case {
    std::string file;
    int index;  // the encoding chosen
    std::vector<std::string> told;
  };
  // The first case names section, key and line: the value stands on the third line. The second has
  // its bad character in a comment, so there is only the line to name; the note beside it exists
  // in code page 932 and is no obstacle. The third goes the other way, with a byte that is not
  // valid Shift_JIS and thus has no UTF-8 form.
  const std::vector<Case> cases = {
      {"[File]\r\nEncoding=UTF-8\r\nCurrentOpenDir=/home/u/Café\r\n",
       0,
       {"Shift_JIS で書き直せない", "[File] の CurrentOpenDir（3 行目）",
        "表せない文字があります：é", "UTF-8 に戻して"}},
      {"\xEF\xBB\xBF; メモ ♪🎵\r\n[Position]\r\nReturn1=71\r\n", 0, {"1 行目：", "🎵"}},
      {"; \x80\r\n[Position]\r\nReturn1=71\r\n",
       1,
       {"UTF-8 で書き直せない", "1 行目：Shift_JIS として読めないバイトがあります",
        "Shift_JIS に戻して"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteUtf8Ini(c.file);
    Start();
    // In the second case the box already shows this choice, since the mark alone does not change
    // it. The save still has to rewrite the file, because its texts are UTF-8.
    form->CBEncoding()->setCurrentIndex(c.index);
    boxes.boxes.clear();
    form->Button("SaveButton")->click();
    const std::vector<QString> warnings = BoxTexts(Kind::kWarning);
    ASSERT_EQ(warnings.size(), 1u);
    for (const std::string& part : c.told) {
      EXPECT_TRUE(warnings[0].contains(QString::fromUtf8(part))) << warnings[0].toStdString();
    }
    EXPECT_TRUE(BoxTexts(Kind::kQuestion).empty());
    EXPECT_EQ(ReadBytes(dir.path() / "QUILLOX.INI"), c.file);
  }
}

// Before the user's first save the file is the installed defaults: a line
// of theirs that the chosen encoding cannot hold is named with their file,
// and neither file is written.
TEST_F(MainFormUtf8Test, AFirstSaveNamesTheDefaultsLineItCannotRewrite) {
  // The layout of an installed program: nothing beside it and the defaults in the shared
  // directory, so the user's own file does not exist before the first save.
  const fs::path bin = dir.path() / "usr" / "bin";
  const fs::path defaults = dir.path() / "usr" / "share" / "quillox" / "QUILLOX.INI";
  fs::create_directories(bin);
  fs::create_directories(defaults.parent_path());
  const std::string defaults_text =
      "\xEF\xBB\xBF[File]\r\nCurrentOpenDir=/srv/Café\r\n[Position]\r\nReturn1=40\r\n";
  WriteBytes(defaults, defaults_text);
  executable = bin / "quillox";
  Start();
  ASSERT_EQ(form->CBEncoding()->currentIndex(), 0);  // the mark alone: Shift_JIS drafts
  form->Button("SaveButton")->click();
  const std::vector<QString> warnings = BoxTexts(Kind::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].contains(FromNative(defaults.native()))) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains(QString::fromUtf8("[File] の CurrentOpenDir（2 行目）")))
      << warnings[0].toStdString();
  EXPECT_FALSE(fs::exists(form->IniPath()));
  EXPECT_EQ(ReadBytes(defaults), defaults_text);
}

}  // namespace
}  // namespace quillox
