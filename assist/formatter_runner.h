// Runs the formatter on a post input as a child process and judges the run
// by the files it left.
#ifndef QUILLOX_ASSIST_FORMATTER_RUNNER_H_
#define QUILLOX_ASSIST_FORMATTER_RUNNER_H_

#include <QString>

#include "assist/formatter_files.h"

namespace crvl {

enum class FormatterOutcome {
  kDone,         // a new output file and no error file
  kCannotStart,  // the program could not be started
  kNoOutput,     // the run wrote no output file
  kErrorFile,    // the run left an error file: it reported something
};

// The status-bar text of an outcome; empty for kDone.
QString FormatterOutcomeMessage(FormatterOutcome outcome);

// Starts `program` with `path` as its one argument (unchanged, no shell)
// and waits for it to end, without any time limit, handling the events of
// the application meanwhile (the caller keeps the windows from starting
// anything). The exit status is not looked at. kDone sets `path` to the
// output file, named as the formatter's job entry names it.
//
// An output file counts only when the run wrote it: one that was there
// before and is unchanged afterwards is a stale result of an earlier run,
// and gives kNoOutput.
FormatterOutcome RunFormatterProcess(const QString& program, QString& path,
                                     const FormatterExtensions& extensions);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_FORMATTER_RUNNER_H_
