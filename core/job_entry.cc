/*
 * Decides from a path and the settings which run to start and on which files. PlanJob matches the
 * extension against the two input settings through HasExtension, then splits the path again for
 * FilesOfJob to name the files.
 */
#include "core/job_entry.h"

#include "base/dbcs.h"
#include "base/file_names.h"

namespace quillox {

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

}  // namespace

PathParts SplitPath(std::string_view path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  // Both parts are views into `path`, so they last only as long as the caller's text.
  return {path.substr(0, start), path.substr(start)};
}

std::string_view PathExtension(std::string_view path) {
  const std::string_view name = SplitPath(path).name;
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool HasExtension(std::string_view native_path, std::string_view extension, bool utf8) {
  // Without this check a file name with no extension would match an empty setting.
  if (extension.empty()) return false;
  const std::optional<std::string> own = JobTextOfName(PathExtension(native_path), utf8);
  return own && AsciiUpper(*own) == AsciiUpper(extension);
}

JobPlan PlanJob(std::string_view native_path, const MainFormFields& fields,
                const JobSettings& job) {
  const bool utf8 = job.encoding == TextEncoding::kUtf8;
  JobPlan plan;
  // This extension is tried first, so it wins if both settings are the same.
  if (HasExtension(native_path, fields.Epriin, utf8)) {
    plan.kind = JobKind::kPri;
  } else if (HasExtension(native_path, fields.Epostin, utf8)) {
    plan.kind = JobKind::kPost;
  } else {
    return plan;
  }
  const PathParts parts = SplitPath(native_path);
  plan.files = FilesOfJob(*plan.kind, job, parts.dir, parts.name);
  return plan;
}

}  // namespace quillox
