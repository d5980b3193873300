// A Host that records what the engine showed, in order.
#ifndef QUILLOX_TESTING_RECORDING_HOST_H_
#define QUILLOX_TESTING_RECORDING_HOST_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/host.h"

namespace quillox::testing {

// Turns calls from the engine into state a test can inspect: the current report text and flags,
// running counts, and the order of events by short names. Clearing the report empties its lines
// but leaves the warnings and events, and hiding it keeps the text. Nothing is reset between jobs,
// so the counts add up over the life of the object.
class RecordingHost : public Host {
 public:
  void ShowReport() override {
    visible = true;
    ++shows;
    events.push_back("show");
  }
  void HideReport() override {
    visible = false;
    events.push_back("hide");
  }
  void ClearReport() override {
    report.clear();
    events.push_back("clear");
  }
  void AppendReport(std::string_view line) override {
    report.emplace_back(line);
    events.push_back("append");
  }
  void LockReport() override {
    locked = true;
    events.push_back("lock");
  }
  void PlayNotification() override {
    ++sounds;
    events.push_back("sound");
  }
  void Warn(std::string_view text) override {
    warnings.emplace_back(text);
    events.push_back("warn");
  }
  // Counted but left out of events, so a test that compares the event order does not depend on how
  // often the engine pumps.
  void PumpMessages() override { ++pumps; }

  bool visible = false;
  bool locked = false;
  int shows = 0;
  int sounds = 0;
  long pumps = 0;
  std::vector<std::string> report;    // the report window's lines
  std::vector<std::string> warnings;  // warning boxes
  std::vector<std::string> events;
};

}  // namespace quillox::testing

#endif  // QUILLOX_TESTING_RECORDING_HOST_H_
