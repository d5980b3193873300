/*
 * Runs the engine on files held in memory and gives tests its results as lines without their CR
 * LF. EngineFixture puts the input in its file system, sets the job name and runs the job; its
 * engine, host and files live on between runs, so a second job sees what the first one left.
 * WrapOne bypasses the job and calls the line wrapper on an engine of its own.
 */
#include "testing/engine_fixture.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdlib>

#include "engine/wrapper.h"
#include "testing/sjis.h"

namespace quillox::testing {

std::string Sjis(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string in(utf8);
  // Sized for the worst case, then cut to what iconv used: 、 is 3 bytes in UTF-8, so out starts
  // with 10, 2 are written, dst_left is 8 and 2 remain.
  std::string out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
    ADD_FAILURE() << "not representable in code page 932: " << utf8;
  }
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

iniT DefaultSettings() {
  iniT ini;
  ini.refs.assign(1, '>');
  ini.rp = 71;
  ini.tabs = 4;
  ini.inds = 4;
  return ini;
}

iniT WorkedExampleSettings() {
  iniT ini = DefaultSettings();
  // In ReferenceWrapLine these numbers report a written line of 23 bytes or more (20 + 3) as too
  // long, and one of 14 or fewer (20 - 6) as too short while a token is still waiting.
  ini.rp = 20;
  ini.rpa = 3;
  ini.rpm = 6;
  ini.rs = Sjis("\u3001\u3002\u300d");  // 、。」
  ini.re = Sjis("\u300c");              // 「
  return ini;
}

std::vector<std::string> SplitCrLf(std::string_view content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t nl = content.find('\n', start);
    if (nl == std::string_view::npos) {
      ADD_FAILURE() << "last line without CR LF";
      lines.emplace_back(content.substr(start));
      break;
    }
    // ADD_FAILURE records the failure and the split goes on. The test for nl == start keeps the
    // look back from leaving the line, and below it keeps the length from wrapping around.
    if (nl == start || content[nl - 1] != '\r') ADD_FAILURE() << "line end without CR";
    lines.emplace_back(content.substr(start, nl > start ? nl - start - 1 : 0));
    start = nl + 1;
  }
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

EngineFixture::EngineFixture() { UseSettings(DefaultSettings()); }

void EngineFixture::UseSettings(const iniT& settings) {
  engine.orgIni = settings;
  engine.curIni = settings;
  engine.PriFileInExt = ".TXT";
  engine.PriFileOutExt = ".OUT";
  engine.PostFileInExt = ".MPP";
  engine.PostFileOutExt = ".TXT";
  engine.ErrorFileOutExt = ".ERR";
}

Status EngineFixture::RunPost(std::string_view input, std::string_view name) {
  fs.Put(engine.jobDir + std::string(name), input);
  SetJobName(engine, name);
  return PostRun(engine);
}

Status EngineFixture::RunPri(std::string_view input, std::string_view name) {
  fs.Put(engine.jobDir + std::string(name), input);
  SetJobName(engine, name);
  return PriRun(engine);
}

std::vector<std::string> EngineFixture::Lines(std::string_view file) const {
  // Get throws for a name that is not there.
  if (!fs.Exists(file)) return {};
  return SplitCrLf(fs.Get(file));
}

std::vector<std::string> WrapOne(const iniT& settings, std::string_view line, PostRunState state,
                                 std::vector<std::string>* messages) {
  // Declared first and so destroyed last, because a memory file's destructor still lowers the open
  // count in fs.
  MemoryFileSystem fs;
  RecordingHost host;
  Engine engine(host, fs);
  engine.orgIni = settings;
  engine.curIni = settings;
  engine.jobName = "TEST.MPP";
  engine.firstReport = true;
  std::unique_ptr<OutputFile> out, err;
  EXPECT_TRUE(fs.OpenForWrite("out", &out).ok());
  EXPECT_TRUE(fs.OpenForWrite("err", &err).ok());
  engine.outFile.Attach(std::move(out), "out");
  engine.errFile.Attach(std::move(err), "err");
  engine.lineBuf.assign(line);
  engine.lineBuf.push_back('\0');
  WrapLine(engine, state);
  // Get finds the output under its name once the file has closed well, so both closes come before
  // the reads.
  engine.outFile.Close();
  engine.errFile.Close();
  if (messages != nullptr) *messages = SplitCrLf(fs.Get("err"));
  return SplitCrLf(fs.Get("out"));
}

}  // namespace quillox::testing
