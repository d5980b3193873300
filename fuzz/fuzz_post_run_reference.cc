// The post-run jobs of fuzz_post_run (the input layout is in
// post_run_job.h), each against the same job run with the default buffer
// and without the fault.
//
// The files do not depend on the buffer size: a run with the default
// buffer and no fault writes the same bytes (both only a prefix of the
// other when the disk is full, which a small buffer sees sooner), and with
// a fault the files are a prefix of what the run without the fault writes
// (nothing made of a line cut by a read error, nothing out of order); only
// a failed open of an included file changes what follows, so such jobs are
// not compared. Jobs with neither a fault nor another buffer have nothing
// to compare with. With the mail check on, its look ahead over the lines
// the reader's buffer holds, which a small buffer cuts at every read, is
// compared with it so too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/status.h"
#include "engine/text_file.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/post_run_job.h"

namespace {

using quillox::Status;
using quillox::fuzz::Fault;
using quillox::fuzz::IsPrefix;
using quillox::fuzz::kJobError;
using quillox::fuzz::kJobOutput;
using quillox::fuzz::PostJob;
using quillox::fuzz::PostOutcome;
using quillox::fuzz::ReadPostJob;
using quillox::fuzz::RunPostJob;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PostJob job = ReadPostJob(data, size);
  const Fault fault = job.fault;
  if (fault == Fault::kOpen ||
      (fault == Fault::kNone && job.buffer_size == quillox::kDefaultTextBufferSize)) {
    return 0;
  }
  PostOutcome run;
  RunPostJob(job, run);
  const quillox::testing::MemoryFileSystem& fs = run.fs;
  const Status& status = run.status;

  // The same job with the default buffer and without the fault.
  PostJob clean = job;
  clean.fault = Fault::kNone;
  clean.buffer_size = quillox::kDefaultTextBufferSize;
  PostOutcome reference;
  RunPostJob(clean, reference);
  // A full disk is seen when a buffer is handed to the file: with a small
  // buffer sooner, after fewer lines.
  const bool full = !status.ok() || !reference.status.ok();
  for (const char* name : {kJobOutput, kJobError}) {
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
