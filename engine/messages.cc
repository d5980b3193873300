/*
 * Puts a job's messages into its encoding, lays them out as report lines and opens the job's
 * files, warning the host when that fails. A reported message is first exchanged for its UTF-8
 * form if the job needs it, then joined with name and numbers, and the same line goes to the error
 * file and to the host's report. The firstReport flag in Engine links reporting with resetting:
 * the first message shows the report, and a reset arms that again. The rest derives file names
 * from the job's directory and name, unless the engine already holds a set of files.
 */
#include "engine/messages.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/dbcs.h"
#include "base/file_names.h"
#include "engine/message_texts.h"

namespace quillox {

namespace {

// The engine's fixed texts as UTF-8, for jobs in that encoding.
struct TextPair {
  const char* sjis;
  const char* utf8;
};
// A text with no entry here reaches a UTF-8 job in the bytes it was given. The last two entries
// are only beginnings of messages, so they must be looked up before anything is appended to them.
constexpr TextPair kUtf8Texts[] = {
    {texts::kQuoteAndNumber, "引用記号と番号は併用できません"},
    {texts::kLineTooLong, "行長が許容範囲を超えました"},
    {texts::kLineTooShort, "(warning) 改行が許容範囲より短いです"},
    {texts::kNopAtEnd, "@nop のままファイルが終了しています"},
    {texts::kCannotOpenForRead, "ファイルが読み込みで開けませんでした。"},
    {texts::kCannotOpenForWrite, "ファイルが書き込みで開けませんでした。"},
    {texts::kSepArg1, "@sep の第一引数は半角１文字です"},
    {texts::kSepArg3, "@sep の第３引数は半角で c,t,b のどれかです"},
    {texts::kSepArg4, "@sep の第４引数は数値です"},
    {texts::kSepTooManyArgs, "@sep の引数は最大４個です"},
    {texts::kSetvRp1, "@setv(rp1,**) の ** は数値指定です"},
    {texts::kSetvRp2, "@setv(rp2,**) の ** は数値指定です"},
    {texts::kSetvTabs, "@setv(tabs,**) の ** は数値指定です"},
    {texts::kSetvInds, "@setv(inds,**) の ** は数値指定です"},
    {texts::kSetvArgCount, "@setv の引数が２個ではありません"},
    {texts::kSetvBadKey, "@setv の第１引数がおかしいです"},
    {texts::kIncnMissing, "@incn の入力ファイルがありません"},
    {texts::kInclMissing, "@incl の入力ファイルがありません"},
    {texts::kInclNested, "@incl は多重インクルードはサポートしていません"},
    {texts::kNotUtf8, "UTF-8 として読めないバイトがあります"},
    {texts::kNotIso2022Jp, "ISO-2022-JP で送れない文字があります: "},
    {texts::kReplacedForIso2022Jp, "ISO-2022-JP で送れない文字を置き換えました: "},
};

}  // namespace

// Compares whole texts by content, not by pointer. The result views either a literal of the table
// or the caller's own bytes, so in the second case it lives no longer than `text`.
std::string_view InJobEncoding(const Engine& e, std::string_view text) {
  if (!e.utf8) return text;
  for (const TextPair& t : kUtf8Texts) {
    if (text == t.sjis) return t.utf8;
  }
  return text;
}

namespace {

// The most bytes a message line takes beyond its name and message: the
// widest input number with its brackets, " : ", and " output = " with the
// widest output number.
constexpr size_t kMessageLineExtra = 40;

// Checks no bounds: the caller must have made room. Returning the new end lets the calls be
// chained.
char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// `text` after as many blanks as make it `width` bytes wide (none when it
// is as wide already), as PadLeft gives a number.
char* PutPadded(char* out, const char* text, const char* text_end, size_t width) {
  const size_t size = static_cast<size_t>(text_end - text);
  if (size < width) {
    std::memset(out, ' ', width - size);
    out += width - size;
  }
  return Put(out, std::string_view(text, size));
}

// Writes the message line at `out`, which has room for the name, the
// message and kMessageLineExtra bytes; returns its end.
char* PutMessageLine(char* out, bool tag_jump, std::string_view message, std::string_view name,
                     int32_t in_no, int32_t out_no) {
  char number[16];
  out = Put(out, name);
  if (tag_jump) {
    number[0] = '(';
    // The limit stops one byte short of the array, which keeps room for the closing bracket.
    char* end = std::to_chars(number + 1, number + sizeof number - 1, in_no).ptr;
    *end++ = ')';
    // The brackets count towards the width: 12 becomes three blanks and "(12)", while the other
    // form gives one blank and then 12 padded to five.
    out = PutPadded(out, number, end, 7);
  } else {
    *out++ = ' ';
    const char* end = std::to_chars(number, number + sizeof number, in_no).ptr;
    out = PutPadded(out, number, end, 5);
  }
  out = Put(out, " : ");
  out = Put(out, message);
  // A negative out_no means that there is no output number to show. Otherwise it has at most 10
  // digits, within the 11 bytes allowed.
  if (out_no >= 0) {
    out = Put(out, " output = ");
    out = std::to_chars(out, out + 11, out_no).ptr;
  }
  return out;
}

}  // namespace

std::string FormatMessageLine(bool tag_jump, std::string_view message, std::string_view name,
                              int32_t in_no, int32_t out_no) {
  // Sized for the widest numbers, then cut to what was written. `message` is taken as it is, so a
  // caller wanting the job's encoding converts it first.
  std::string line(name.size() + message.size() + kMessageLineExtra, '\0');
  char* end = PutMessageLine(line.data(), tag_jump, message, name, in_no, out_no);
  line.resize(static_cast<size_t>(end - line.data()));
  return line;
}

void ReportMessage(Engine& e, std::string_view message, std::string_view name, int32_t in_no,
                   int32_t out_no) {
  if (e.firstReport) {
    e.host.ShowReport();
    e.host.PlayNotification();
    e.firstReport = false;
  }
  // Converted before the size test below, because the UTF-8 form can differ in length.
  message = InJobEncoding(e, message);
  // A job may report thousands of lines: one that fits is put together on
  // the stack.
  char buffer[256];
  // With 40 bytes set aside, name and message may together take up to 216 bytes on the stack; at
  // 217 the line is built on the heap.
  if (name.size() + message.size() + kMessageLineExtra > sizeof buffer) {
    const std::string line = FormatMessageLine(e.TagJump, message, name, in_no, out_no);
    e.errFile.WriteLine(line);
    e.host.AppendReport(line);
    return;
  }
  const char* end = PutMessageLine(buffer, e.TagJump, message, name, in_no, out_no);
  const std::string_view line(buffer, static_cast<size_t>(end - buffer));
  e.errFile.WriteLine(line);
  e.host.AppendReport(line);
}

// Setting the flag makes the next ReportMessage show the report and play the notification again.
void ResetReport(Engine& e) {
  e.firstReport = true;
  e.host.HideReport();
  e.host.ClearReport();
}

void LockReport(Engine& e) { e.host.LockReport(); }

// `file` is attached only after a successful open and is left untouched on failure. The error
// number travels in the returned Status, and telling the user is left to the caller.
Status OpenForReadQuiet(Engine& e, TextReader& file, std::string_view name) {
  std::unique_ptr<InputFile> f;
  const Status opened = e.fs.OpenForRead(name, &f);
  if (!opened.ok()) return Status::OpenFailed(name, opened.errnum());
  file.Attach(std::move(f), name, e.textBufferSize);
  return Status();
}

Status OpenForRead(Engine& e, TextReader& file, std::string_view name) {
  const Status opened = OpenForReadQuiet(e, file, name);
  // The fixed text is converted on its own and the name appended afterwards, since the joined
  // string would match no table entry.
  if (!opened.ok())
    e.host.Warn(std::string(InJobEncoding(e, texts::kCannotOpenForRead)) + ShownName(e, name));
  return opened;
}

Status OpenForWrite(Engine& e, TextWriter& file, std::string_view name) {
  std::unique_ptr<OutputFile> f;
  const Status opened = e.fs.OpenForWrite(name, &f);
  if (!opened.ok()) {
    e.host.Warn(std::string(InJobEncoding(e, texts::kCannotOpenForWrite)) + ShownName(e, name));
    return Status::OpenFailed(name, opened.errnum());
  }
  file.Attach(std::move(f), name, e.textBufferSize);
  return Status();
}

// Refuses an output whose name equals the input's, byte for byte, before any attempt to open it
// for writing. No open has failed at that point, so EBUSY is supplied as the error number.
Status OpenOutputBeside(Engine& e, TextWriter& file, std::string_view name,
                        std::string_view input) {
  if (name != input) return OpenForWrite(e, file, name);
  e.host.Warn(std::string(InJobEncoding(e, texts::kCannotOpenForWrite)) + ShownName(e, name));
  return Status::OpenFailed(name, EBUSY);
}

// Adds neither a separator after `dir` nor a dot before `extension`; both must bring their own.
// With "d/", "a.b.txt" and an extension that converts to ".out" the result is "d/a.b.out". An
// extension that NativeNameOf gives no value for is appended unchanged.
std::string FileBeside(std::string_view dir, std::string_view name, std::string_view extension,
                       bool utf8) {
  std::string file(dir);
  file += BaseName(name);
  file += NativeNameOf(extension, utf8).value_or(std::string(extension));
  return file;
}

std::string ShownName(const Engine& e, std::string_view native) {
  return ShownNameOf(native, e.utf8);
}

// Files already set in the engine win as a whole, and `post` then plays no part. Otherwise the
// names are built from the job's, and `error` is filled only when `post` is true.
JobFiles FilesInUse(const Engine& e, bool post) {
  if (!e.jobFiles.input.empty()) return e.jobFiles;
  JobFiles files;
  files.dir = e.jobDir;
  files.input = e.jobDir + e.jobName;
  files.output = FileBeside(e.jobDir, e.jobName, post ? e.PostFileOutExt : e.PriFileOutExt, e.utf8);
  if (post) files.error = FileBeside(e.jobDir, e.jobName, e.ErrorFileOutExt, e.utf8);
  files.shown_name = e.jobName;
  return files;
}

// Cuts at the last dot, so "a.b.txt" gives "a.b"; a name without a dot comes back whole, because
// rfind's npos makes substr take everything.
std::string BaseName(std::string_view name) {
  // Only ASCII "." ends a base name; a trail byte is never 0x2E, so a
  // byte-wise search is safe here.
  return std::string(name.substr(0, name.rfind('.')));
}

}  // namespace quillox
