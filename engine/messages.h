// Message lines of a job, and the small file and conversion operations that
// both runs share.
//
// A message line is: the file name; the input line number (" " and the
// number right-aligned in 5 columns, or with TagJump "(" number ")"
// right-aligned in 7); " : "; the message; and, when an output line number
// is given, " output = " and that number. Numbers are never cut.
#ifndef QUILLOX_ENGINE_MESSAGES_H_
#define QUILLOX_ENGINE_MESSAGES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/number_text.h"
#include "engine/run_state.h"

namespace quillox {

// Builds a message line; `out_no` below 0 means no output line number.
std::string FormatMessageLine(bool tag_jump, std::string_view message, std::string_view name,
                              int32_t in_no, int32_t out_no);

// One of the engine's fixed texts (message_texts.h) in the job's encoding:
// as it is for Shift_JIS, its UTF-8 form for UTF-8 jobs.
std::string_view InJobEncoding(const Engine& e, std::string_view text);

// Writes one message line to errFile and to the report; the first message of
// a job shows the report and plays the notification sound. `message` is one
// of the fixed texts, in Shift_JIS.
void ReportMessage(Engine& e, std::string_view message, std::string_view name, int32_t in_no,
                   int32_t out_no);
// Starts the report of a job: hidden, empty, firstReport set.
void ResetReport(Engine& e);
// Ends the report of a post run: the report text becomes read-only.
void LockReport(Engine& e);

// Open a run's text file by its name. OpenForRead and OpenForWrite show a
// warning naming the file when they fail; OpenForReadQuiet shows nothing.
// A failure is OpenFailed with the file's name and the system's reason.
Status OpenForRead(Engine& e, TextReader& file, std::string_view name);
Status OpenForReadQuiet(Engine& e, TextReader& file, std::string_view name);
Status OpenForWrite(Engine& e, TextWriter& file, std::string_view name);
// OpenForWrite for an output of the run on `input`. An output name that is
// the input's own (extensions cut to 4 bytes can make them equal) is
// refused like a file that cannot be opened, with EBUSY: a run never
// replaces its own input.
Status OpenOutputBeside(Engine& e, TextWriter& file, std::string_view name, std::string_view input);

// The name of a file in the file system's form: `dir` + BaseName(`name`)
// + `extension`, where `extension` is a text of the job (`utf8`: UTF-8,
// else Shift_JIS) put in the file system's form (kept as it is when it has
// none). `dir` and `name` are the file system's own bytes.
std::string FileBeside(std::string_view dir, std::string_view name, std::string_view extension,
                       bool utf8);

// A file's name in the job's texts: as it is for UTF-8 jobs, a "?" for
// each character code page 932 cannot hold in Shift_JIS jobs.
std::string ShownName(const Engine& e, std::string_view native);

// The files of the job in `e`: its jobFiles, or when they are not set,
// jobDir + jobName with the outputs of a `post` (else pri) run beside it.
JobFiles FilesInUse(const Engine& e, bool post);

// The name without its extension: the part before its last ".", or the
// whole name when it has none ("reply.v2.mpp" gives "reply.v2").
std::string BaseName(std::string_view name);

inline void PumpMessages(Engine& e) { e.host.PumpMessages(); }

}  // namespace quillox

#endif  // QUILLOX_ENGINE_MESSAGES_H_
