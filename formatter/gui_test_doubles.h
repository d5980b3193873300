// Stand-ins for the formatter window's boxes, dialog and sound, for tests:
// they record what the window asked and answer from a script.
#ifndef QUILLOX_FORMATTER_GUI_TEST_DOUBLES_H_
#define QUILLOX_FORMATTER_GUI_TEST_DOUBLES_H_

#include <QString>
#include <deque>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "formatter/message_boxes.h"
#include "formatter/open_dialog.h"
#include "formatter/sound.h"

// Lets GoogleTest print a QString in a failure message.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
  return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace quillox::testing {

class RecordingMessageBoxes : public MessageBoxes {
 public:
  struct Box {
    Kind kind;
    QString text;
  };

  void Show(QWidget*, Kind kind, const QString& text) override { boxes.push_back({kind, text}); }
  bool AskYesNo(QWidget*, const QString& text) override {
    boxes.push_back({Kind::kQuestion, text});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<Box> boxes;
  std::deque<bool> answers;  // for AskYesNo; No when empty
};

class ScriptedOpenDialog : public OpenDialog {
 public:
  std::optional<QString> ChooseFile(QWidget*, const QString& directory,
                                    const QString& filter) override {
    calls.push_back({directory, filter});
    return next;
  }

  std::optional<QString> next;                     // nullopt: the user cancels
  std::vector<std::pair<QString, QString>> calls;  // directory, filter
};

class CountingSound : public NotificationSound {
 public:
  Result Open(const QString& path) override {
    opened.push_back(path);
    is_open = open_result == Result::kOk;
    return open_result;
  }
  Result Prepare() override {
    ++prepares;
    return is_open ? prepare_result : Result::kCannotRead;
  }
  void Play() override {
    if (is_open && prepare_result == Result::kOk) ++plays;
  }

  Result open_result = Result::kOk;
  Result prepare_result = Result::kOk;  // what the device says
  bool is_open = false;
  std::vector<QString> opened;
  int prepares = 0;
  int plays = 0;
};

}  // namespace quillox::testing

#endif  // QUILLOX_FORMATTER_GUI_TEST_DOUBLES_H_
