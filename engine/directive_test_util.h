// What the tests of the directives with arguments share: whole post runs on
// in-memory files, the expected message lines built by hand, and the
// engine's message texts written out as the user reads them.
#ifndef QUILLOX_ENGINE_DIRECTIVE_TEST_UTIL_H_
#define QUILLOX_ENGINE_DIRECTIVE_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/messages.h"
#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox {

// Settings as a test failure shows them.
inline void PrintTo(const iniT& i, std::ostream* os) {
  *os << "{refs \"" << i.refs << "\" rp " << i.rp << " rpa " << i.rpa << " rpm " << i.rpm
      << " rs \"" << i.rs << "\" re \"" << i.re << "\" tabs " << i.tabs << " inds " << i.inds
      << "}";
}

}  // namespace quillox

namespace quillox::testing {

// A message line of the error file with TagJump off: the file name, a
// blank, the input line number right-aligned in 5 columns, " : ", the
// message and, when given, " output = " and the output line number.
inline std::string Msg(std::string_view name, int in_no, std::string_view text, int out_no = -1) {
  const std::string number = std::to_string(in_no);
  std::string line(name);
  line += ' ';
  if (number.size() < 5) line.append(5 - number.size(), ' ');
  line += number;
  line += " : ";
  line += text;
  if (out_no >= 0) line += " output = " + std::to_string(out_no);
  return line;
}

// The messages, converted from the text the user reads, so that a wrong
// byte in the engine's own table shows up here.
namespace expected {
inline std::string SepArg1() { return Sjis("@sep の第一引数は半角１文字です"); }
inline std::string SepArg3() { return Sjis("@sep の第３引数は半角で c,t,b のどれかです"); }
inline std::string SepArg4() { return Sjis("@sep の第４引数は数値です"); }
inline std::string SepTooMany() { return Sjis("@sep の引数は最大４個です"); }
inline std::string SetvRp1() { return Sjis("@setv(rp1,**) の ** は数値指定です"); }
inline std::string SetvRp2() { return Sjis("@setv(rp2,**) の ** は数値指定です"); }
inline std::string SetvTabs() { return Sjis("@setv(tabs,**) の ** は数値指定です"); }
inline std::string SetvInds() { return Sjis("@setv(inds,**) の ** は数値指定です"); }
inline std::string SetvArgCount() { return Sjis("@setv の引数が２個ではありません"); }
inline std::string SetvBadKey() { return Sjis("@setv の第１引数がおかしいです"); }
inline std::string IncnMissing() { return Sjis("@incn の入力ファイルがありません"); }
inline std::string InclMissing() { return Sjis("@incl の入力ファイルがありません"); }
inline std::string InclNested() { return Sjis("@incl は多重インクルードはサポートしていません"); }
inline std::string NopAtEnd() { return Sjis("@nop のままファイルが終了しています"); }
inline std::string TooLong() { return Sjis("行長が許容範囲を超えました"); }
inline std::string TooShort() { return Sjis("(warning) 改行が許容範囲より短いです"); }
}  // namespace expected

// Settings with small, distinct values: rp 20, rpa 3, rpm 6, tabs 4,
// inds 4, refs ">", no prohibited characters. A line of 23 bytes or more is
// too long; a wrapped line of 14 bytes or less is too short.
inline iniT SmallSettings() {
  iniT ini;
  ini.refs = ">";
  ini.rp = 20;
  ini.rpa = 3;
  ini.rpm = 6;
  ini.tabs = 4;
  ini.inds = 4;
  return ini;
}

struct JobResult {
  std::vector<std::string> out;  // lines of the output file
  std::vector<std::string> err;  // lines of the error file (none: removed)
};

// A gtest fixture running whole post jobs of TEST.MPP in the job directory
// "/job/" of an in-memory file system, with SmallSettings.
class DirectiveTest : public ::testing::Test, public EngineFixture {
 public:
  DirectiveTest() {
    UseSettings(SmallSettings());
    SetJobDir(engine, kDir);
  }

  // Writes an included file (or any other) into the job directory.
  void PutFile(std::string_view name, std::string_view content) {
    fs.Put(std::string(kDir) + std::string(name), content);
  }

  // Runs the main file made of `lines` and checks what every run must
  // satisfy: it succeeds, leaves no file open, shows no warning box, puts
  // the error file's lines into the report window, and removes an error
  // file that stayed empty.
  JobResult Run(const std::vector<std::string>& lines) {
    JobResult r;
    const Status status = RunPost(JoinCrLf(lines));
    EXPECT_TRUE(status.ok()) << status.file();
    EXPECT_EQ(fs.open_files(), 0);
    EXPECT_TRUE(host.warnings.empty());
    const std::string out = std::string(kDir) + "TEST.TXT";
    const std::string err = std::string(kDir) + "TEST.ERR";
    EXPECT_TRUE(fs.Exists(out));
    r.out = Lines(out);
    r.err = Lines(err);
    if (fs.Exists(err)) {
      EXPECT_FALSE(r.err.empty()) << "an empty error file stayed";
    }
    EXPECT_EQ(host.report, r.err) << "report window and error file differ";
    return r;
  }

  // How often `name` (in the job directory) was opened for reading.
  int OpenCount(std::string_view name) const {
    int n = 0;
    for (const std::string& read : fs.reads()) n += read == std::string(kDir) + std::string(name);
    return n;
  }

  static constexpr char kDir[] = "/job/";
};

}  // namespace quillox::testing

#endif  // QUILLOX_ENGINE_DIRECTIVE_TEST_UTIL_H_
