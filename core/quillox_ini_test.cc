/*
 * Checks how QUILLOX.INI turns into FormatterSettings and back: byte strings go through
 * ProfileFile::FromBytes and ReadQuilloxIni, saves go through WriteQuilloxIni, and results are
 * compared as fields, single keys or whole files. The cases fix the defaults, the tolerance
 * fallback, number syntax, which lines a save touches, and how texts move between Shift_JIS and
 * UTF-8. Many tests walk a table of cases under SCOPED_TRACE, so a failure shows the input that
 * caused it. No state passes between tests; the two that need files on disk make their own
 * TempDir, the rest work in memory.
 */
#include "core/quillox_ini.h"
#include "core/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::ReadBytes;
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;

// Parses the bytes in memory, so no file is needed. Section headers are the caller's job: a key
// has to follow its section line in `content` to be found.
FormatterSettings ReadFrom(const std::string& content) {
  return ReadQuilloxIni(ProfileFile::FromBytes(content));
}

// The file a first save writes for the fields of a first start, key by key
// in the order of the save.
constexpr char kFirstSave[] =
    "[File]\r\n"
    "PriFileInExt=.TXT\r\n"
    "PriFileOutExt=.OUT\r\n"
    "PostFileInExt=.MPP\r\n"
    "PostFileOutExt=.TXT\r\n"
    "ErrorFileOutExt=.ERR\r\n"
    "[Position]\r\n"
    "Return1=71\r\n"
    "ReturnRimA=-71\r\n"
    "ReturnRimM=-71\r\n"
    "[Count]\r\n"
    "TabExpandSpace=4\r\n"
    "IndentSpace=4\r\n"
    "[Strings]\r\n"
    "Refer=>\r\n"
    "LineHeaderBoundary=\r\n"
    "LineFooterBoundary=\r\n"
    "[Other]\r\n"
    "EndToExit=0\r\n"
    "RunXpos=0\r\n"
    "RunYpos=0\r\n";

// Runs a whole first start in order: load, read, save. The same ProfileFile is loaded, read and
// then written, so the saved bytes show what a save adds to an empty file.
TEST(QuilloxIniTest, FirstStartWithoutAFileShowsTheDefaultsAndTheFirstSaveWritesThem) {
  TempDir dir;
  const auto path = dir.path() / "QUILLOX.INI";
  ProfileFile ini;
  // Nothing has been created at this path, so the test relies on Load reporting success for a
  // missing file and leaving `ini` without keys.
  ASSERT_TRUE(ini.Load(path).ok());
  const FormatterSettings s = ReadQuilloxIni(ini);

  // The members not set below (Encoding, AmbiguousWidth, Layout, LineEnd) keep their initializers,
  // so the comparison of the whole struct also demands that an empty file gives those same values.
  MainFormFields fields;
  fields.Epriin = ".TXT";
  fields.Epriout = ".OUT";
  fields.Epostin = ".MPP";
  fields.Epostout = ".TXT";
  fields.Eerrout = ".ERR";
  fields.Erp = "71";
  // With ReturnRimA missing the fallback applies: Return2 is 0 and Erp is 71, so both tolerances
  // become 0 - 71 = -71.
  fields.Erpa = "-71";
  fields.Erpm = "-71";
  fields.Etabs = "4";
  fields.Einds = "4";
  fields.Erefs = ">";
  fields.Ers = "";
  fields.Ere = "";
  fields.CExit = false;
  EXPECT_EQ(s.fields, fields);
  EXPECT_EQ(s.CurrentOpenDir, ".");
  EXPECT_EQ(s.wavefile, "");
  EXPECT_FALSE(s.RunNormal);
  EXPECT_EQ(s.RunXpos, 0);
  EXPECT_EQ(s.RunYpos, 0);
  EXPECT_FALSE(s.TagJump);

  // The fields go back just as they were read, so the computed -71 is written out as ReturnRimA
  // and ReturnRimM. From then on the file holds explicit tolerances, and a later change of Return1
  // or Return2 no longer alters them.
  WriteQuilloxIni(ini, s.fields, std::nullopt);
  ASSERT_TRUE(ini.Save(path).ok());
  // The comparison is byte for byte, so it also proves absence: no Encoding line, because the
  // fields are Shift_JIS and the file had no such key, and none for Return2, CurrentOpenDir,
  // wavefile or the layout options.
  EXPECT_EQ(ReadBytes(path), kFirstSave);
}

// Both tolerances are Return2 minus Erp as soon as Erpa is empty, whatever ReturnRimM holds. With
// Return1=72 and Return2=78 that is 78 - 72 = 6 for each.
TEST(QuilloxIniTest, ToleranceFallback) {
  struct Case {
    std::string position;  // lines of the section Position
    // Compared as text: erp must come back with its blanks, and an empty erpa or erpm means that
    // no number could be computed, which differs from "0".
    std::string erp, erpa, erpm;
  };
  // The limit cases at the end: 2147483647 - (-1) = 2147483648 is one too large, so both fields
  // are empty, while -1 - (-2147483648) = 2147483647 just fits. The subtraction therefore has to
  // be done in more than 32 bits or be checked for overflow.
  const std::vector<Case> cases = {
      {"", "71", "-71", "-71"},
      {"Return1=72\r\nReturn2=78\r\n", "72", "6", "6"},
      {"Return1=72\r\nReturnRimA=3\r\n", "72", "3", ""},
      {"Return1=72\r\nReturnRimA=3\r\nReturnRimM=5\r\nReturn2=99\r\n", "72", "3", "5"},
      // An empty ReturnRimA counts as none, and the fallback overwrites Erpm.
      {"ReturnRimA=\r\nReturnRimM=5\r\nReturn2=80\r\n", "71", "9", "9"},
      {"ReturnRimM=5\r\n", "71", "-71", "-71"},
      // Return2 that is no number counts as 0; blanks around one are fine.
      {"Return1=72\r\nReturn2=abc\r\n", "72", "-72", "-72"},
      {"Return1=72\r\nReturn2= 78 \r\n", "72", "6", "6"},
      // Erp is converted as a job converts it: leading blanks only.
      {"Return1= 72\r\nReturn2=78\r\n", " 72", "6", "6"},
      {"Return1=72 \r\nReturn2=78\r\n", "72 ", "", ""},
      {"Return1=abc\r\nReturn2=78\r\n", "abc", "", ""},
      {"Return1=\r\nReturn2=78\r\n", "", "", ""},
      // A difference beyond 32 bits gives nothing; one at the limit is kept.
      {"Return1=-1\r\nReturn2=2147483647\r\n", "-1", "", ""},
      {"Return1=-2147483648\r\nReturn2=-1\r\n", "-2147483648", "2147483647", "2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    const FormatterSettings s = ReadFrom("[Position]\r\n" + c.position);
    EXPECT_EQ(s.fields.Erp, c.erp);
    EXPECT_EQ(s.fields.Erpa, c.erpa);
    EXPECT_EQ(s.fields.Erpm, c.erpm);
  }
}

// One text is read both as an integer and as a boolean. The defaults of these keys are 0 and
// false, so a refused text such as "12abc" and a real "0" look alike here.
TEST(QuilloxIniTest, IntegerAndBooleanKeys) {
  struct Case {
    std::string value;
    int32_t number;  // as RunXpos
    bool flag;       // as RunNormal
  };
  // A sign must touch its digits, so "- 1" is refused although outer blanks are allowed. The
  // lowest value is spelled -2147483647 - 1 because 2147483648 by itself does not fit a 32-bit
  // int.
  const std::vector<Case> cases = {
      {"120", 120, true},       {"-5", -5, true},
      {"+3", 3, true},          {" 7\t", 7, true},
      {"0", 0, false},          {"-0", 0, false},
      {"", 0, false},           {"12abc", 0, false},
      {"0x10", 0, false},       {"1.5", 0, false},
      {"yes", 0, false},        {"true", 0, false},
      {"- 1", 0, false},        {"2147483647", 2147483647, true},
      {"2147483648", 0, false}, {"-2147483648", -2147483647 - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.value + "]");
    // Sets all five keys to the same text, two integers and three booleans, so that a key read
    // with another kind than its neighbours shows up at once.
    const FormatterSettings s = ReadFrom(
        "[Other]\r\nRunXpos=" + c.value + "\r\nRunYpos=" + c.value + "\r\nRunNormal=" + c.value +
        "\r\nEndToExit=" + c.value + "\r\nTagJump=" + c.value + "\r\n");
    EXPECT_EQ(s.RunXpos, c.number);
    EXPECT_EQ(s.RunYpos, c.number);
    EXPECT_EQ(s.RunNormal, c.flag);
    EXPECT_EQ(s.fields.CExit, c.flag);
    EXPECT_EQ(s.TagJump, c.flag);
  }
}

// Follows the options from the INI text through the fields into the job, since a value that is
// read but dropped by ValidateSettings would have no effect on the layout.
TEST(QuilloxIniTest, LayoutOptionsAreOffUnlessSectionOtherTurnsThemOn) {
  EXPECT_EQ(ReadFrom("").fields.Layout, LayoutOptions{});
  struct Case {
    std::string other;  // lines of section Other
    LayoutOptions want;
  };
  // Members not named in an initializer keep their defaults, so each row also states that the
  // other options stay off. MailSafety 3 and -1 are valid numbers outside the known levels and
  // become 0; "x" is no number and gives the default, also 0.
  const Case cases[] = {
      {"KeepUrls=1\r\n", {.KeepUrls = true}},
      {"cleanbreaks=1\r\nReflow=0\r\n", {.CleanBreaks = true}},
      {"Reflow=2\r\n", {.Reflow = true}},
      {"MailSafety=1\r\n", {.MailSafety = 1}},
      {"MailSafety= 2\r\n", {.MailSafety = 2}},
      {"MailSafety=3\r\n", {}},
      {"MailSafety=-1\r\n", {}},
      {"MailSafety=x\r\n", {}},
      {"KeepUrls=1\r\nCleanBreaks=1\r\nReflow=1\r\nMailSafety=2\r\n",
       {.KeepUrls = true, .CleanBreaks = true, .Reflow = true, .MailSafety = 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    MainFormFields fields = ReadFrom("[Other]\r\n" + c.other).fields;
    EXPECT_EQ(fields.Layout, c.want);
    // The job gets them as they were read.
    const SettingsCheck check = ValidateSettings(fields, false);
    // ASSERT, not EXPECT: the next line dereferences `job`, which must not happen when the check
    // gave none. The other fields hold the defaults, which have to pass the numeric check for this
    // to work.
    ASSERT_TRUE(check.job.has_value());
    EXPECT_EQ(check.job->layout, c.want);
  }
  // A key of the table, so that --set and the window's INI reach it.
  for (const char* key : {"KeepUrls", "CleanBreaks", "Reflow", "MailSafety"}) {
    // The key is streamed into the message because this loop has no SCOPED_TRACE.
    EXPECT_EQ(SectionOfKey(key), std::optional<std::string>("Other")) << key;
  }
}

// Each empty key is paired with a missing one of the same section where it matters: PriFileInExt
// is empty while PriFileOutExt is absent and stays ".OUT", and TabExpandSpace is empty while
// IndentSpace stays "4".
TEST(QuilloxIniTest, TextKeysPresentButEmptyAreEmptyNotTheDefault) {
  const FormatterSettings s = ReadFrom(
      "[File]\r\nPriFileInExt=\r\nErrorFileOutExt=\r\nCurrentOpenDir=\r\n"
      "[Count]\r\nTabExpandSpace=\r\n[Strings]\r\nRefer=\r\n");
  EXPECT_EQ(s.fields.Epriin, "");
  EXPECT_EQ(s.fields.Epriout, ".OUT");
  EXPECT_EQ(s.fields.Eerrout, "");
  EXPECT_EQ(s.CurrentOpenDir, "");
  EXPECT_EQ(s.fields.Etabs, "");
  EXPECT_EQ(s.fields.Einds, "4");
  EXPECT_EQ(s.fields.Erefs, "");
}

TEST(QuilloxIniTest, TextKeysAreTakenAsTheyStand) {
  const std::string kRefs = Sjis("＞");
  // The last two characters have the trail byte 5C, the ASCII backslash, in Shift_JIS. A reader
  // that treated the backslash as an escape would damage them.
  const std::string kHead = Sjis("、。ソ表");
  const std::string wave = "C:\\" + Sjis("音") + "\\ding.wav";
  // The section and both keys are spelled in another case than in the key table, and must still be
  // found; the value ".mpp" must not be upper-cased by reading, since only a save does that.
  std::string content = "[file]\r\npostfileinext=.mpp\r\nWAVEFILE=" + wave + "\r\n";
  content += "[Strings]\r\n Refer = " + kRefs + " \r\n";
  content += "LineHeaderBoundary=" + kHead + "\r\n";
  content += "LineFooterBoundary=\"(\"\r\n";
  const FormatterSettings s = ReadFrom(content);
  EXPECT_EQ(s.fields.Epostin, ".mpp");
  EXPECT_EQ(s.wavefile, wave);
  // Blanks around the key name are dropped, but those after "=" and at the line's end belong to
  // the value: " Refer = X " reads as " X ". The quotes around the next value but one stay as
  // well.
  EXPECT_EQ(s.fields.Erefs, " " + kRefs + " ");
  EXPECT_EQ(s.fields.Ers, kHead);
  EXPECT_EQ(s.fields.Ere, "\"(\"");
}

// Starts from the defaults and changes an extension without a dot, one ending in a double-byte
// character, and two plain texts in lower case that must come through untouched.
TEST(QuilloxIniTest, SaveUpperCasesTheExtensionsOnly) {
  MainFormFields fields = ReadFrom("").fields;
  fields.Epriin = "txt";
  fields.Epriout = ".out" + Sjis("ヂ");  // 83 61: the trail byte "a" stays
  fields.Erefs = "re";
  fields.Ers = "abc";
  ProfileFile ini;
  WriteQuilloxIni(ini, fields, std::nullopt);
  EXPECT_EQ(ini.Read("File", "PriFileInExt"), "TXT");
  // Upper-casing byte by byte would turn 83 61 into 83 41, which is a different katakana, so the
  // conversion has to step over whole double-byte characters.
  EXPECT_EQ(ini.Read("File", "PriFileOutExt"), ".OUT" + Sjis("ヂ"));
  EXPECT_EQ(ini.Read("Strings", "Refer"), "re");
  EXPECT_EQ(ini.Read("Strings", "LineHeaderBoundary"), "abc");
  // The upper-casing goes into the file alone; the caller's fields, and with them what the window
  // shows, keep the typed case.
  EXPECT_EQ(fields.Epriin, "txt");
}

// Declining to keep the place and a window at exactly 0,0 write the same lines, so the next start
// cannot tell them apart. Negative coordinates are kept as they are.
TEST(QuilloxIniTest, SaveWritesThePositionOrZero) {
  struct Case {
    std::optional<std::pair<int32_t, int32_t>> position;
    std::string x, y;
  };
  for (const Case& c : {Case{std::nullopt, "0", "0"}, Case{std::pair{-10, 250}, "-10", "250"},
                        Case{std::pair{0, 0}, "0", "0"}}) {
    SCOPED_TRACE(c.x + "," + c.y);
    // Starting from 300 and 200 shows that nullopt overwrites an old position with 0 instead of
    // leaving it in the file.
    ProfileFile ini = ProfileFile::FromBytes("[Other]\r\nRunXpos=300\r\nRunYpos=200\r\n");
    WriteQuilloxIni(ini, ReadQuilloxIni(ini).fields, c.position);
    EXPECT_EQ(ini.Read("Other", "RunXpos"), c.x);
    EXPECT_EQ(ini.Read("Other", "RunYpos"), c.y);
    const FormatterSettings s = ReadQuilloxIni(ini);
    EXPECT_EQ(s.RunXpos, std::stoi(c.x));
    EXPECT_EQ(s.RunYpos, std::stoi(c.y));
  }
}

// Known keys missing from an existing section are added at that section's end, before its trailing
// blank line; missing sections follow at the end of the file. Comments, unknown keys such as
// Mystery and the order of the old lines stay.
TEST(QuilloxIniTest, SaveKeepsTheKeysItNeverWrites) {
  ProfileFile ini = ProfileFile::FromBytes(
      "; hand-edited\r\n"
      "[File]\r\n"
      "CurrentOpenDir=C:\\mail \r\n"
      "wavefile=ding.wav\r\n"
      "[Position]\r\n"
      "Return1=72\r\n"
      "Return2=78\r\n"
      "\r\n"
      "[Other]\r\n"
      "RunNormal=1\r\n"
      "TagJump=1\r\n"
      "Mystery=42\r\n");
  FormatterSettings s = ReadQuilloxIni(ini);
  // Computed as 78 - 72 by the fallback, as the file has no ReturnRimA yet.
  EXPECT_EQ(s.fields.Erpa, "6");
  EXPECT_EQ(s.fields.Erpm, "6");
  s.fields.CExit = true;
  WriteQuilloxIni(ini, s.fields, std::pair{5, 6});
  // Comparing the whole file catches moved or rewritten lines too, such as a lost trailing blank
  // in CurrentOpenDir, which a check of single keys could miss.
  EXPECT_EQ(ini.ToBytes(),
            "; hand-edited\r\n"
            "[File]\r\n"
            "CurrentOpenDir=C:\\mail \r\n"
            "wavefile=ding.wav\r\n"
            "PriFileInExt=.TXT\r\n"
            "PriFileOutExt=.OUT\r\n"
            "PostFileInExt=.MPP\r\n"
            "PostFileOutExt=.TXT\r\n"
            "ErrorFileOutExt=.ERR\r\n"
            "[Position]\r\n"
            "Return1=72\r\n"
            "Return2=78\r\n"
            "ReturnRimA=6\r\n"
            "ReturnRimM=6\r\n"
            "\r\n"
            "[Other]\r\n"
            "RunNormal=1\r\n"
            "TagJump=1\r\n"
            "Mystery=42\r\n"
            "EndToExit=1\r\n"
            "RunXpos=5\r\n"
            "RunYpos=6\r\n"
            "[Count]\r\n"
            "TabExpandSpace=4\r\n"
            "IndentSpace=4\r\n"
            "[Strings]\r\n"
            "Refer=>\r\n"
            "LineHeaderBoundary=\r\n"
            "LineFooterBoundary=\r\n");
  // Read again: the tolerances now come from ReturnRimA and ReturnRimM, and
  // the keys never written read as before.
  FormatterSettings expected = s;
  // `s` was read before the save, when the file had no position, so it still holds 0 and 0; only
  // these two members differ from what the save wrote.
  expected.RunXpos = 5;
  expected.RunYpos = 6;
  // The fallback is out of play now, because ReturnRimA=6 is in the file. The tolerances match
  // only because the save stored the computed values.
  EXPECT_EQ(ReadQuilloxIni(ini), expected);
  EXPECT_EQ(expected.CurrentOpenDir, "C:\\mail ");
  EXPECT_TRUE(expected.RunNormal);
  EXPECT_TRUE(expected.TagJump);
}

// Uses texts no job would accept, such as "x" for an indentation, because saving and reading do
// not validate. The extensions are already upper case, so the save does not change them.
TEST(QuilloxIniTest, SavedFieldsReadBackAsTheyWere) {
  MainFormFields fields;
  fields.Epriin = ".A";
  fields.Epriout = ".B";
  fields.Epostin = ".C";
  fields.Epostout = ".D";
  fields.Eerrout = ".E";
  fields.Erp = " 60";
  fields.Erpa = "";  // reads back through the fallback: Erpm too becomes -60
  fields.Erpm = "2";
  fields.Etabs = "8 ";
  fields.Einds = "x";
  fields.Erefs = "| ";
  fields.Ers = Sjis("、。");
  fields.Ere = Sjis("（「");
  fields.CExit = true;
  ProfileFile ini;
  WriteQuilloxIni(ini, fields, std::nullopt);
  // Goes through the bytes rather than reading `ini` directly, so that the trailing blanks and the
  // double-byte texts have to survive being written out and parsed again.
  const FormatterSettings s = ReadQuilloxIni(ProfileFile::FromBytes(ini.ToBytes()));
  MainFormFields expected = fields;
  // The empty Erpa is saved as an empty ReturnRimA, which triggers the fallback on reading: 0 - 60
  // = -60, the leading blank of " 60" being allowed. The saved "2" of Erpm is lost to it.
  expected.Erpa = "-60";
  expected.Erpm = "-60";
  EXPECT_EQ(s.fields, expected);
}

TEST(QuilloxIniTest, SectionOfKey) {
  struct Case {
    std::string key;
    std::optional<std::string> section;
  };
  // The spellings vary in case to show that matching ignores it. "File" is a section and not a
  // key, so it gives nullopt like an unknown or empty name.
  const std::vector<Case> cases = {
      {"PriFileInExt", "File"},
      {"priFILEoutEXT", "File"},
      {"PostFileInExt", "File"},
      {"PostFileOutExt", "File"},
      {"ErrorFileOutExt", "File"},
      {"Return1", "Position"},
      {"returnrima", "Position"},
      {"ReturnRimM", "Position"},
      {"Return2", "Position"},
      {"TABEXPANDSPACE", "Count"},
      {"IndentSpace", "Count"},
      {"Refer", "Strings"},
      {"LineHeaderBoundary", "Strings"},
      {"LineFooterBoundary", "Strings"},
      {"CurrentOpenDir", "File"},
      {"WaveFile", "File"},
      {"RunNormal", "Other"},
      {"RunXpos", "Other"},
      {"RunYpos", "Other"},
      {"EndToExit", "Other"},
      {"TagJump", "Other"},
      {"Return3", std::nullopt},
      {"", std::nullopt},
      {"File", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(SectionOfKey(c.key), c.section);
  }
}

// The way a command line sets one key: by its name alone, over a file.
TEST(QuilloxIniTest, AKeySetThroughItsSectionReachesItsSetting) {
  using Get = std::function<std::string(const FormatterSettings&)>;
  struct Case {
    std::string key, value;
    // Turns the setting under test into text, so that strings, integers and booleans fit one
    // table; two of them join Erp, Erpa or Erpm with "/" to show a side effect on the tolerances.
    Get get;
    std::string expected;
  };
  // ReturnRimM by itself has no effect: Erpa is empty, so the fallback overwrites Erpm with -71.
  // ReturnRimA by itself stops the fallback and leaves Erpm empty, hence "3/". Return2=80 gives 80
  // - 71 = 9.
  const std::vector<Case> cases = {
      {"priFileInExt", ".X", [](auto& s) { return s.fields.Epriin; }, ".X"},
      {"PriFileOutExt", ".X", [](auto& s) { return s.fields.Epriout; }, ".X"},
      {"PostFileInExt", ".X", [](auto& s) { return s.fields.Epostin; }, ".X"},
      {"PostFileOutExt", ".X", [](auto& s) { return s.fields.Epostout; }, ".X"},
      {"ErrorFileOutExt", ".X", [](auto& s) { return s.fields.Eerrout; }, ".X"},
      {"Return1", "60", [](auto& s) { return s.fields.Erp + "/" + s.fields.Erpa; }, "60/-60"},
      {"ReturnRimA", "3", [](auto& s) { return s.fields.Erpa + "/" + s.fields.Erpm; }, "3/"},
      {"ReturnRimM", "3", [](auto& s) { return s.fields.Erpm; }, "-71"},
      {"Return2", "80", [](auto& s) { return s.fields.Erpm; }, "9"},
      {"TabExpandSpace", "8", [](auto& s) { return s.fields.Etabs; }, "8"},
      {"IndentSpace", "2", [](auto& s) { return s.fields.Einds; }, "2"},
      {"Refer", "|", [](auto& s) { return s.fields.Erefs; }, "|"},
      {"LineHeaderBoundary", "x", [](auto& s) { return s.fields.Ers; }, "x"},
      {"LineFooterBoundary", "y", [](auto& s) { return s.fields.Ere; }, "y"},
      {"CurrentOpenDir", "/m", [](auto& s) { return s.CurrentOpenDir; }, "/m"},
      {"wavefile", "a.wav", [](auto& s) { return s.wavefile; }, "a.wav"},
      {"RunNormal", "1", [](auto& s) { return std::to_string(s.RunNormal); }, "1"},
      {"RunXpos", "9", [](auto& s) { return std::to_string(s.RunXpos); }, "9"},
      {"RunYpos", "9", [](auto& s) { return std::to_string(s.RunYpos); }, "9"},
      {"EndToExit", "1", [](auto& s) { return std::to_string(s.fields.CExit); }, "1"},
      {"tagjump", "1", [](auto& s) { return std::to_string(s.TagJump); }, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The file already has a section and a key in odd case, so the keys of section Other are
    // written into "[other]", and the last case has to change the existing tagJump=0.
    ProfileFile ini = ProfileFile::FromBytes("[other]\r\ntagJump=0\r\n");
    const auto section = SectionOfKey(c.key);
    ASSERT_TRUE(section.has_value());
    ini.Write(*section, c.key, c.value);
    EXPECT_EQ(c.get(ReadQuilloxIni(ini)), c.expected);
  }
}

// The file's texts are in the encoding it names, or UTF-8 after a byte
// order mark, or Shift_JIS; the drafts' encoding is its Encoding key alone.
TEST(QuilloxIniTest, TheTextsEncodingOfTheFile) {
  // The two encodings can differ: a byte order mark decides the texts' encoding only when Encoding
  // names no known one, and it never changes the drafts' encoding. With a mark and "latin1" the
  // texts are UTF-8 but the drafts Shift_JIS.
  struct Case {
    std::string bytes;
    TextEncoding texts, drafts;
  };
  const TextEncoding sjis = TextEncoding::kShiftJis, utf8 = TextEncoding::kUtf8;
  const std::vector<Case> cases = {
      {"", sjis, sjis},
      {"[Strings]\r\nRefer=>\r\n", sjis, sjis},
      {"\xEF\xBB\xBF[Strings]\r\nRefer=>\r\n", utf8, sjis},
      {"[File]\r\nEncoding=utf8\r\n", utf8, utf8},
      {"[File]\r\nEncoding=UTF-8\r\n", utf8, utf8},
      {"\xEF\xBB\xBF[File]\r\nEncoding=Shift_JIS\r\n", sjis, sjis},
      {"[File]\r\nEncoding=cp932\r\n", sjis, sjis},
      {"\xEF\xBB\xBF[File]\r\nEncoding=latin1\r\n", utf8, sjis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const FormatterSettings read = ReadQuilloxIni(ProfileFile::FromBytes(c.bytes));
    EXPECT_EQ(read.TextsEncoding, c.texts);
    EXPECT_EQ(read.fields.Encoding, c.drafts);
  }
}

// The first half converts there and back, the second half makes one field at a time fail and
// expects its INI key, which a caller can show to the user.
TEST(QuilloxIniTest, FieldTextsConvertToTheJobsEncodingOrNameTheirKey) {
  const TextEncoding sjis = TextEncoding::kShiftJis, utf8 = TextEncoding::kUtf8;
  MainFormFields fields = ReadQuilloxIni(ProfileFile()).fields;
  fields.Ers = Sjis("、。〜");
  fields.Erefs = Sjis("＞");
  fields.Epostin = Sjis(".下書き");
  // Conversion works in place, so a copy is converted and `fields` stays as the reference for the
  // way back.
  MainFormFields converted = fields;
  EXPECT_EQ(ConvertFieldTexts(converted, sjis, utf8), std::nullopt);
  // 〜 is 0x8160 in code page 932, which is ～ U+FF5E.
  EXPECT_EQ(converted.Ers, "、。～");
  EXPECT_EQ(converted.Erefs, "＞");
  EXPECT_EQ(converted.Epostin, ".下書き");
  EXPECT_EQ(converted.Erp, "71");
  EXPECT_EQ(ConvertFieldTexts(converted, utf8, sjis), std::nullopt);
  // The full-width tilde U+FF5E maps back to 0x8160, so the bytes are the original ones although
  // the character looked changed in UTF-8.
  EXPECT_EQ(converted, fields);
  EXPECT_EQ(ConvertFieldTexts(converted, sjis, sjis), std::nullopt);
  EXPECT_EQ(converted, fields);

  struct Case {
    // A pointer to member lets each row put its bad text into a different field.
    std::string MainFormFields::*member;
    std::string text;
    TextEncoding from, to;
    std::string key;
  };
  // In the first row the bracket has a Shift_JIS form and the small kana after it has none: one
  // such character is enough to refuse the whole field. The last row fails on the source side, as
  // FF never occurs in UTF-8.
  const std::vector<Case> cases = {
      {&MainFormFields::Ere, "「ㇰ", utf8, sjis, "LineFooterBoundary"},
      {&MainFormFields::Erefs, "▶", utf8, sjis, "Refer"},
      {&MainFormFields::Eerrout, ".é", utf8, sjis, "ErrorFileOutExt"},
      {&MainFormFields::Ers, "\x80", sjis, utf8, "LineHeaderBoundary"},  // no Shift_JIS
      {&MainFormFields::Erp, "\xFF", utf8, sjis, "Return1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The other fields hold ASCII defaults, which convert both ways, so the field set here is the
    // only one that can fail and the reported key is unambiguous.
    MainFormFields f = ReadQuilloxIni(ProfileFile()).fields;
    f.*(c.member) = c.text;
    const MainFormFields before = f;
    EXPECT_EQ(ConvertFieldTexts(f, c.from, c.to), c.key);
    // Also holds when fields before the failing one could have been converted: the result is all
    // or nothing, so the texts never end up in mixed encodings.
    EXPECT_EQ(f, before);
  }
}

// The user's file over the installed defaults: a text the user's file
// lacks comes from the defaults in the user's file's own encoding.
TEST(QuilloxIniTest, DefaultsFillTheUsersFileInItsOwnEncoding) {
  TempDir dir;
  // Sjis() can take this whole text, headers and key names included, because those are ASCII and
  // have the same bytes in both encodings.
  const std::string lists_utf8 = "[Strings]\r\nRefer=＞\r\nLineHeaderBoundary=、。」\r\n";
  struct Case {
    std::string own, defaults;
    std::string refer, head;  // as read from the merged file, in its own encoding
  };
  const std::vector<Case> cases = {
      // A UTF-8 file of the user's over the Shift_JIS defaults, by its key
      // or by its byte order mark.
      {"[File]\r\nEncoding=UTF-8\r\n", Sjis(lists_utf8), "＞", "、。」"},
      {"\xEF\xBB\xBF[Position]\r\nReturn1=60\r\n", Sjis(lists_utf8), "＞", "、。」"},
      // A Shift_JIS file over UTF-8 defaults.
      {"[Position]\r\nReturn1=60\r\n", "\xEF\xBB\xBF" + lists_utf8, Sjis("＞"), Sjis("、。」")},
      // The user's own value stays as it is.
      {"[File]\r\nEncoding=UTF-8\r\n[Strings]\r\nRefer=▶\r\n", Sjis(lists_utf8), "▶", "、。」"},
      // The same encoding: the defaults' bytes as they are.
      {"[Position]\r\nReturn1=60\r\n", Sjis(lists_utf8), Sjis("＞"), Sjis("、。」")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    // Both files are rewritten in each round, so no case sees the files of the one before.
    WriteBytes(dir.path() / "QUILLOX.INI", c.own);
    WriteBytes(dir.path() / "defaults.ini", c.defaults);
    SettingsLocation location;
    location.file = dir.path() / "QUILLOX.INI";
    location.defaults = dir.path() / "defaults.ini";
    ProfileFile ini;
    // The merge happens here, once per load; ReadQuilloxIni then sees a single file whose texts
    // are all in the user's encoding.
    ASSERT_TRUE(LoadQuilloxIni(location, &ini).ok());
    const FormatterSettings read = ReadQuilloxIni(ini);
    EXPECT_EQ(read.fields.Erefs, c.refer);
    EXPECT_EQ(read.fields.Ers, c.head);
  }
  // Without a file of the user's the defaults are read as they are.
  std::filesystem::remove(dir.path() / "QUILLOX.INI");
  // The defaults file is still the one the last case wrote, in Shift_JIS. The expected value below
  // depends on that, so a case added at the end of the table with other defaults would change it.
  SettingsLocation location;
  location.file = dir.path() / "QUILLOX.INI";
  location.defaults = dir.path() / "defaults.ini";
  ProfileFile ini;
  ASSERT_TRUE(LoadQuilloxIni(location, &ini).ok());
  EXPECT_EQ(ReadQuilloxIni(ini).fields.Ers, Sjis("、。」"));
}

TEST(QuilloxIniTest, IniPathFor) {
  struct Case {
    std::string executable, ini;
  };
  // Only the last extension is dropped, and only the file name is upper-cased: directories, digits
  // and "-" stay. A bare name gives a bare INI name with no directory in front.
  const std::vector<Case> cases = {
      {"/opt/q/bin/quillox", "/opt/q/bin/QUILLOX.INI"},
      {"/opt/q/bin/QUILLOX.EXE", "/opt/q/bin/QUILLOX.INI"},
      {"/x/crvl", "/x/CRVL.INI"},
      {"/opt/q/bin/crvl.exe", "/opt/q/bin/CRVL.INI"},
      {"/opt/日本/crvl-2", "/opt/日本/CRVL-2.INI"},
      {"/x/my-tool2.bin", "/x/MY-TOOL2.INI"},
      {"quillox", "QUILLOX.INI"},
      // A UTF-8 name: the letter after a multi-byte character is still a
      // letter (0x82 would be a Shift_JIS lead byte).
      {"/x/\xe3\x81\x82q", "/x/\xe3\x81\x82Q.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(IniPathFor(c.executable).string(), c.ini);
  }
}

}  // namespace
}  // namespace quillox
