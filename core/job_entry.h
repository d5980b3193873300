// A job as every program starts it: from the path the user gave (the
// command line, the open dialog, a drop, the mail assist's hand-off) and
// the validated settings, which run it is, which files it reads and
// writes, and the name its messages show. The hosts show what this reports
// and decide nothing about the path themselves.
//
// Paths are the file system's own bytes and are never converted before
// they are opened; only the texts compared with a setting and the names
// shown are converted (base/file_names.h).
#ifndef QUILLOX_CORE_JOB_ENTRY_H_
#define QUILLOX_CORE_JOB_ENTRY_H_

#include <optional>
#include <string>
#include <string_view>

#include "core/quillox_ini.h"
#include "engine/job.h"

namespace quillox {

// The directory part of a path (up to and with its last separator; empty
// when there is none) and its file name.
struct PathParts {
  std::string_view dir;
  std::string_view name;
};
PathParts SplitPath(std::string_view path);

// The extension of a path: its file name from the last "." on, dot
// included; empty when the file name has no ".". A "." in the directory
// part does not count.
std::string_view PathExtension(std::string_view path);

// Whether the extension of `native_path` is `extension`, a setting's full
// text in the job's encoding (`utf8`: UTF-8, else Shift_JIS): both with the
// letters a-z upper-cased, compared byte for byte. Never for an empty
// setting, nor for an extension that has no form in the job's encoding.
bool HasExtension(std::string_view native_path, std::string_view extension, bool utf8);

// What a job entry decided.
struct JobPlan {
  // The run the extension asks for; nullopt when it is neither input
  // extension (the host shows texts::kNotAJobExtension and runs nothing).
  std::optional<JobKind> kind;
  JobFiles files;  // set when `kind` is
};

// The job on `native_path`. The extension is compared with the full texts
// of `fields.Epriin` and `fields.Epostin` as validation left them (not the
// 4 bytes the runs keep), so an extension longer than 4 bytes is
// recognised; the outputs are named from the native base name and the
// extensions of `job`.
JobPlan PlanJob(std::string_view native_path, const MainFormFields& fields, const JobSettings& job);

}  // namespace quillox

#endif  // QUILLOX_CORE_JOB_ENTRY_H_
