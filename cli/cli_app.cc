#include "cli/cli_app.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_kind.h"
#include "base/file_names.h"
#include "base/sjis_codec.h"
#include "cli/cli_options.h"
#include "cli/filter_streams.h"
#include "cli/input_head.h"
#include "cli/terminal_host.h"
#include "core/encoding_check.h"
#include "core/job_entry.h"
#include "core/quillox_ini.h"
#include "core/settings_texts.h"
#include "core/validation.h"
#include "engine/job.h"
#include "platform/app_paths.h"
#include "platform/executable_path.h"
#include "platform/posix_file_system.h"
#include "platform/profile_file.h"

namespace quillox {

namespace {

class Cli {
 public:
  Cli() : host_(stderr, TerminalCharset(), kProgram) {}

  int Run(const Options& options, const char* argv0);

 private:
  bool LoadSettings(const Options& options, const char* argv0);
  bool CheckSettings();
  int RunFile(const std::string& path);
  int RunFilter(bool post, const Options& options, FilterStreams& streams);
  // A filter's input, unchanged, to standard output after a refusal or a
  // failed run; `status` is returned unless that fails too.
  int GiveBack(FilterStreams& streams, int status);
  int Finish(const Status& status);

  bool utf8() const { return settings_.fields.Encoding == TextEncoding::kUtf8; }
  // In Shift_JIS mode, the note about a settings file that looks like
  // UTF-8, once per job; empty otherwise.
  void NoteIniEncoding();

  TerminalHost host_;
  PosixFileSystem files_;
  bool ini_looks_utf8_ = false;
  FormatterSettings settings_;
  JobSettings job_;
  std::string input_;  // the engine's name of the file being formatted
};

bool Cli::LoadSettings(const Options& options, const char* argv0) {
  // The formatter's own settings, shared: QUILLOX.INI by the formatter's lookup.
  const SettingsLocation ini_location = options.ini.empty()
                                            ? LocateSettings(ExecutablePath(argv0), "QUILLOX.INI")
                                            : ExplicitSettings(options.ini);
  const std::filesystem::path& ini_path = ini_location.file;
  // A missing QUILLOX.INI beside the program means the defaults, as for
  // the formatter; a file named with --ini must be there.
  std::error_code ec;
  if (!options.ini.empty() && !std::filesystem::exists(ini_path, ec)) {
    host_.ErrorNative(options.ini + host_.Own(": 設定ファイルがありません"));
    return false;
  }
  ProfileFile profile;
  const ProfileStatus loaded = LoadQuilloxIni(ini_location, &profile);
  if (!loaded.ok()) {
    host_.ErrorNative(host_.Own("設定ファイルが読めません: ") + loaded.Message());
    return false;
  }
  // The file's texts are in its own encoding, whatever the drafts' are.
  const TextEncoding texts = IniTextEncoding(profile);
  const bool utf8_texts = texts == TextEncoding::kUtf8;
  // The drafts' encoding (its key and values are ASCII): --encoding before
  // --set Encoding= before the file.
  TextEncoding encoding = EncodingOfIni(profile);
  for (const std::string& set : options.sets) {
    const size_t eq = set.find('=');
    const IniKey* known = FindIniKey(set.substr(0, eq));
    if (eq != std::string::npos && known != nullptr && known->name == "Encoding") {
      encoding = ParseEncoding(set.substr(eq + 1)).value_or(TextEncoding::kShiftJis);
    }
  }
  if (!options.encoding.empty()) {
    encoding = ParseEncoding(options.encoding).value_or(TextEncoding::kShiftJis);
  }
  const bool utf8 = encoding == TextEncoding::kUtf8;
  for (const std::string& set : options.sets) {
    const size_t eq = set.find('=');
    const std::string key = set.substr(0, eq);
    const auto section = SectionOfKey(key);
    if (eq == std::string::npos) {
      host_.ErrorNative("--set " + set + host_.Own(": \"=\" がありません (--set KEY=VALUE)"));
      return false;
    }
    if (!section) {
      host_.ErrorNative("--set " + set + host_.Own(": 設定のキー名がわかりません"));
      return false;
    }
    const IniKey* known = FindIniKey(key);
    if (known != nullptr && known->kind != IniKey::kText && !IsIniNumber(set.substr(eq + 1))) {
      host_.ErrorNative("--set " + set + host_.Own(": 値が整数ではありません"));
      return false;
    }
    // A value stands in the file as if written there.
    const auto value =
        ConvertText(utf8_texts ? "UTF-8" : "CP932", host_.charset(), set.substr(eq + 1));
    if (!value) {
      host_.ErrorNative("--set " + set +
                        host_.Own(utf8_texts ? ": 値を UTF-8 に変換できません"
                                             : ": 値を Shift_JIS に変換できません"));
      return false;
    }
    profile.Write(*section, key, *value);
  }
  settings_ = ReadQuilloxIni(profile);
  ini_looks_utf8_ = !utf8_texts && IniLooksLikeUtf8(FileHead(ini_path, 3), settings_.fields);
  settings_.fields.Encoding = encoding;
  if (const auto key = ConvertFieldTexts(settings_.fields, texts, encoding)) {
    host_.ErrorNative(
        ini_path.string() + ": " + *key +
        host_.Own(utf8 ? " の値は Shift_JIS として読めません (UTF-8 で書いた設定ファイルには "
                         "Encoding=UTF-8 を書き込むか、BOM を付けてください)"
                       : " の値に Shift_JIS で表せない文字があります (文書の文字コードは "
                         "Shift_JIS です)"));
    return false;
  }
  if (options.ambiguous_width != 0) settings_.fields.AmbiguousWidth = options.ambiguous_width;
  if (!options.line_end.empty()) settings_.fields.LineEnd = *ParseLineEnds(options.line_end);
  LayoutOptions& layout = settings_.fields.Layout;
  if (options.keep_urls) layout.KeepUrls = true;
  if (options.clean_breaks) layout.CleanBreaks = true;
  if (options.reflow) layout.Reflow = true;
  if (options.mail_safety >= 0) layout.MailSafety = options.mail_safety;
  host_.set_job_charset(utf8 ? "UTF-8" : "CP932");
  return true;
}

void Cli::NoteIniEncoding() {
  if (ini_looks_utf8_) host_.ErrorNative(host_.Own(kIniLooksUtf8Note));
}

bool Cli::CheckSettings() {
  // Once for all files: a refused setting is the same for each of them.
  host_.SetJob("");
  SettingsCheck check = ValidateSettings(settings_.fields, settings_.TagJump);
  for (size_t i = 0; i < check.messages.size(); ++i) {
    host_.Error(check.messages[i] + " (" + check.keys[i] + ")");
  }
  if (!check.job) return false;
  job_ = std::move(*check.job);
  return true;
}

int Cli::Finish(const Status& status) {
  host_.Flush();  // the job's report lines, before anything after the job
  switch (status.code()) {
    case Status::Code::kOk:
      return host_.reported() ? kExitReported : kExitClean;
    case Status::Code::kOpenFailed: {
      // The open operation has warned; the reason comes with it.
      std::string reason = status.errnum() != 0 ? status.Description() : "";
      if (const char* kind = SpecialFileKind(status.file()); kind != nullptr && !reason.empty()) {
        reason += ": " + host_.Own(kind);
      }
      if (status.file() == input_ && status.errnum() == EBUSY) {
        reason = host_.Own("処理中の入力ファイルそのものです");
      }
      host_.FlushWarning(reason);
      return kExitFailed;
    }
    case Status::Code::kIoError: {
      // The job's own file is named at the start of the line already.
      // Files are named as the file system names them.
      std::string where = status.file() == input_
                              ? ""
                              : ConvertForDisplay(host_.charset(), "UTF-8", status.file()) + ": ";
      if (status.line() > 0) where += std::to_string(status.line()) + host_.Own(" 行目: ");
      std::string text = where + status.Description();
      if (status.errnum() == ENOMEM) text += host_.Own(" (行が長すぎてメモリーが足りません)");
      host_.ErrorNative(text);
    }
      return kExitFailed;
  }
  return kExitFailed;
}

int Cli::RunFile(const std::string& path) {
  host_.SetJob(path);
  const JobPlan plan = PlanJob(path, settings_.fields, job_);
  if (!plan.kind) {
    host_.Error(texts::kNotAJobExtension);
    return kExitFailed;
  }
  input_ = plan.files.input;
  NoteIniEncoding();
  if (!utf8() && DraftLooksLikeUtf8(FileHead(path, kEncodingSniffBytes))) {
    host_.ErrorNative(host_.Own(kDraftLooksUtf8Note));
  }
  return Finish(RunJob(*plan.kind, job_, plan.files, host_, files_));
}

int Cli::GiveBack(FilterStreams& streams, int status) {
  if (const Status given = streams.GiveBack(); !given.ok()) {
    host_.ErrorNative(host_.Own("入力を標準出力に戻せません: ") + given.Description());
    return kExitFailed;
  }
  return status;
}

int Cli::RunFilter(bool post, const Options& options, FilterStreams& streams) {
  // The name message lines give, in the job's encoding.
  const std::string shown_name = ShownNameOf(options.name, utf8());
  // Lines end in the output as they end in the input, so that an editor
  // gets its buffer back in its own line ends, unless told otherwise.
  if (options.line_end.empty()) job_.LineEnd = LineEnds::kInput;
  auto input = streams.Input();
  if (!utf8()) {
    // Standard input can be looked at only as the run reads it.
    input = WatchInputHead(std::move(input), kEncodingSniffBytes, [this](std::string_view head) {
      if (DraftLooksLikeUtf8(head)) host_.ErrorNative(host_.Own(kDraftLooksUtf8Note));
    });
  }
  if (post) NoteIniEncoding();
  const Status status =
      post ? RunPostFilter(job_, shown_name, std::move(input), streams.Output(), NullOutput(),
                           host_, files_)
           : RunPriFilter(job_, std::move(input), streams.Output(), host_);
  const int exit = Finish(status);
  if (!status.ok()) return GiveBack(streams, exit);
  if (const Status delivered = streams.Deliver(); !delivered.ok()) {
    host_.ErrorNative(host_.Own("標準出力: ") + delivered.Description());
    return kExitFailed;
  }
  return exit;
}

int Cli::Run(const Options& options, const char* argv0) {
  if (!options.pri.empty() || !options.post.empty()) {
    FilterStreams streams(stdin, stdout);
    if (!LoadSettings(options, argv0) || !CheckSettings()) return GiveBack(streams, kExitFailed);
    return RunFilter(options.pri.empty(), options, streams);
  }
  if (!LoadSettings(options, argv0)) return kExitFailed;
  if (!CheckSettings()) return kExitFailed;
  int status = kExitClean;
  for (const std::string& path : options.files) status = std::max(status, RunFile(path));
  return status;
}

}  // namespace

int RunCli(int argc, char** argv) {
  Options options;
  if (const auto done = ParseOptions(argc, argv, &options)) {
    // A filter's caller gets its text back even when the command line is
    // wrong.
    if (*done == kExitFailed && NamesAFilter(argc, argv)) {
      FilterStreams streams(stdin, stdout);
      if (!streams.GiveBack().ok()) std::fprintf(stderr, "%s: 入力を標準出力に戻せません\n", kProgram);
    }
    return *done;
  }
  Cli cli;
  return cli.Run(options, argc > 0 ? argv[0] : nullptr);
}

}  // namespace quillox
