// Runs the formatter on a post input as a child process and judges the run
// by the files it left.
#ifndef QUILLOX_ASSIST_FORMATTER_RUNNER_H_
#define QUILLOX_ASSIST_FORMATTER_RUNNER_H_

#include <QString>

class QProcess;

#include "assist/formatter_files.h"

namespace crvl {

enum class FormatterOutcome {
  kDone,         // a new output file and no error file
  kCannotStart,  // the program could not be started
  kNoOutput,     // the run wrote no output file
  kErrorFile,    // the run left an error file: it reported something
  kStopped,      // the user (or crvl's end) stopped the run
};

// The status-bar text of an outcome; empty for kDone.
QString FormatterOutcomeMessage(FormatterOutcome outcome);

// Starts `program` with `path` as its one argument (unchanged, no shell)
// and waits for it to end, without any time limit, handling the events of
// the application meanwhile (the caller keeps the windows from starting
// anything). The exit status is not looked at. kDone sets `path` to the
// output file: `path` with its extension replaced by PostFileOutExt.
//
// An output file counts only when the run wrote it: one that was there
// before and is unchanged afterwards is a stale result of an earlier run,
// and gives kNoOutput.
//
// One run at a time; Stop ends it from an event handled meanwhile.
class FormatterRun {
 public:
  FormatterOutcome Run(const QString& program, QString& path,
                       const FormatterExtensions& extensions);

  // Whether a formatter is running now.
  bool Running() const { return process_ != nullptr; }

  // Asks the running formatter to end (SIGTERM, then SIGKILL when it has
  // not ended within a few seconds); Run then returns kStopped. Nothing
  // when none runs.
  void Stop();

  // For an end without an event loop (the display went away): signals the
  // running formatter at once and returns.
  void StopWithoutWaiting();

 private:
  QProcess* process_ = nullptr;
  qint64 pid_ = 0;
  bool stop_asked_ = false;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_FORMATTER_RUNNER_H_
