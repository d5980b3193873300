// Runs the formatter on a post input as a child process and judges the run
// by the files it left.
#ifndef QUILLOX_ASSIST_FORMATTER_RUNNER_H_
#define QUILLOX_ASSIST_FORMATTER_RUNNER_H_

#include <QString>
#include <memory>
#include <string>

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
// output file, named as the formatter's job entry names it.
//
// An output file counts only when the run wrote it: one that was there
// before and is unchanged afterwards is a stale result of an earlier run,
// and gives kNoOutput.
//
// One run at a time; Stop ends it from an event handled meanwhile.
class FormatterRun {
 public:
  FormatterRun();
  ~FormatterRun();

  // Start and Wait in one.
  FormatterOutcome Run(const QString& program, QString& path,
                       const FormatterExtensions& extensions);

  // Starts the run without waiting for it (crvl starts the formatter on its
  // command line's file while it builds its window). False: it could not
  // be started.
  bool Start(const QString& program, const QString& path, const FormatterExtensions& extensions);
  // The path of the started run's input; empty when none was started.
  const QString& StartedPath() const { return path_; }
  // Waits for the started run to end and judges it, as Run says.
  FormatterOutcome Wait(QString& path);

  // Whether a formatter is running now.
  bool Running() const;

  // Asks the running formatter to end (SIGTERM, then SIGKILL when it has
  // not ended within a few seconds); Wait then returns kStopped. Nothing
  // when none runs.
  void Stop();

  // For an end without an event loop (the display went away): signals the
  // running formatter at once and returns.
  void StopWithoutWaiting();

 private:
  struct Stamp;
  std::unique_ptr<QProcess> process_;
  QString path_;
  std::string out_, err_;
  std::unique_ptr<Stamp> out_before_;  // the output file before the run, if any
  qint64 pid_ = 0;
  bool stop_asked_ = false;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_FORMATTER_RUNNER_H_
