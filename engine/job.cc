/*
 * Turns settings and a file name into a run of the engine. A run on named files works out their
 * names, puts a progress-counting layer over the file system, copies the settings into a fresh
 * Engine and hands it to the pri or post run. The filter calls share the settings step but pass
 * streams that are already open, without that layer. Each call builds its own Engine, so no engine
 * state carries over between jobs.
 */
#include "engine/job.h"

#include "base/dbcs.h"
#include "base/file_names.h"
#include "engine/messages.h"
#include "engine/post_run.h"
#include "engine/pri_run.h"
#include "engine/run_state.h"

namespace quillox {

namespace {

// Passes reads through and tells the host how far the input has come.
class ProgressInput : public InputFile {
 public:
  ProgressInput(std::unique_ptr<InputFile> file, Host& host)
      : file_(std::move(file)), host_(host) {}
  Status Read(char* buf, size_t n, size_t* got) override {
    const Status status = file_->Read(buf, n, got);
    // Reports the running total, not the size of this read: reads of 4096 and 100 bytes show 4096,
    // then 4196. A failed or empty read reports nothing.
    if (status.ok() && *got > 0) {
      read_ += *got;
      host_.ShowProgress(read_);
    }
    return status;
  }
  Status Close() override { return file_->Close(); }

 private:
  std::unique_ptr<InputFile> file_;
  Host& host_;
  uint64_t read_ = 0;
};

// Opens the job's input through the host's progress display; every other
// name goes to the file system as it is.
class JobFileSystem : public FileSystemWrapper {
 public:
  JobFileSystem(FileSystem& fs, Host& host, std::string input)
      : FileSystemWrapper(fs), host_(host), input_(std::move(input)) {}
  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override {
    const Status status = target().OpenForRead(name, file);
    // Names are compared byte for byte, so another spelling of the same path is opened without
    // progress. A failed open leaves counted_ unset, and a later successful one is still counted.
    if (!status.ok() || name != input_ || counted_) return status;
    counted_ = true;  // an include of the input itself is not progress
    *file = std::make_unique<ProgressInput>(std::move(*file), host_);
    return status;
  }

 private:
  Host& host_;
  std::string input_;
  bool counted_ = false;
};

// Sets only what comes from the settings; each caller adds the job's name itself.
void Configure(Engine& e, const JobSettings& settings) {
  e.orgIni = settings.ini;
  e.curIni = settings.ini;
  const Extensions& x = settings.extensions;
  AssignFixed(e.PriFileInExt, x.PriFileInExt, kExtensionCapacity);
  AssignFixed(e.PriFileOutExt, x.PriFileOutExt, kExtensionCapacity);
  AssignFixed(e.PostFileInExt, x.PostFileInExt, kExtensionCapacity);
  AssignFixed(e.PostFileOutExt, x.PostFileOutExt, kExtensionCapacity);
  AssignFixed(e.ErrorFileOutExt, x.ErrorFileOutExt, kExtensionCapacity);
  e.TagJump = settings.TagJump;
  e.utf8 = settings.encoding == TextEncoding::kUtf8;
  // Any width other than 2 counts as narrow.
  e.ambiguousWide = settings.AmbiguousWidth == 2;
  e.layout = settings.layout;
  e.lineEnd = settings.LineEnd;
}

}  // namespace

// With the default extensions, a post job on "/mail/" and "note.MPP" gives the output
// "/mail/note.TXT" and the error file "/mail/note.ERR". A pri job leaves `error` empty.
JobFiles FilesOfJob(JobKind kind, const JobSettings& settings, std::string_view dir,
                    std::string_view name) {
  const bool utf8 = settings.encoding == TextEncoding::kUtf8;
  const Extensions& x = settings.extensions;
  JobFiles files;
  files.dir = CutToCapacity(dir, kJobDirCapacity);
  const std::string_view file = CutToCapacity(name, kJobNameCapacity);
  files.input = files.dir + std::string(file);
  files.output =
      FileBeside(files.dir, file, kind == JobKind::kPri ? x.PriFileOutExt : x.PostFileOutExt, utf8);
  if (kind == JobKind::kPost) files.error = FileBeside(files.dir, file, x.ErrorFileOutExt, utf8);
  files.shown_name = ShownNameOf(file, utf8);
  return files;
}

Status RunJob(JobKind kind, const JobSettings& settings, const JobFiles& files, Host& host,
              FileSystem& fs) {
  // Declared before the engine that is built on it, so it is destroyed after it.
  JobFileSystem job_fs(fs, host, files.input);
  Engine e(host, job_fs);
  Configure(e, settings);
  e.jobDir = files.dir;
  e.jobName = files.shown_name;
  e.jobFiles = files;
  return kind == JobKind::kPri ? PriRun(e) : PostRun(e);
}

Status RunJob(JobKind kind, const JobSettings& settings, std::string_view dir,
              std::string_view name, Host& host, FileSystem& fs) {
  return RunJob(kind, settings, FilesOfJob(kind, settings, dir, name), host, fs);
}

Status RunPostFilter(const JobSettings& settings, std::string_view name,
                     std::unique_ptr<InputFile> input, std::unique_ptr<OutputFile> output,
                     std::unique_ptr<OutputFile> error, Host& host, FileSystem& fs) {
  Engine e(host, fs);
  Configure(e, settings);
  SetJobName(e, name);
  return PostRunOnFiles(e, std::move(input), std::move(output), std::move(error));
}

Status RunPriFilter(const JobSettings& settings, std::unique_ptr<InputFile> input,
                    std::unique_ptr<OutputFile> output, Host& host) {
  // The caller supplies no file system, yet an Engine needs one to be constructed.
  StdFileSystem fs;
  Engine e(host, fs);
  Configure(e, settings);
  SetJobName(e, "-");
  return PriRunOnFiles(e, std::move(input), std::move(output));
}

}  // namespace quillox
