// Whole post runs on arbitrary files and settings, with an optional fault.
//
// Input layout: 12 header bytes, then the texts of the files.
//   0  bit 0 TagJump; bit 1 well-formed mode (see below); bits 2-4 the text
//      files' buffer size; bits 5-7 a fault: 0-3 none, 4 a read, 5 a write,
//      6 a close, 7 an open that fails
//   1  the faulty file (low 3 bits) and the high part of the fault position
//   2  the low byte of the fault position
//   3-7  rp, rpa, rpm, tabs, inds (ChooseNumber)
//   8-10 refs, rs, re (ChooseText; raw texts follow the header in order)
// The rest is cut at form feeds (0x0C) into the main file dir/TEST.MPP and
// the files it may include: A.MPP, B.TXT, SUB/C.MPP, LONGINCLUDENAME.MPP
// and D, all in dir/. dir/SUB and dir/DIR.MPP are directories. As on disk,
// a file open for writing cannot be opened for reading.
//
// Checked for every run: it ends; every file is closed; the status is ok,
// or the fault's own OpenFailed (with its warning) or IoError; a failed
// close of a file the run opened fails the run, except that of the error
// file of a run without messages, which is discarded, never closed; after
// an IoError the error file is still there; after success the error file
// exists exactly when something was reported and holds exactly the
// report's lines, each in the message-line layout; every output line ends
// with CR LF (except in a file whose write failed, by the fault or on the
// full disk; a good run has no failed write). The files do not depend on
// the buffer size: a run with the default buffer and no fault writes the
// same bytes, and with a fault the files are a prefix of what the run
// without the fault writes (nothing made of a line cut by a read error,
// nothing out of order); only a failed open of an included file changes
// what follows.
//
// In well-formed mode every text (files and settings) holds only whole
// double-byte characters. Every output line is then made of pieces that
// each hold only whole characters: whole tokens, a prefix of blanks, marks
// and digits, blanks from tabs, separator fill (a one-byte argument, which
// can never be a lead byte here) and titles cut at character starts, and
// copies of whole input lines. So every output line must be well formed
// too: no double-byte character of the input is ever split. Without that
// mode a lead byte may stand before a blank, a zero byte or a line end,
// and the engine's byte-wise trimming and line ends are entitled to
// separate them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/message_texts.h"
#include "engine/post_run.h"
#include "engine/run_state.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/sharing_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"

namespace {

using quillox::Status;
using quillox::fuzz::CheckCrLfLines;

constexpr char kDir[] = "dir/";
constexpr char kInput[] = "dir/TEST.MPP";
constexpr char kOutput[] = "dir/TEST.TXT";
constexpr char kError[] = "dir/TEST.ERR";
const char* const kParts[] = {
    kInput, "dir/A.MPP", "dir/B.TXT", "dir/SUB/C.MPP", "dir/LONGINCLUDENAME.MPP", "dir/D"};
const char* const kFaultFiles[] = {
    kInput, kOutput, kError, "dir/A.MPP", "dir/B.TXT", "dir/SUB/C.MPP", "dir/LONGINCLUDENAME.MPP",
    "dir/D"};
// The size of the disk: past it a written file fails as a full disk does.
// Huge settings (indentation, widths) write tens of megabytes; a small disk
// keeps every run short, so that the search covers many more jobs, and
// makes the full disk a common outcome whose checks run often.
constexpr size_t kWriteCap = 256 << 10;

enum class Fault { kNone, kRead, kWrite, kClose, kOpen };

// Whether the run opened `name` for reading (it tried, and the file is
// there; included files are never written).
bool Opened(const quillox::testing::MemoryFileSystem& fs, const std::string& name) {
  if (!fs.Exists(name)) return false;
  for (const std::string& r : fs.reads()) {
    if (r == name) return true;
  }
  return false;
}

struct Job {
  quillox::iniT ini;
  bool tag_jump = false;
  size_t buffer_size = 0;
  std::vector<std::string> parts;  // contents of kParts
  Fault fault = Fault::kNone;
  std::string fault_file;
  size_t fault_pos = 0;
};

struct Outcome {
  quillox::testing::MemoryFileSystem fs;
  quillox::testing::RecordingHost host;
  Status status;
};

void Run(const Job& job, Outcome& out) {
  quillox::testing::MemoryFileSystem& fs = out.fs;
  fs.AddDirectory("dir/SUB");
  fs.AddDirectory("dir/DIR.MPP");
  for (size_t i = 0; i < job.parts.size(); ++i) fs.Put(kParts[i], job.parts[i]);
  auto& faults = fs.faults();
  switch (job.fault) {
    case Fault::kNone:
      break;
    case Fault::kRead:
      faults.read_at[job.fault_file] = job.fault_pos;
      break;
    case Fault::kWrite:
      faults.write_at[job.fault_file] = job.fault_pos;
      break;
    case Fault::kClose:
      faults.fail_close.insert(job.fault_file);
      break;
    case Fault::kOpen:
      faults.fail_open.insert(job.fault_file);
      break;
  }
  for (const char* name : {kOutput, kError}) faults.write_at.emplace(name, kWriteCap);

  // Files open for writing cannot be read, as on disk: an @incn of the
  // run's own output finds no file.
  quillox::fuzz::SharingFileSystem sharing(fs);
  quillox::Engine e(out.host, sharing);
  e.orgIni = job.ini;
  e.curIni = job.ini;
  e.PriFileInExt = ".TXT";
  e.PriFileOutExt = ".OUT";
  e.PostFileInExt = ".MPP";
  e.PostFileOutExt = ".TXT";
  e.ErrorFileOutExt = ".ERR";
  e.TagJump = job.tag_jump;
  e.textBufferSize = job.buffer_size;
  quillox::SetJobDir(e, kDir);
  quillox::SetJobName(e, "TEST.MPP");
  out.status = quillox::PostRun(e);
}

bool IsPrefix(std::string_view prefix, std::string_view whole) {
  return prefix.size() <= whole.size() && whole.substr(0, prefix.size()) == prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillox::fuzz::ByteReader in(data, size);
  const uint8_t flags = in.Byte();
  const uint8_t fault_file_byte = in.Byte();
  const uint8_t fault_pos_byte = in.Byte();
  Job job;
  job.tag_jump = flags & 1;
  const bool well_formed = flags & 2;
  job.buffer_size = quillox::fuzz::ChooseBufferSize((flags >> 2) & 7);
  const int fault_kind = flags >> 5;
  job.fault = fault_kind < 4    ? Fault::kNone
              : fault_kind == 4 ? Fault::kRead
              : fault_kind == 5 ? Fault::kWrite
              : fault_kind == 6 ? Fault::kClose
                                : Fault::kOpen;
  job.fault_file = kFaultFiles[fault_file_byte & 7];
  job.fault_pos = static_cast<size_t>(fault_file_byte >> 3) << 8 | fault_pos_byte;

  quillox::iniT& ini = job.ini;
  ini.rp = quillox::fuzz::ChooseNumber(in.Byte());
  ini.rpa = quillox::fuzz::ChooseNumber(in.Byte());
  ini.rpm = quillox::fuzz::ChooseNumber(in.Byte());
  ini.tabs = quillox::fuzz::ChooseNumber(in.Byte());
  ini.inds = quillox::fuzz::ChooseNumber(in.Byte());
  const uint8_t refs_sel = in.Byte();
  const uint8_t rs_sel = in.Byte();
  const uint8_t re_sel = in.Byte();
  in.Byte();  // reserved
  ini.refs = quillox::fuzz::ChooseText(refs_sel, quillox::fuzz::ReferenceTexts(), in);
  ini.rs = quillox::fuzz::ChooseText(rs_sel, quillox::fuzz::HeadProhibitedTexts(), in);
  ini.re = quillox::fuzz::ChooseText(re_sel, quillox::fuzz::EndProhibitedTexts(), in);
  // A settings text comes from one line of the INI file: it holds no LF.
  for (std::string* text : {&ini.refs, &ini.rs, &ini.re}) {
    std::erase(*text, '\n');
    if (well_formed) *text = quillox::fuzz::MakeWellFormed(*text);
  }
  std::string_view rest = in.Rest();
  for (size_t i = 0; i < std::size(kParts); ++i) {
    size_t cut = rest.find('\f');
    if (i + 1 == std::size(kParts)) cut = std::string_view::npos;
    std::string part(rest.substr(0, cut));
    if (well_formed) part = quillox::fuzz::MakeWellFormed(part);
    job.parts.push_back(std::move(part));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }

  Outcome run;
  Run(job, run);
  const quillox::testing::MemoryFileSystem& fs = run.fs;
  const quillox::testing::RecordingHost& host = run.host;
  const Status& status = run.status;
  const Fault fault = job.fault;
  const std::string& fault_file = job.fault_file;

  FUZZ_CHECK(fs.open_files() == 0, status.file());
  const bool main_file = fault_file == kInput || fault_file == kOutput || fault_file == kError;

  switch (status.code()) {
    case Status::Code::kOk:
      FUZZ_CHECK(host.warnings.empty(), host.warnings.front());
      FUZZ_CHECK(!fs.WriteFailed(kOutput) && !fs.WriteFailed(kError), fault_file);
      FUZZ_CHECK(!(fault == Fault::kOpen && main_file), fault_file);
      // A good run without messages discards its empty error file instead
      // of closing it: a close fault on it never shows. Every other file
      // the run opened is closed, and its close fault must fail the run.
      FUZZ_CHECK(!(fault == Fault::kClose && (main_file || Opened(fs, fault_file)) &&
                   !(fault_file == kError && host.report.empty())),
                 fault_file);
      if (host.report.empty()) {
        FUZZ_CHECK(!fs.Exists(kError), fs.Get(kError));
      } else {
        FUZZ_CHECK(fs.Exists(kError), host.report.front());
      }
      break;
    case Status::Code::kOpenFailed: {
      FUZZ_CHECK(fault == Fault::kOpen && main_file && status.file() == fault_file, status.file());
      FUZZ_CHECK(host.warnings.size() == 1, status.file());
      const std::string expected =
          std::string(fault_file == kInput ? quillox::texts::kCannotOpenForRead
                                           : quillox::texts::kCannotOpenForWrite) +
          fault_file;
      FUZZ_CHECK(host.warnings[0] == expected, host.warnings[0]);
      // Nothing takes its name: the output is written whole or not at all.
      FUZZ_CHECK(!fs.Exists(kOutput), fault_file);
      FUZZ_CHECK(!fs.Exists(kError), fault_file);
      return 0;
    }
    case Status::Code::kIoError: {
      const bool capped = (status.file() == kOutput || status.file() == kError) &&
                          fs.Written(status.file()).size() == kWriteCap;
      FUZZ_CHECK(
          capped || (fault != Fault::kNone && fault != Fault::kOpen && status.file() == fault_file),
          status.file());
      FUZZ_CHECK(status.errnum() != 0, status.file());
      FUZZ_CHECK(host.warnings.empty(), host.warnings.front());
      // The error file stays after an error, even when empty, unless it
      // could not be closed itself; the output is kept only after a good run.
      FUZZ_CHECK(fs.Exists(kError) || (fault == Fault::kClose && fault_file == kError),
                 status.file());
      FUZZ_CHECK(!fs.Exists(kOutput), status.file());
      break;
    }
  }

  // Whole lines everywhere, except in a file whose write failed: by the
  // fault, or on the full disk. Both files can fail in one run, whichever
  // the status names.
  const auto cut = [&](const char* name) { return fs.WriteFailed(name); };
  if (!cut(kOutput)) {
    FUZZ_CHECK(fs.Exists(kOutput) == status.ok(), kOutput);
    // @incn copies a line piece by piece as it reads it: a read error
    // leaves the first pieces of that line, without a line end.
    const bool read_cut = status.code() == Status::Code::kIoError && fault == Fault::kRead;
    const std::vector<std::string> lines = CheckCrLfLines(fs.Written(kOutput), read_cut);
    if (well_formed) {
      for (const std::string& line : lines) FUZZ_CHECK(quillox::fuzz::WellFormed(line), line);
    }
  }
  if (fs.Exists(kError) && !cut(kError)) {
    const std::vector<std::string> lines = CheckCrLfLines(fs.Get(kError));
    FUZZ_CHECK(lines == host.report, fs.Get(kError));
    for (const std::string& line : lines) quillox::fuzz::CheckMessageLine(line, job.tag_jump);
  }

  // The same job with the default buffer and without the fault.
  if (fault == Fault::kOpen ||
      (fault == Fault::kNone && job.buffer_size == quillox::kDefaultTextBufferSize)) {
    return 0;
  }
  Job clean = job;
  clean.fault = Fault::kNone;
  clean.buffer_size = quillox::kDefaultTextBufferSize;
  Outcome reference;
  Run(clean, reference);
  // A full disk is seen when a buffer is handed to the file: with a small
  // buffer sooner, after fewer lines.
  const bool full = !status.ok() || !reference.status.ok();
  for (const char* name : {kOutput, kError}) {
    // What each run wrote, kept or not.
    const std::string& got = fs.Written(name);
    const std::string& want = reference.fs.Written(name);
    if (fault == Fault::kNone && full) {
      FUZZ_CHECK(IsPrefix(got, want) || IsPrefix(want, got), got);
    } else if (fault == Fault::kNone) {
      if (got != want) {
        size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
        const size_t from = at < 200 ? 0 : at - 200;
        quillox::fuzz::Fail(
            std::string(name) + " depends on the buffer size, from byte " + std::to_string(at),
            got.substr(from, 400) + "\n=== with the default buffer ===\n" + want.substr(from, 400));
      }
      FUZZ_CHECK(fs.Exists(name) == reference.fs.Exists(name), name);
    } else {
      FUZZ_CHECK(IsPrefix(got, want), got + "\n=== without the fault ===\n" + want);
    }
  }
  if (fault == Fault::kNone && status.ok()) FUZZ_CHECK(reference.status.ok(), status.file());
  return 0;
}
