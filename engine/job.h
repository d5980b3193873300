// The engine as its hosts see it: the settings of one job and the calls
// that run a job on a named file or on files already open.
//
// A host (a window program, a terminal tool, a test) fills a JobSettings
// (core/validation turns the main window's texts into one), then calls
// RunJob with its Host and FileSystem. Everything else in engine/ is the
// engine's own business.
//
// All texts are byte strings in the job's encoding: Shift_JIS (widths and
// columns count bytes) or UTF-8 (widths count display columns).
#ifndef QUILLOX_ENGINE_JOB_H_
#define QUILLOX_ENGINE_JOB_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "engine/host.h"
#include "engine/text_file.h"

namespace quillox {

// Run settings, in record order. Numbers are taken as given, without a
// range check (the wrapper copes with every value).
struct iniT {
  std::string refs;  // reference string written quoteDepth times
  int32_t rp = 0;    // wrap column
  int32_t rpa = 0;   // tolerance above rp
  int32_t rpm = 0;   // tolerance below rp
  std::string rs;    // line-head prohibited characters
  std::string re;    // line-end prohibited characters
  int32_t tabs = 0;  // tab stop distance
  int32_t inds = 0;  // blanks per indentation level

  bool operator==(const iniT&) const = default;
};

// Capacities of the job identity and of the extension fields, in bytes. A
// longer value keeps its first bytes, cut at a whole character.
constexpr size_t kJobDirCapacity = 4096;  // PATH_MAX
constexpr size_t kJobNameCapacity = 255;  // NAME_MAX
constexpr size_t kExtensionCapacity = 4;

// The longest start of `value` made of whole characters that fits in
// `capacity` bytes (a double-byte character is never cut in two).
std::string_view CutToCapacity(std::string_view value, size_t capacity);

// The five file extensions of the runs, each with its leading "." and at
// most kExtensionCapacity bytes. The defaults are the programs' defaults.
struct Extensions {
  std::string PriFileInExt = ".TXT";
  std::string PriFileOutExt = ".OUT";
  std::string PostFileInExt = ".MPP";
  std::string PostFileOutExt = ".TXT";
  std::string ErrorFileOutExt = ".ERR";

  bool operator==(const Extensions&) const = default;
};

// The encoding of a job's drafts, included files, outputs, error file and
// settings texts.
enum class TextEncoding { kShiftJis, kUtf8 };

// The mail-aware layout options. Each is off by default, and a job with
// none of them is laid out byte for byte as without them.
struct LayoutOptions {
  // A URL (a scheme such as http:// or mailto:, or www.), an e-mail address
  // or a path of several segments is one token: no line breaks inside it.
  bool KeepUrls = false;
  // A break at a blank drops the blank (no line starts with it), and a
  // token too long for the line gets no empty line before it.
  bool CleanBreaks = false;
  // Pri run: the received lines of one hard-wrapped paragraph (same
  // quotation depth) are joined into one line, for the post run to re-wrap.
  bool Reflow = false;
  // Post run: 1 reports each line holding characters that ISO-2022-JP
  // (ASCII and JIS X 0208) cannot carry; 2 also replaces the usual ones by
  // plain forms (① by (1), half-width katakana by full-width).
  int32_t MailSafety = 0;

  bool operator==(const LayoutOptions&) const = default;
};
// How the lines of the files a job writes end: CR LF, the mail drafts'
// tradition; LF; or as the first line of the input ends (LF when it has
// no line end within the reader's first buffer).
enum class LineEnds { kCrLf, kLf, kInput };

// Everything a job needs besides its file.
struct JobSettings {
  iniT ini;  // the values at job start; @setv changes a copy during a run
  Extensions extensions;
  bool TagJump = false;  // message lines in the "name(line)" form
  TextEncoding encoding = TextEncoding::kShiftJis;
  // Columns of an East Asian ambiguous-width character in UTF-8 text: 1,
  // or 2 for terminals and fonts that draw them wide.
  int32_t AmbiguousWidth = 1;
  LayoutOptions layout{};
  // The line ends of the output and the error file.
  LineEnds LineEnd = LineEnds::kCrLf;

  bool operator==(const JobSettings&) const = default;
};

enum class JobKind { kPri, kPost };

// The files of one job as the file system names them, and the name its
// message lines give.
struct JobFiles {
  std::string dir;     // the input's directory, empty or ending with the separator;
                       // included files are found here
  std::string input;   // dir + the input's file name
  std::string output;  // beside the input: its base name and the output extension
  std::string error;   // the same with the error extension (post jobs)
  // The input's file name in message lines and warnings, in the job's
  // encoding (a character that encoding cannot hold shows as "?").
  std::string shown_name;

  bool operator==(const JobFiles&) const = default;
};

// The files of a `kind` job on `dir` + `name`, both the file system's own
// bytes (`dir` empty or ending with the separator; both cut to their
// capacities). The outputs are named from the input's base name (the part
// before its last ".") and the extensions of `settings`, each cut to its
// first 4 bytes and put in the file system's form.
JobFiles FilesOfJob(JobKind kind, const JobSettings& settings, std::string_view dir,
                    std::string_view name);

// Runs one job on `files`.
//
// A post job reads the input in the directive language and writes the
// output and, for its messages, the error file; an error file that stayed
// empty is removed. A pri job writes the output and reports nothing. The
// report goes through `host`: it is hidden and emptied at the start, shown
// with the notification sound at the first message, and locked at the end
// of a post job.
//
// Returns ok, OpenFailed (the host has been warned which file), or the input
// or output error that ended the run. Every file is closed either way.
Status RunJob(JobKind kind, const JobSettings& settings, const JobFiles& files, Host& host,
              FileSystem& fs);
// The same on FilesOfJob(kind, settings, dir, name).
Status RunJob(JobKind kind, const JobSettings& settings, std::string_view dir,
              std::string_view name, Host& host, FileSystem& fs);

// The same runs on files that are already open (a filter on standard input
// and output). `name` is the input's name in message lines; `error` may be
// NullOutput(); included files are opened through `fs`, relative to the
// working directory. The files are closed at the end.
Status RunPostFilter(const JobSettings& settings, std::string_view name,
                     std::unique_ptr<InputFile> input, std::unique_ptr<OutputFile> output,
                     std::unique_ptr<OutputFile> error, Host& host, FileSystem& fs);
Status RunPriFilter(const JobSettings& settings, std::unique_ptr<InputFile> input,
                    std::unique_ptr<OutputFile> output, Host& host);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_JOB_H_
