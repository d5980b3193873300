/*
 * Sorts the arguments in one pass into file names and options for Qt, and answers usage and
 * version requests itself. The first argument that settles the outcome ends the pass, so a wrong
 * option before --help wins over it, and the output structure may by then be partly filled.
 */
#include "formatter/command_line.h"

#include <string_view>

#include "quillox_version.h"

namespace quillox {

namespace {

constexpr char kProgram[] = "quillox";

constexpr char kUsage[] =
    "使い方: quillox [--] [FILE]\n"
    "Quillox 整形ウィンドウ (Japanese mail formatter, desktop window).\n"
    "設定を編集し、ファイル指定・ドロップ・コマンド行のファイルを整形します。\n"
    "FILE を指定すると、起動時にそのファイルを整形します (pri 入力拡張子または\n"
    "post 入力拡張子、既定 .TXT と .MPP)。EndToExit が 1 で報告がなければ、\n"
    "ウィンドウを出さずに終了します。\n"
    "\n"
    "  --help     この説明を表示して終了する\n"
    "  --version  版数を表示して終了する\n"
    "  --         ここから後はファイル名 (- で始まる名前のファイルに)\n"
    "\n"
    "画面 (ディスプレイ) がないときは、FILE を quillox-cli と同じように整形し、\n"
    "メッセージを標準エラー出力に書きます。終了ステータスは quillox-cli と同じ\n"
    "(0 報告なし、1 報告あり、2 失敗)。ウィンドウで処理したときは 0 です。\n"
    "オプションの誤りは終了ステータス 2。\n";

// Qt's options that the formatter passes on, and whether each takes a value.
struct QtOption {
  std::string_view name;
  bool has_value;
};
// Names are matched whole, with a single dash: "-platform=xcb" and "--platform" are both unknown.
constexpr QtOption kQtOptions[] = {
    {"-platform", true}, {"-display", true},    {"-style", true},
    {"-stylesheet", true}, {"-platformtheme", true}, {"-reverse", false},
};

}  // namespace

std::optional<int> ParseFormatterCommandLine(int argc, const char* const* argv,
                                             FormatterCommandLine* line, std::FILE* out,
                                             std::FILE* err) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An empty argument and a lone "-" are too short to be options and count as file names. Once
    // the options have ended, a second "--" is a file name too.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      line->files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, out);
      return kCommandLineDone;
    }
    if (arg == "--version") {
      std::fprintf(out, "%s %s\n", kProgram, QUILLOX_VERSION);
      return kCommandLineDone;
    }
    bool known = false;
    for (const QtOption& option : kQtOptions) {
      if (arg != option.name) continue;
      known = true;
      line->qt_options.emplace_back(arg);
      if (option.has_value) {
        // The next argument is taken as the value whatever it looks like, even "--help"; only the
        // end of the list is an error.
        if (i + 1 >= argc) {
          std::fprintf(err, "%s: %s の後に値がありません (quillox --help を参照)\n", kProgram,
                       argv[i]);
          return kCommandLineWrong;
        }
        // Name and value stay separate, adjacent entries, which is how OptionValue in app.cc looks
        // them up. The increment keeps the value from being read again as a file: "-platform
        // offscreen a.txt" gives two Qt options and one file.
        line->qt_options.emplace_back(argv[++i]);
      }
    }
    if (!known) {
      std::fprintf(err, "%s: 不明なオプションです: %s (quillox --help を参照)\n", kProgram,
                   argv[i]);
      return kCommandLineWrong;
    }
  }
  return std::nullopt;
}

}  // namespace quillox
