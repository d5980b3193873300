/*
 * Sorts the arguments into files and one action in a single pass, and supplies the texts for help
 * and version. Nothing is printed here and the process is not ended; the caller acts on the
 * returned CommandLine.
 */
#include "assist/command_line.h"

#include "quillox_version.h"

namespace crvl {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool options_end = false;
  for (const std::string& arg : args) {
    // The size test keeps "-" and an empty argument as file names and guards the look at arg[0].
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      // The first of --help and --version wins; a bad option before it wins too.
      if (line.action == CommandLine::Action::kRun) line.action = CommandLine::Action::kHelp;
    } else if (arg == "--version" || arg == "-V") {
      if (line.action == CommandLine::Action::kRun) line.action = CommandLine::Action::kVersion;
    } else if (arg == kHoldClipboardOption && args.size() == 1) {
      // Valid only as the sole argument; beside others it falls through to the unknown options.
      line.action = CommandLine::Action::kHoldClipboard;
    } else {
      // A bad option replaces an earlier help or version action, but only the first bad one is
      // named. Parsing goes on, so later file names are still collected.
      if (line.action != CommandLine::Action::kBadOption) {
        line.action = CommandLine::Action::kBadOption;
        line.error = "crvl: 不明なオプションです: " + arg +
                     " (使い方は crvl --help、\"-\" で始まるファイル名は -- の後に)";
      }
    }
  }
  return line;
}

std::string UsageText() {
  return "使い方: crvl [オプション] [--] [メールファイル]\n"
         "Corvelle: mail assist of Quillox - formats a draft, shows it and opens a page with a "
         "mailto: link\n"
         "\n"
         "メールファイルを 1 つ指定すると、ウィンドウを開いてそのファイルを処理します。\n"
         "整形プログラムの入力 (QUILLOX.INI の PostFileInExt、既定 .MPP) は quillox で整形\n"
         "してから読みます。本文はクリップボードに入り、mailto: リンクのページが\n"
         "ブラウザで開きます。ファイルなしで起動すると、ウィンドウへのドロップを待ちます。\n"
         "\n"
         "オプション:\n"
         "  -h, --help     この説明を表示して終了します\n"
         "  -V, --version  版数を表示して終了します\n"
         "  --             これより後はすべてファイル名です (\"-\" で始まる名前にも)\n"
         "\n"
         "終了状態: 0 正常終了、2 オプションの誤り\n";
}

std::string VersionText() {
  return std::string("crvl (Corvelle) ") + QUILLOX_VERSION +
         "\nthe Quillox project <https://quillox.example.org/>\n";
}

}  // namespace crvl
