// A whole post run on arbitrary files and settings, with an optional fault,
// read from a fuzz input; shared by the post-run fuzz targets.
//
// Input layout: 12 header bytes, then the texts of the files.
//   0  bit 0 TagJump; bit 1 well-formed mode; bits 2-4 the text files'
//      buffer size; bits 5-7 a fault: 0-3 none, 4 a read, 5 a write,
//      6 a close, 7 an open that fails
//   1  the faulty file (low 3 bits) and the high part of the fault position
//   2  the low byte of the fault position
//   3-7  rp, rpa, rpm, tabs, inds (ChooseNumber)
//   8-10 refs, rs, re (ChooseText; raw texts follow the header in order)
//   11 bits 0-1 MailSafety (0 and 3 leave it off)
// The rest is cut at form feeds (0x0C) into the main file dir/TEST.MPP and
// the files it may include: A.MPP, B.TXT, SUB/C.MPP, LONGINCLUDENAME.MPP
// and D, all in dir/. dir/SUB and dir/DIR.MPP are directories. As on disk,
// a file open for writing cannot be opened for reading.
//
// In well-formed mode every text (files and settings) holds only whole
// double-byte characters (see fuzz_post_run.cc for what that promises).
#ifndef QUILLOX_FUZZ_POST_RUN_JOB_H_
#define QUILLOX_FUZZ_POST_RUN_JOB_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_state.h"
#include "base/status.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"

namespace quillox::fuzz {

inline constexpr char kJobInput[] = "dir/TEST.MPP";
inline constexpr char kJobOutput[] = "dir/TEST.TXT";
inline constexpr char kJobError[] = "dir/TEST.ERR";
// The size of the disk: past it a written file fails as a full disk does.
// Huge settings (indentation, widths) write tens of megabytes; a small disk
// keeps every run short, so that the search covers many more jobs, and
// makes the full disk a common outcome whose checks run often.
inline constexpr size_t kDiskSize = 256 << 10;

enum class Fault { kNone, kRead, kWrite, kClose, kOpen };

struct PostJob {
  iniT ini;
  bool tag_jump = false;
  bool well_formed = false;
  size_t buffer_size = 0;
  int32_t mail_safety = 0;
  std::vector<std::string> parts;  // the main file, then the included ones
  Fault fault = Fault::kNone;
  std::string fault_file;
  size_t fault_pos = 0;
};

struct PostOutcome {
  testing::MemoryFileSystem fs;
  testing::RecordingHost host;
  Status status;
};

PostJob ReadPostJob(const uint8_t* data, size_t size);
// Runs `job` on a fresh in-memory disk.
void RunPostJob(const PostJob& job, PostOutcome& out);

// Whether the run opened `name` for reading (it tried, and the file is
// there; included files are never written).
bool Opened(const testing::MemoryFileSystem& fs, const std::string& name);

bool IsPrefix(std::string_view prefix, std::string_view whole);

}  // namespace quillox::fuzz

#endif  // QUILLOX_FUZZ_POST_RUN_JOB_H_
