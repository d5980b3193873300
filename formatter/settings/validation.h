// Checks the main window's settings at the start of every job and hands
// them to the engine.
#ifndef QUILLOX_FORMATTER_SETTINGS_VALIDATION_H_
#define QUILLOX_FORMATTER_SETTINGS_VALIDATION_H_

#include <string_view>

#include "engine/run_state.h"
#include "formatter/settings/quillox_ini.h"

namespace quillox {

// Validates `fields` for a job and, when they pass, fills the engine.
//
// Always, first: each of the five extension fields (Epriin, Epriout,
// Epostin, Epostout, Eerrout) that is not empty gets a leading "." if it
// has none and is upper-cased (a-z only, trail bytes untouched); the window
// keeps these texts whatever the outcome. Then ResetReport.
//
// The checks, each failure one report line through ReportSettingError, all
// reported in this order: an empty extension or reference string (Epriin,
// Epriout, Epostin, Epostout, Eerrout, Erefs); equal texts of Epriin and
// Epriout, Epostin and Epostout, Epriin and Epostin, Epostout and Eerrout,
// Epriout and Eerrout (no other pair); then Etabs, Einds, Erp, Erpa, Erpm
// converted with TextToNum (leading blanks allowed, trailing ones not), one
// message at the first that fails. No range is checked.
//
// True: orgIni is filled from the fields, curIni is a copy of it, and the
// five extensions of the engine get the first 4 bytes of their fields.
// False: the report holds the messages and is locked; orgIni, curIni and
// the extensions keep the values of the last successful job.
bool ValidateSettings(MainFormFields& fields, Engine& e);

// One line of the settings report: the first line of a job shows the report
// and starts the notification sound and clears firstReport; the line is the
// message alone (no file name, no number) and goes to no file.
void ReportSettingError(Engine& e, std::string_view message);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_SETTINGS_VALIDATION_H_
