// What the window tests share: recorded message boxes, drops sent to a
// widget, small programs that stand in for the formatter and the browser,
// and waiting for a file that a detached program writes.
#ifndef QUILLOX_ASSIST_GUI_TEST_UTIL_H_
#define QUILLOX_ASSIST_GUI_TEST_UTIL_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "assist/message_boxes.h"
#include "assist/test_util.h"

namespace crvl::testing {

// Records every box instead of showing it; installed for its lifetime.
class RecordingBoxes : public MessageBoxes {
 public:
  RecordingBoxes() { MessageBoxes::Install(this); }
  ~RecordingBoxes() override { MessageBoxes::Install(nullptr); }
  void Error(QWidget*, const QString& text) override { errors.append(text); }
  void Warning(QWidget*, const QString& text) override { warnings.append(text); }
  bool Question(QWidget*, const QString& text) override {
    questions.append(text);
    if (on_question) on_question();
    return answer;
  }
  QStringList errors;
  QStringList warnings;
  QStringList questions;
  bool answer = false;                // what every question is answered
  std::function<void()> on_question;  // runs while a question is open
};

// Drags `files` onto `target` at `point` and drops them there, as the
// desktop does: drag-enter first, then the drop. True when the drop was
// accepted.
inline bool DropFiles(QWidget* target, const QStringList& files, QPoint point = {10, 40}) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& f : files) urls.append(QUrl::fromLocalFile(f));
  mime.setUrls(urls);
  QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

inline void WriteScript(const std::filesystem::path& file, const std::string& body) {
  WriteBytes(file, "#!/bin/sh\n" + body);
  ::chmod(file.c_str(), 0755);
}

// Waits (handling events) until `file` exists and holds a line end, for at
// most `ms`; true when it does.
inline bool WaitForFile(const std::filesystem::path& file, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec) && ReadBytes(file).find('\n') != std::string::npos) {
      return true;
    }
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return false;
}

inline QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Whether process `pid` still runs; a zombie has ended (only its entry is
// left).
inline bool Alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

}  // namespace crvl::testing

#endif  // QUILLOX_ASSIST_GUI_TEST_UTIL_H_
