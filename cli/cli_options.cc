// The command line of quillox-cli. The argument parser's header is the
// slowest to compile in the project, so it is included here only.
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/cli_app.h"
#include "platform/app_paths.h"
#include "platform/executable_path.h"
#include "quillox_version.h"

namespace quillox {

// Declares the whole command line to the parser, each option bound to a field of `out`, and then
// parses once, so the fields are filled only at app.parse. An option that is not given leaves its
// field's default, which the settings loader takes as "use the INI's value". Help, version and
// mistakes all leave the parser as exceptions and become an exit status here; nullopt lets the
// caller go on to the jobs.
std::optional<int> ParseOptions(int argc, char** argv, Options* out) {
  // The settings file in use, said in --help: the formatter's lookup.
  const SettingsLocation ini =
      LocateSettings(ExecutablePath(argc > 0 ? argv[0] : nullptr), "QUILLOX.INI");
  // The description is built before parsing, so --help names the file of the normal lookup even
  // when --ini is given too.
  CLI::App app{
      "Quillox の整形をターミナルから行います (Shift_JIS か UTF-8 のメール文書)。\n"
      "post 入力拡張子 (.MPP) のファイルは整形して post 出力ファイル (.TXT) に、\n"
      "問題があればエラーファイル (.ERR) にも書きます。pri 入力拡張子 (.TXT) の\n"
      "ファイルは返信用の post 入力 (.OUT) になります。\n"
      "設定は QUILLOX.INI から読みます: プログラムと同じディレクトリにあり\n"
      "そこに書き込めるならそのファイル、でなければ $XDG_CONFIG_HOME/quillox/QUILLOX.INI\n"
      "(未設定なら ~/.config/quillox/) を、インストールされた既定値\n"
      "(share/quillox/QUILLOX.INI) に重ねて読みます。\n"
      "使用中の設定ファイル: " +
          ini.Describe(),
      kProgram};
  Options& options = *out;
  app.add_option("--ini", options.ini, "QUILLOX.INI の代わりに FILE から設定を読む")
      ->type_name("FILE");
  app.add_option("--set", options.sets,
                 "INI のキーを名前で一つ上書きする (例 --set Return1=60、繰り返し可)")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);  // one KEY=VALUE per --set; files follow
  // The value can only be "-", so a non-empty string later means that the filter was asked for.
  auto* pri = app.add_option("--pri", options.pri, "フィルタ: 標準入力を pri 整形して標準出力へ")
                  ->type_name("-")
                  ->check(CLI::IsMember({"-"}));
  auto* post =
      app.add_option("--post", options.post, "フィルタ: 標準入力を post 整形して標準出力へ")
          ->type_name("-")
          ->check(CLI::IsMember({"-"}));
  app.add_option("--name", options.name,
                 "フィルタのメッセージ行に入力の名前として書くファイル名 (既定 -)")
      ->type_name("NAME");
  // Without this check an unknown name such as latin1 would fall back to Shift_JIS in LoadSettings
  // instead of being refused.
  app.add_option("--encoding", options.encoding,
                 "文書・設定の文字コード (INI の Encoding より優先、既定 shift_jis)")
      ->type_name("shift_jis|utf-8")
      ->transform(CLI::IsMember({"shift_jis", "utf-8"}, CLI::ignore_case));
  app.add_option("--ambiguous-width", options.ambiguous_width,
                 "UTF-8 で幅が曖昧な文字 (①、○ など) の桁数 (INI の AmbiguousWidth より優先)")
      ->type_name("1|2")
      ->check(CLI::IsMember({1, 2}));
  // transform stores the listed spelling, so CRLF arrives as "crlf". LoadSettings dereferences
  // ParseLineEnds of it untested: add only names that it knows.
  app.add_option("--line-end", options.line_end,
                 "出力の行末 (crlf、lf、input は入力の行末。INI の LineEnd より優先。"
                 "フィルタの既定は input)")
      ->type_name("crlf|lf|input")
      ->transform(CLI::IsMember({"crlf", "lf", "input"}, CLI::ignore_case));
  app.add_flag("--keep-urls", options.keep_urls,
               "URL・メールアドレス・パスの途中で改行しない (INI の KeepUrls=1)");
  app.add_flag("--clean-breaks", options.clean_breaks,
               "改行した空白を次の行の先頭に残さず、長すぎる語の前に空行を作らない (CleanBreaks=1)");
  app.add_flag("--reflow", options.reflow,
               "pri 整形で、送り手が折り返した引用の行を段落ごとにつなぐ (Reflow=1)");
  // 0 is a real choice that overrides MailSafety=2 in the INI; the default -1 means not given.
  app.add_option("--mail-safety", options.mail_safety,
                 "ISO-2022-JP で送れない文字を報告する (1)、よくあるものは置き換えもする (2) "
                 "(INI の MailSafety より優先)")
      ->type_name("0|1|2")
      ->check(CLI::IsMember({0, 1, 2}));
  auto* files = app.add_option("FILE", options.files, "整形するファイル (一つずつ処理)");
  pri->excludes(post);
  // Cli::Run takes the filter branch without looking at the files, so the two must not come
  // together.
  files->excludes(pri)->excludes(post);
  app.set_version_flag("--version", std::string(kProgram) + " " + QUILLOX_VERSION);
  app.footer(
      "終了ステータス: 0 報告なし、1 報告あり、2 設定の誤り・拡張子違い・\n"
      "ファイルが開けない・入出力エラー。\n"
      "フィルタ (--post -、--pri -) は、拒否や失敗で整形できなかったとき\n"
      "入力をそのまま標準出力に書きます (終了ステータス 2)。");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The parser's own error codes are folded into 2, the value RunCli tests before giving a
    // filter's input back.
    return app.exit(e) == 0 ? kExitClean : kExitFailed;
  }
  if (options.files.empty() && options.pri.empty() && options.post.empty()) {
    std::fprintf(stderr, "%s: ファイルが指定されていません (--help を参照)\n", kProgram);
    return kExitFailed;
  }
  return std::nullopt;
}

}  // namespace quillox
