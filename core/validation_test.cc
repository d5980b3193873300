/*
 * Tests the settings check at two levels: ValidateSettings by the messages and the job it returns,
 * and CheckSettingsForJob by what a recording host saw. Most tests start from the default fields,
 * which pass every check, and change only what a case needs, so each expected message can be
 * traced to one edit. Expected texts are written in UTF-8 and converted to Shift_JIS before they
 * are compared.
 */
#include "core/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/settings_texts.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

// The fields of a first start.
MainFormFields Defaults() { return ReadQuilloxIni(ProfileFile()).fields; }

// The checked messages are Shift_JIS bytes, so the UTF-8 texts of the cases go through this before
// each comparison. An empty list stays empty, which stands for an accepted job.
std::vector<std::string> SjisLines(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& line : utf8) out.push_back(Sjis(line));
  return out;
}

// Made anew for each case, so that recorded events, report lines and the lock do not carry over
// from the one before.
struct Job {
  testing::RecordingHost host;
};

// Written out here rather than taken from core/settings_texts.h, so a change to a text there makes
// these tests fail.
const char kPriInEmpty[] = "pri 入力拡張子に何も設定されていません。";
const char kPriOutEmpty[] = "pri 出力拡張子に何も設定されていません。";
const char kPostInEmpty[] = "post 入力拡張子に何も設定されていません。";
const char kPostOutEmpty[] = "post 出力拡張子に何も設定されていません。";
const char kErrOutEmpty[] = "エラー出力拡張子に何も設定されていません。";
const char kRefsEmpty[] = "参照文字列に何も設定されていません。";
const char kPriInOut[] = "pri 入力拡張子と出力拡張子が同一です。";
const char kPostInOut[] = "post 入力拡張子と出力拡張子が同一です。";
const char kPriInPostIn[] = "pri 入力拡張子と post 入力拡張子が同一です。";
const char kPostOutErrOut[] = "post 出力拡張子とエラー出力拡張子が同一です。";
const char kPriOutErrOut[] = "pri 出力拡張子とエラー出力拡張子が同一です。";
const char kNumbers[] = "数値指定の項目がおかしいです。（タブ、インデント、改行位置）";

TEST(ValidateSettingsTest, ReportsEveryBrokenRuleInCheckOrder) {
  struct Case {
    std::string name;
    // Edits the default fields before they are validated, so it may leave extensions untidied, as
    // a user would type them.
    std::function<void(MainFormFields&)> change;
    std::vector<std::string> messages;  // UTF-8; none: the job may run
  };
  const std::vector<Case> cases = {
      {"defaults", [](MainFormFields&) {}, {}},
      {"pri in and out empty",
       [](MainFormFields& f) { f.Epriin = f.Epriout = ""; },
       {kPriInEmpty, kPriOutEmpty, kPriInOut}},
      {"every extension and the reference empty",
       [](MainFormFields& f) {
         // Gives all eleven messages: six for the empty fields, then five because each compared
         // pair is "" against "".
         f.Epriin = f.Epriout = f.Epostin = f.Epostout = f.Eerrout = f.Erefs = "";
       },
       {kPriInEmpty, kPriOutEmpty, kPostInEmpty, kPostOutEmpty, kErrOutEmpty, kRefsEmpty, kPriInOut,
        kPostInOut, kPriInPostIn, kPostOutErrOut, kPriOutErrOut}},
      {"txt and TXT are equal once tidied",
       [](MainFormFields& f) {
         // The two differ as typed; with the dot added and the case raised, both are ".TXT".
         f.Epriin = "txt";
         f.Epriout = "TXT";
       },
       {kPriInOut}},
      {"post in equal to post out and to pri in",
       [](MainFormFields& f) { f.Epostin = ".txt"; },
       {kPostInOut, kPriInPostIn}},
      {"post out equal to error out",
       [](MainFormFields& f) { f.Eerrout = "txt"; },
       {kPostOutErrOut}},
      {"pri out equal to error out",
       [](MainFormFields& f) { f.Eerrout = ".Out"; },
       {kPriOutErrOut}},
      {"pri out equal to post out is allowed",
       [](MainFormFields& f) {
         // Epriin starts out as ".TXT" and has to move away first. Otherwise Epriout would clash
         // with it as well, and the case would not show that Epriout may equal Epostout.
         f.Epriin = ".ABC";
         f.Epriout = ".TXT";
       },
       {}},
      {"a lone dot is an extension", [](MainFormFields& f) { f.Epriin = "."; }, {}},
      {"reference empty", [](MainFormFields& f) { f.Erefs = ""; }, {kRefsEmpty}},
      {"two bad numbers, one message",
       [](MainFormFields& f) {
         // Etabs fails first and ends the && chain, so the empty Erp is not even looked at and
         // adds no second message.
         f.Etabs = "abc";
         f.Erp = "";
       },
       {kNumbers}},
      {"Etabs bad", [](MainFormFields& f) { f.Etabs = "x"; }, {kNumbers}},
      {"Einds bad", [](MainFormFields& f) { f.Einds = "x"; }, {kNumbers}},
      {"Erp bad", [](MainFormFields& f) { f.Erp = "x"; }, {kNumbers}},
      {"Erpa bad", [](MainFormFields& f) { f.Erpa = "x"; }, {kNumbers}},
      {"Erpm empty", [](MainFormFields& f) { f.Erpm = ""; }, {kNumbers}},
      {"no range check",
       [](MainFormFields& f) {
         // Zero and negative values pass, and so do both ends of int32_t, one of them with a plus
         // sign. One more than the upper end, 2147483648, fails in a case below.
         f.Etabs = "0";
         f.Erpa = "-71";
         f.Einds = "-2147483648";
         f.Erp = "+2147483647";
       },
       {}},
      {"leading blanks pass", [](MainFormFields& f) { f.Erp = " 72"; }, {}},
      {"trailing blanks fail", [](MainFormFields& f) { f.Erp = "72 "; }, {kNumbers}},
      {"beyond 32 bits", [](MainFormFields& f) { f.Einds = "2147483648"; }, {kNumbers}},
      {"not decimal", [](MainFormFields& f) { f.Erpm = "0x10"; }, {kNumbers}},
      {"full-width digits", [](MainFormFields& f) { f.Erp = Sjis("７２"); }, {kNumbers}},
      {"each kind of check in turn",
       [](MainFormFields& f) {
         // One failure of the presence check and one of the number check, with a second presence
         // failure between them. Eerrout adds no message, since ".MPP" equals neither Epostout nor
         // Epriout, the two fields it is compared with.
         f.Epriin = "";
         f.Erefs = "";
         f.Eerrout = ".mpp";
         f.Einds = "four";
       },
       {kPriInEmpty, kRefsEmpty, kNumbers}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    MainFormFields fields = Defaults();
    c.change(fields);
    // ValidateSettings rewrites the extensions it is given. Working on a copy leaves `fields`
    // untidied, so CheckSettingsForJob below has to do the tidying itself.
    MainFormFields copy = fields;
    const SettingsCheck check = ValidateSettings(copy, false);
    EXPECT_EQ(check.messages, SjisLines(c.messages));
    // A job and messages exclude each other: the optional is set exactly when the list is empty.
    EXPECT_EQ(check.job.has_value(), c.messages.empty());
    // Reported through the host in the same order, the report locked.
    const bool ok = CheckSettingsForJob(fields, false, job.host).has_value();
    EXPECT_EQ(job.host.report, SjisLines(c.messages));
    EXPECT_EQ(ok, c.messages.empty());
    // The report is locked only when it holds a message; an accepted job leaves it open.
    EXPECT_EQ(job.host.locked, !c.messages.empty());
  }
}

TEST(ValidateSettingsTest, TidiesTheExtensionFieldsWhateverTheOutcome) {
  struct Case {
    std::string before, after;
  };
  const std::vector<Case> cases = {
      {"txt", ".TXT"},
      {".txt", ".TXT"},
      {".", "."},
      {"", ""},
      {".Html", ".HTML"},
      {"..x", "..X"},
      // ヂ is 83 61: its trail byte "a" is no letter.
      {"t" + Sjis("ヂ"), ".T" + Sjis("ヂ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Job job;
    MainFormFields fields = Defaults();
    // With five equal texts every comparison fails, so each case is a refused one, and the tidied
    // fields show that the rewriting does not depend on the result.
    fields.Epriin = fields.Epriout = fields.Epostin = fields.Epostout = fields.Eerrout = c.before;
    // Lower-case letters without a dot, in fields that are not extensions: they must come back
    // exactly as they were.
    fields.Erefs = "re";
    fields.Ers = "abc";
    EXPECT_FALSE(ValidateSettings(fields, false).job);  // the five are equal
    for (const std::string* ext :
         {&fields.Epriin, &fields.Epriout, &fields.Epostin, &fields.Epostout, &fields.Eerrout}) {
      EXPECT_EQ(*ext, c.after);
    }
    EXPECT_EQ(fields.Erefs, "re");
    EXPECT_EQ(fields.Ers, "abc");
  }
}

TEST(ValidateSettingsTest, AcceptedSettingsMakeTheJobSettings) {
  Job job;
  MainFormFields fields = Defaults();
  fields.Erefs = ">>";
  // Each number differs from the others, so two settings swapped on their way into the job would
  // show up in the comparison below.
  fields.Erp = "60";
  fields.Erpa = "5";
  fields.Erpm = "-3";
  fields.Ers = Sjis("、。");
  fields.Ere = Sjis("（");
  fields.Etabs = "8";
  fields.Einds = "2";
  fields.Epriin = "txt";
  fields.Epostout = ".html";
  fields.Eerrout = ".ERROR";
  fields.Epriout = "." + Sjis("出");    // 3 bytes: kept whole
  fields.Epostin = ".MP" + Sjis("Ｐ");  // a 4-byte cut would split Ｐ
  const auto settings = CheckSettingsForJob(fields, true, job.host);
  ASSERT_TRUE(settings);

  // The values are given by position, in the order refs, rp, rpa, rpm, rs, re, tabs, inds. A
  // reordering of the members of iniT would have to be followed here.
  const iniT expected{">>", 60, 5, -3, Sjis("、。"), Sjis("（"), 8, 2};
  EXPECT_EQ(settings->ini, expected);
  EXPECT_EQ(settings->extensions.PriFileInExt, ".TXT");
  EXPECT_EQ(settings->extensions.PriFileOutExt, "." + Sjis("出"));
  EXPECT_EQ(settings->extensions.PostFileInExt, ".MP");
  EXPECT_EQ(settings->extensions.PostFileOutExt, ".HTM");
  EXPECT_EQ(settings->extensions.ErrorFileOutExt, ".ERR");
  EXPECT_TRUE(settings->TagJump);
  // The window keeps the whole texts.
  EXPECT_EQ(fields.Epostout, ".HTML");
  EXPECT_EQ(fields.Eerrout, ".ERROR");
  // The report was reset and stays hidden for the run's own messages.
  EXPECT_EQ(job.host.events, (std::vector<std::string>{"hide", "clear"}));
}

TEST(ValidateSettingsTest, RefusedSettingsAreReportedOnceWithOneSoundThenLocked) {
  Job job;
  MainFormFields bad = Defaults();
  // The number is valid and ".X" clashes with nothing, so just two checks fail: the empty
  // reference string and Etabs.
  bad.Erp = "72";
  bad.Erefs = "";
  bad.Etabs = "abc";
  bad.Eerrout = ".X";
  EXPECT_FALSE(CheckSettingsForJob(bad, false, job.host));
  // "show" and "sound" come once, before the first of the two "append" events, and "lock" comes
  // after the last, when the report is complete.
  EXPECT_EQ(job.host.events, (std::vector<std::string>{"hide", "clear", "show", "sound", "append",
                                                       "append", "lock"}));
  EXPECT_EQ(job.host.report, SjisLines({kRefsEmpty, kNumbers}));

  // The next job starts with an empty, hidden report again.
  MainFormFields good = Defaults();
  // Uses the same host on purpose: its report still holds two lines and is visible, so the empty,
  // hidden report afterwards must come from the reset.
  EXPECT_TRUE(CheckSettingsForJob(good, false, job.host));
  EXPECT_TRUE(job.host.report.empty());
  EXPECT_FALSE(job.host.visible);
}

TEST(ReportSettingErrorTest, TheFirstLineShowsTheReportAndPlaysTheSoundOnce) {
  Job job;
  bool first = true;
  ReportSettingError(job.host, &first, "one");
  ReportSettingError(job.host, &first, "two");
  EXPECT_EQ(job.host.events, (std::vector<std::string>{"show", "sound", "append", "append"}));
  EXPECT_EQ(job.host.report, (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(first);

  Job later;
  // Stands for a later line of the same job: the message is appended without showing the report or
  // playing the sound again.
  bool later_first = false;
  ReportSettingError(later.host, &later_first, "three");
  EXPECT_EQ(later.host.events, std::vector<std::string>{"append"});
}

// ValidateSettings uses none of these three texts, so the tests above would not notice a change to
// them.
TEST(SettingsTextsTest, JobEntryTexts) {
  EXPECT_EQ(texts::kNotAJobExtension, Sjis("ファイルの拡張子が pri/post 入力拡張子と違います。"));
  EXPECT_EQ(texts::kOneFileOnly, Sjis("ドロップファイルは１つだけです。"));
  EXPECT_EQ(texts::kSavePositionQuestion, Sjis("実行位置を保存しますか"));
}

}  // namespace
}  // namespace quillox
