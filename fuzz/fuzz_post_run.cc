// One whole post run on arbitrary files and settings, with an optional
// fault (the input layout is in post_run_job.h); fuzz_post_run_reference
// compares the same jobs with a clean run.
//
// Checked for every run: it ends; every file is closed; the status is ok,
// or the fault's own OpenFailed (with its warning) or IoError; a failed
// close of a file the run opened fails the run, except that of the error
// file of a run without messages, which is discarded, never closed; after
// an IoError the error file is still there; after success the error file
// exists exactly when something was reported and holds exactly the
// report's lines, each in the message-line layout; every output line ends
// with CR LF (except in a file whose write failed, by the fault or on the
// full disk; a good run has no failed write).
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
#include <vector>

#include "engine/message_texts.h"
#include "base/status.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/post_run_job.h"

namespace {

using quillox::Status;
using quillox::fuzz::CheckCrLfLines;
using quillox::fuzz::CheckMessageLine;
using quillox::fuzz::Fault;
using quillox::fuzz::kDiskSize;
using quillox::fuzz::kJobError;
using quillox::fuzz::kJobInput;
using quillox::fuzz::kJobOutput;
using quillox::fuzz::Opened;
using quillox::fuzz::PostJob;
using quillox::fuzz::PostOutcome;
using quillox::fuzz::WellFormed;
namespace texts = quillox::texts;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PostJob job = quillox::fuzz::ReadPostJob(data, size);
  // The message checks below know the fixed message texts, not the mail
  // check's lists of characters: the mail check is compared across buffer
  // sizes by fuzz_post_run_reference.
  job.mail_safety = 0;
  PostOutcome run;
  quillox::fuzz::RunPostJob(job, run);
  const quillox::testing::MemoryFileSystem& fs = run.fs;
  const quillox::testing::RecordingHost& host = run.host;
  const Status& status = run.status;
  const Fault fault = job.fault;
  const std::string& fault_file = job.fault_file;

  FUZZ_CHECK(fs.open_files() == 0, status.file());
  const bool main_file =
      fault_file == kJobInput || fault_file == kJobOutput || fault_file == kJobError;

  switch (status.code()) {
    case Status::Code::kOk:
      FUZZ_CHECK(host.warnings.empty(), host.warnings.front());
      FUZZ_CHECK(!fs.WriteFailed(kJobOutput) && !fs.WriteFailed(kJobError), fault_file);
      FUZZ_CHECK(!(fault == Fault::kOpen && main_file), fault_file);
      // A good run without messages discards its empty error file instead
      // of closing it: a close fault on it never shows. Every other file
      // the run opened is closed, and its close fault must fail the run.
      FUZZ_CHECK(!(fault == Fault::kClose && (main_file || Opened(fs, fault_file)) &&
                   !(fault_file == kJobError && host.report.empty())),
                 fault_file);
      if (host.report.empty()) {
        FUZZ_CHECK(!fs.Exists(kJobError), fs.Get(kJobError));
      } else {
        FUZZ_CHECK(fs.Exists(kJobError), host.report.front());
      }
      break;
    case Status::Code::kOpenFailed: {
      FUZZ_CHECK(fault == Fault::kOpen && main_file && status.file() == fault_file, status.file());
      FUZZ_CHECK(host.warnings.size() == 1, status.file());
      const std::string expected =
          std::string(fault_file == kJobInput ? texts::kCannotOpenForRead
                                              : texts::kCannotOpenForWrite) +
          fault_file;
      FUZZ_CHECK(host.warnings[0] == expected, host.warnings[0]);
      // Nothing takes its name: the output is written whole or not at all.
      FUZZ_CHECK(!fs.Exists(kJobOutput), fault_file);
      FUZZ_CHECK(!fs.Exists(kJobError), fault_file);
      return 0;
    }
    case Status::Code::kIoError: {
      const bool capped = (status.file() == kJobOutput || status.file() == kJobError) &&
                          fs.Written(status.file()).size() == kDiskSize;
      FUZZ_CHECK(
          capped || (fault != Fault::kNone && fault != Fault::kOpen && status.file() == fault_file),
          status.file());
      FUZZ_CHECK(status.errnum() != 0, status.file());
      FUZZ_CHECK(host.warnings.empty(), host.warnings.front());
      // The error file stays after an error, even when empty, unless it
      // could not be closed itself; the output is kept only after a good run.
      FUZZ_CHECK(fs.Exists(kJobError) || (fault == Fault::kClose && fault_file == kJobError),
                 status.file());
      FUZZ_CHECK(!fs.Exists(kJobOutput), status.file());
      break;
    }
  }

  // Whole lines everywhere, except in a file whose write failed: by the
  // fault, or on the full disk. Both files can fail in one run, whichever
  // the status names.
  const auto cut = [&](const char* name) { return fs.WriteFailed(name); };
  if (!cut(kJobOutput)) {
    FUZZ_CHECK(fs.Exists(kJobOutput) == status.ok(), kJobOutput);
    // @incn copies a line piece by piece as it reads it: a read error
    // leaves the first pieces of that line, without a line end.
    const bool read_cut = status.code() == Status::Code::kIoError && fault == Fault::kRead;
    const std::vector<std::string> lines = CheckCrLfLines(fs.Written(kJobOutput), read_cut);
    if (job.well_formed) {
      for (const std::string& line : lines) FUZZ_CHECK(WellFormed(line), line);
    }
  }
  if (fs.Exists(kJobError) && !cut(kJobError)) {
    const std::vector<std::string> lines = CheckCrLfLines(fs.Get(kJobError));
    FUZZ_CHECK(lines == host.report, fs.Get(kJobError));
    for (const std::string& line : lines) CheckMessageLine(line, job.tag_jump);
  }
  return 0;
}
