// The data a formatting run works on: the run settings, the output-file
// extensions, the report flags, the identity of the file being formatted,
// the three text files, the line buffer and the state of one post run.
//
// There is one Engine per program; only one job (one validation and one
// run) uses it at a time. The state is not re-entrant.
#ifndef QUILLOX_ENGINE_RUN_STATE_H_
#define QUILLOX_ENGINE_RUN_STATE_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host.h"
#include "engine/job.h"
#include "engine/links.h"
#include "engine/prohibited.h"
#include "engine/text_file.h"

namespace quillox {

constexpr int32_t kMaxLevel = 30;

// State of one post run, owned by PostRun.
struct PostRunState {
  int32_t inLine = 0;      // physical lines read; the current line's number
  int32_t outLine = 0;     // lines written to outFile
  int32_t quoteDepth = 0;  // set by @~N
  int32_t level = 0;       // 0..kMaxLevel
  bool numPending = false;
  std::array<int32_t, kMaxLevel + 1> numStack{};
  bool nopMode = false;
};

// The wrapper's working texts and its views of the prohibited lists, kept
// from line to line so that a run allocates only for its longest line. The
// lists are rebuilt whenever the settings in force name other characters.
struct WrapScratch {
  WrapScratch() { UpdatePlain(); }
  // Recomputes the tables below from `end`.
  void UpdatePlain();

  ProhibitedList head;  // curIni.rs
  ProhibitedList end;   // curIni.re
  // The same lists for UTF-8 text.
  Utf8ProhibitedList head8;
  Utf8ProhibitedList end8;
  // For UTF-8 text: the characters below U+10000 that are two columns
  // wide, never join the character before them in a cluster, begin no
  // cluster with the next one, and that filling a line appends as they
  // are (not in end8, not the ideographic space). Built by the wrapper for
  // the ambiguous width in `plain_wide8_ambiguous`.
  std::bitset<0x10000> plain_wide8;
  bool plain_wide8_ready = false;
  bool plain_wide8_ambiguous = false;
  // Tokens that filling a line appends as they are, with no other check
  // than their width: not in `end`, and not a tab or a full-width space
  // (which are expanded). For a byte that begins a token: kPlainPair for a
  // lead byte (then `plain_pair` decides), kPlainByte for a one-byte token
  // that is plain, kWordStart for an ASCII word (searched in `end`).
  enum ByteKind : unsigned char { kStop, kPlainPair, kPlainByte, kWordStart };
  std::array<ByteKind, 256> kind{};
  std::bitset<65536> plain_pair;
  std::string line;
  std::string prefix;
  // With KeepUrls: the links of the line being filled.
  std::vector<LinkSpan> links;
};

struct Engine {
  Engine(Host& host, FileSystem& fs) : host(host), fs(fs) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Host& host;
  FileSystem& fs;

  iniT orgIni;  // the window's values at job start; written by validation only
  iniT curIni;  // the values in force; @setv changes them during a run

  // Output-file extensions with their leading ".", at most 4 bytes each.
  std::string PriFileInExt, PriFileOutExt, PostFileInExt, PostFileOutExt, ErrorFileOutExt;

  bool firstReport = false;
  bool TagJump = false;

  // The texts of the job are UTF-8 (widths in display columns) rather than
  // Shift_JIS; ambiguous-width characters are then 2 columns when set.
  bool utf8 = false;
  bool ambiguousWide = false;
  // The mail-aware layout options of the job (all off by default).
  LayoutOptions layout{};
  // How the output and the error file end their lines (ApplyLineEnds).
  LineEnds lineEnd = LineEnds::kCrLf;

  // Directory (ending with the separator, or empty) and name of the file
  // being formatted, at most kJobDirCapacity and kJobNameCapacity bytes.
  // Set them through SetJobDir and SetJobName, which keep the first whole
  // characters of a longer value.
  // jobDir is the file system's own bytes; jobName is the name that
  // message lines give, in the job's encoding (inside an @incl, the
  // included file's name as the draft writes it).
  std::string jobDir;
  std::string jobName;
  // The files of the job as RunJob was given them. When `input` is empty
  // (a run started on jobDir and jobName alone), they are jobDir + jobName
  // and the outputs beside it.
  JobFiles jobFiles;

  TextReader inFile;
  TextWriter outFile;
  TextWriter errFile;

  // The current physical line followed by one zero byte. It grows with the
  // longest line read; the reader never looks past the zero byte.
  std::string lineBuf = std::string(1, '\0');
  // UTF-8 jobs: whether the line in lineBuf has been looked at for bytes
  // that are not UTF-8 (the wrapper does it as it goes).
  bool lineChecked = false;

  // The first input or output error of the run in progress; the run ends
  // at once when it is set.
  Status runError;

  WrapScratch wrap;

  // Buffer size of the run's text files (tests make it small to reach an
  // error at every position).
  size_t textBufferSize = kDefaultTextBufferSize;
};

// Assigns `value` to a text field of `capacity` bytes: the longest run of
// whole characters from its start that fits is kept (a double-byte
// character is never cut in two), and nothing is reported at the cut.
void AssignFixed(std::string& field, std::string_view value, size_t capacity);

inline void SetJobDir(Engine& e, std::string_view dir) {
  AssignFixed(e.jobDir, dir, kJobDirCapacity);
}
inline void SetJobName(Engine& e, std::string_view name) {
  AssignFixed(e.jobName, name, kJobNameCapacity);
}

// Gives outFile and errFile the line end that lineEnd asks for; for
// LineEnds::kInput the one of inFile's first line, LF when none is seen.
// Called once the run's files are open, before the first line.
void ApplyLineEnds(Engine& e);

namespace internal {
bool NoteRunFailure(Engine& e);
}  // namespace internal

// True once an input or output error has ended the run; records the first
// error of the engine's open files in runError. Called for every line, so
// the usual answer costs four tests.
inline bool RunFailed(Engine& e) {
  if (e.runError.ok() && !e.inFile.failed() && !e.outFile.failed() && !e.errFile.failed()) {
    return false;
  }
  return internal::NoteRunFailure(e);
}

}  // namespace quillox

#endif  // QUILLOX_ENGINE_RUN_STATE_H_
