#include "cli/cli_app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal_host.h"
#include "engine/job.h"
#include "platform/profile_file.h"
#include "formatter/settings/quillox_ini.h"
#include "formatter/settings/settings_texts.h"
#include "formatter/settings/validation.h"
#include "platform/executable_path.h"
#include "platform/native_file_system.h"
#include "platform/sjis_codec.h"
#include "quillox_version.h"

namespace quillox {

namespace {

constexpr char kProgram[] = "quillox-cli";

struct Options {
  std::string ini;
  std::vector<std::string> sets;
  std::string pri;
  std::string post;
  std::vector<std::string> files;
};

class Cli {
 public:
  Cli() : host_(stderr, TerminalCharset(), kProgram) {}

  int Run(const Options& options, const char* argv0);

 private:
  bool LoadSettings(const Options& options, const char* argv0);
  int RunFile(const std::string& path);
  int RunFilter(bool post);
  int Finish(const Status& status);

  TerminalHost host_;
  NativeFileSystem files_;
  FormatterSettings settings_;
};

bool Cli::LoadSettings(const Options& options, const char* argv0) {
  // The formatter's own settings, shared: QUILLOX.INI beside this program.
  const std::filesystem::path ini_path = options.ini.empty()
                                             ? ExecutablePath(argv0).parent_path() / "QUILLOX.INI"
                                             : std::filesystem::path(options.ini);
  // A missing QUILLOX.INI beside the program means the defaults, as for
  // the formatter; a file named with --ini must be there.
  std::error_code ec;
  if (!options.ini.empty() && !std::filesystem::exists(ini_path, ec)) {
    host_.ErrorNative(options.ini + host_.Own(": 設定ファイルがありません"));
    return false;
  }
  ProfileFile profile;
  const ProfileStatus loaded = profile.Load(ini_path);
  if (!loaded.ok()) {
    host_.ErrorNative(host_.Own("設定ファイルが読めません: ") + loaded.Message());
    return false;
  }
  for (const std::string& set : options.sets) {
    const size_t eq = set.find('=');
    const std::string key = set.substr(0, eq);
    const auto section = SectionOfKey(key);
    if (eq == std::string::npos || !section) {
      host_.ErrorNative("--set " + set + host_.Own(": 設定のキー名がわかりません"));
      return false;
    }
    const auto value = SjisFrom(host_.charset(), set.substr(eq + 1));
    if (!value) {
      host_.ErrorNative("--set " + set + host_.Own(": 値を Shift_JIS に変換できません"));
      return false;
    }
    profile.Write(*section, key, *value);
  }
  settings_ = ReadQuilloxIni(profile);
  return true;
}

int Cli::Finish(const Status& status) {
  switch (status.code()) {
    case Status::Code::kOk:
      return host_.reported() ? kExitReported : kExitClean;
    case Status::Code::kOpenFailed:
      // The open operation has said which file.
      return kExitFailed;
    case Status::Code::kIoError:
      host_.ErrorNative(SjisToDisplay(host_.charset(), status.file()) + ": " +
                        status.Description());
      return kExitFailed;
  }
  return kExitFailed;
}

int Cli::RunFile(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto engine_dir = EngineFileName(dir);
  const auto engine_name = EngineFileName(name);
  if (!engine_dir || !engine_name) {
    host_.ErrorNative(path + host_.Own(": ファイル名を Shift_JIS で表せません"));
    return kExitFailed;
  }
  const auto job = CheckSettingsForJob(settings_.fields, settings_.TagJump, host_);
  if (!job) return kExitFailed;
  // The extension is compared upper-cased; the path itself keeps its case,
  // since file names are case-sensitive here.
  const auto kind = JobKindOf(job->extensions, *engine_name);
  if (!kind) {
    host_.Error(texts::kNotAJobExtension);
    return kExitFailed;
  }
  return Finish(RunJob(*kind, *job, *engine_dir, *engine_name, host_, files_));
}

int Cli::RunFilter(bool post) {
  const auto job = CheckSettingsForJob(settings_.fields, settings_.TagJump, host_);
  if (!job) return kExitFailed;
  if (post) {
    return Finish(RunPostFilter(*job, "-", InputFromStream(stdin), OutputToStream(stdout),
                                NullOutput(), host_, files_));
  }
  return Finish(RunPriFilter(*job, InputFromStream(stdin), OutputToStream(stdout), host_));
}

int Cli::Run(const Options& options, const char* argv0) {
  if (!LoadSettings(options, argv0)) return kExitFailed;
  if (!options.pri.empty()) return RunFilter(false);
  if (!options.post.empty()) return RunFilter(true);
  int status = kExitClean;
  for (const std::string& path : options.files) status = std::max(status, RunFile(path));
  return status;
}

}  // namespace

int RunCli(int argc, char** argv) {
  CLI::App app{
      "Quillox の整形をターミナルから行います (Shift_JIS のメール文書)。\n"
      "post 入力拡張子 (.MPP) のファイルは整形して post 出力ファイル (.TXT) に、\n"
      "問題があればエラーファイル (.ERR) にも書きます。pri 入力拡張子 (.TXT) の\n"
      "ファイルは返信用の post 入力 (.OUT) になります。設定はプログラムと同じ\n"
      "ディレクトリの QUILLOX.INI から読みます。",
      kProgram};
  Options options;
  app.add_option("--ini", options.ini, "QUILLOX.INI の代わりに FILE から設定を読む")
      ->type_name("FILE");
  app.add_option("--set", options.sets,
                 "INI のキーを名前で一つ上書きする (例 --set Return1=60、繰り返し可)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);  // one KEY=VALUE per --set; files follow
  auto* pri = app.add_option("--pri", options.pri, "フィルタ: 標準入力を pri 整形して標準出力へ")
                  ->type_name("-")
                  ->check(CLI::IsMember({"-"}));
  auto* post =
      app.add_option("--post", options.post, "フィルタ: 標準入力を post 整形して標準出力へ")
          ->type_name("-")
          ->check(CLI::IsMember({"-"}));
  auto* files = app.add_option("FILE", options.files, "整形するファイル (一つずつ処理)");
  pri->excludes(post);
  files->excludes(pri)->excludes(post);
  app.set_version_flag("--version", std::string(kProgram) + " " + QUILLOX_VERSION);
  app.footer(
      "終了ステータス: 0 報告なし、1 報告あり、2 設定の誤り・拡張子違い・\n"
      "ファイルが開けない・入出力エラー。");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitClean : kExitFailed;
  }
  if (options.files.empty() && options.pri.empty() && options.post.empty()) {
    std::fprintf(stderr, "%s: ファイルが指定されていません (--help を参照)\n", kProgram);
    return kExitFailed;
  }
  Cli cli;
  return cli.Run(options, argc > 0 ? argv[0] : nullptr);
}

}  // namespace quillox
