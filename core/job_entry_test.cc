/*
 * Checks the way from a path to a planned job in the order the code takes it: splitting the path,
 * comparing its extension with a setting, then PlanJob on validated settings. Paths are written as
 * UTF-8 literals, standing for the file system's bytes, while Sjis() gives the settings and shown
 * names of a Shift_JIS job.
 */
#include "core/job_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/validation.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

// The edge cases are a dot only in the directory (no extension), a name ending in a dot (the
// extension is that dot), a name starting with one (the whole name is the extension) and a path
// ending in a separator (no name).
TEST(SplitPathTest, DirectoryWithItsSeparatorAndTheFileName) {
  struct Case {
    std::string path, dir, name, extension;
  };
  const std::vector<Case> cases = {
      {"/a/b.mpp", "/a/", "b.mpp", ".mpp"},
      {"/a/b.c.MPP", "/a/", "b.c.MPP", ".MPP"},
      {"/a.d/b", "/a.d/", "b", ""},
      {"/a/b.", "/a/", "b.", "."},
      {"/a/.mpp", "/a/", ".mpp", ".mpp"},
      {"b.mpp", "", "b.mpp", ".mpp"},
      {"Café/見積〜改訂.draft", "Café/", "見積〜改訂.draft", ".draft"},
      {"/日本.語/返信.下書き.mpp", "/日本.語/", "返信.下書き.mpp", ".mpp"},
      {"/a/", "/a/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(PathExtension(c.path), c.extension);
  }
}

// The setting must already be upper-cased where it has letters a-z, as validation leaves it. A
// part of an extension is no match in either direction: .dra is not .DRAFT, nor .draft .DRA. The
// same Japanese path matches a setting in Shift_JIS or UTF-8 only when `utf8` says which one it
// is.
TEST(HasExtensionTest, WholeTextsUpperCasedInTheJobsEncoding) {
  struct Case {
    std::string path;
    std::string extension;  // in the job's encoding
    bool utf8;
    bool has;
  };
  const std::vector<Case> cases = {
      {"/a/b.mpp", ".MPP", false, true},
      {"/a/b.Mpp", ".MPP", true, true},
      {"/a/b.draft", ".DRAFT", false, true},
      {"/a/b.dra", ".DRAFT", false, false},
      {"/a/b.draft", ".DRA", false, false},
      {"/a/b.mpp", "", false, false},
      {"/a/b", "", false, false},
      {"/a/b.mpp.txt", ".MPP", false, false},
      // Upper-casing touches a-z only.
      {"/a/b.ｍｐｐ", ".MPP", false, false},
      // Japanese extensions: the setting is Shift_JIS in a Shift_JIS job.
      {"/a/b.下書き", Sjis(".下書き"), false, true},
      {"/a/b.下書き", ".下書き", true, true},
      {"/a/b.下書き", ".下書き", false, false},
      // An extension code page 932 cannot hold is no Shift_JIS setting's.
      {"/a/b.é", "?", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.extension);
    EXPECT_EQ(HasExtension(c.path, c.extension, c.utf8), c.has);
  }
}

// A test calls Settings before Plan, because Plan uses the fields and the job that Settings leaves
// behind. Calling it again starts over from the defaults.
class PlanJobTest : public ::testing::Test {
 protected:
  // The default settings with `change` applied, validated.
  template <typename Change>
  void Settings(Change change, TextEncoding encoding = TextEncoding::kShiftJis) {
    fields_ = MainFormFields{".TXT", ".OUT", ".MPP", ".TXT", "4", "4",   "71",
                             "20",   "5",    "",     "",     ">", ".ERR"};
    fields_.Encoding = encoding;
    // The change comes before validation, so that `fields_` holds the tidied texts and `job_` the
    // shortened extensions made from them.
    change(fields_);
    SettingsCheck check = ValidateSettings(fields_, false);
    ASSERT_TRUE(check.job.has_value());
    job_ = *check.job;
  }
  JobPlan Plan(const std::string& path) { return PlanJob(path, fields_, job_); }

  MainFormFields fields_;
  JobSettings job_;
};

// The input extension is compared in full, so x.dra does not start a job although its extension is
// the first 4 bytes of .DRAFT. The output extension comes from the job, which gives x.TEX. The
// other run, for .txt, names no error file.
TEST_F(PlanJobTest, TheRunByTheFullExtensionAndTheFilesBesideTheInput) {
  Settings([](MainFormFields& f) {
    f.Epostin = ".draft";  // tidied to .DRAFT
    f.Epostout = ".TEXT";  // the runs keep .TEX
  });
  struct Case {
    std::string path;
    std::optional<JobKind> kind;
    std::string dir, input, output, error, shown;
  };
  const std::vector<Case> cases = {
      {"/m/x.draft", JobKind::kPost, "/m/", "/m/x.draft", "/m/x.TEX", "/m/x.ERR", "x.draft"},
      {"x.DRAFT", JobKind::kPost, "", "x.DRAFT", "x.TEX", "x.ERR", "x.DRAFT"},
      {"/m/x.dra", std::nullopt, "", "", "", "", ""},
      {"/m/受信.txt", JobKind::kPri, "/m/", "/m/受信.txt", "/m/受信.OUT", "", Sjis("受信.txt")},
      {"/m/a.b.draft", JobKind::kPost, "/m/", "/m/a.b.draft", "/m/a.b.TEX", "/m/a.b.ERR",
       "a.b.draft"},
      // Names are the user's bytes; only the shown name is Shift_JIS, with
      // a stand-in for what code page 932 cannot hold.
      {"/Café/見積〜改訂.draft", JobKind::kPost, "/Café/", "/Café/見積〜改訂.draft",
       "/Café/見積〜改訂.TEX", "/Café/見積〜改訂.ERR", Sjis("見積～改訂.draft")},
      {"文档/Café.draft", JobKind::kPost, "文档/", "文档/Café.draft", "文档/Café.TEX",
       "文档/Café.ERR", "Caf?.draft"},
      {"/m/x.doc", std::nullopt, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const JobPlan plan = Plan(c.path);
    EXPECT_EQ(plan.kind, c.kind);
    // The files are set only when there is a run, so there is nothing more to compare.
    if (!c.kind) continue;
    EXPECT_EQ(plan.files.dir, c.dir);
    EXPECT_EQ(plan.files.input, c.input);
    EXPECT_EQ(plan.files.output, c.output);
    EXPECT_EQ(plan.files.error, c.error);
    EXPECT_EQ(plan.files.shown_name, c.shown);
  }
}

// The input extension is longer than 4 bytes in both encodings (7 in Shift_JIS, 10 in UTF-8) and
// is still recognised. The output extension .済 takes 3 and 4 bytes, so it is kept whole.
TEST_F(PlanJobTest, JapaneseExtensionsInEitherEncoding) {
  Settings([](MainFormFields& f) {
    f.Epostin = Sjis(".下書き");
    f.Epostout = Sjis(".済");
  });
  // The path stays UTF-8 although the settings are Shift_JIS, and the output's extension comes
  // back as UTF-8 to fit it.
  JobPlan plan = Plan("/m/x.下書き");
  ASSERT_EQ(plan.kind, JobKind::kPost);
  EXPECT_EQ(plan.files.output, "/m/x.済");

  Settings(
      [](MainFormFields& f) {
        f.Epostin = ".下書き";
        f.Epostout = ".済";
      },
      TextEncoding::kUtf8);
  plan = Plan("/m/見積〜改訂.下書き");
  ASSERT_EQ(plan.kind, JobKind::kPost);
  EXPECT_EQ(plan.files.output, "/m/見積〜改訂.済");
  // In a UTF-8 job the shown name keeps 〜 as it is, where a Shift_JIS job shows ～.
  EXPECT_EQ(plan.files.shown_name, "見積〜改訂.下書き");
}

}  // namespace
}  // namespace quillox
