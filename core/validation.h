// Checks the main window's settings at the start of every job and turns
// them into the settings of the job.
#ifndef QUILLOX_CORE_VALIDATION_H_
#define QUILLOX_CORE_VALIDATION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/quillox_ini.h"
#include "engine/host.h"
#include "engine/job.h"

namespace quillox {

// The outcome of ValidateSettings: the job's settings when the fields
// passed, otherwise the messages to report, in their order.
struct SettingsCheck {
  std::optional<JobSettings> job;
  std::vector<std::string> messages;  // Shift_JIS; empty when `job` is set
  // For each message, the INI keys of the settings it is about ("Refer",
  // "PriFileInExt, PriFileOutExt").
  std::vector<std::string> keys;
};

// Validates `fields` for a job.
//
// Always, first: each of the five extension fields (Epriin, Epriout,
// Epostin, Epostout, Eerrout) that is not empty gets a leading "." if it
// has none and is upper-cased (a-z only, trail bytes untouched); the window
// keeps these texts whatever the outcome.
//
// The checks, each failure one message, all kept in this order: an empty
// extension or reference string (Epriin, Epriout, Epostin, Epostout,
// Eerrout, Erefs); equal texts of Epriin and Epriout, Epostin and Epostout,
// Epriin and Epostin, Epostout and Eerrout, Epriout and Eerrout (no other
// pair); then Etabs, Einds, Erp, Erpa, Erpm converted with TextToNum
// (leading blanks allowed, trailing ones not), one message at the first
// that fails. No range is checked.
//
// When every check passes, the job's settings hold the fields' values, the
// extensions cut to their first 4 bytes, and `tag_jump`.
SettingsCheck ValidateSettings(MainFormFields& fields, bool tag_jump);

// One line of the settings report: the first line of a job (`*first` set)
// shows the report and starts the notification sound, and clears `*first`;
// the line is the message alone (no file name, no number) and goes to no
// file.
void ReportSettingError(Host& host, bool* first, std::string_view message);

// What a job's start does with the settings: validates them, then starts the
// job's report (hidden and emptied) and reports each message through
// ReportSettingError, locking the report when there was any. Returns the
// job's settings, or nullopt when the job must not run.
std::optional<JobSettings> CheckSettingsForJob(MainFormFields& fields, bool tag_jump, Host& host);

}  // namespace quillox

#endif  // QUILLOX_CORE_VALIDATION_H_
