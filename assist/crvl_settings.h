// The settings of the mail assist and its INI file CRVL.INI (where it is:
// quillox::LocateSettings). Texts are stored in Shift_JIS, as in the
// formatter's INI file.
#ifndef QUILLOX_ASSIST_CRVL_SETTINGS_H_
#define QUILLOX_ASSIST_CRVL_SETTINGS_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "assist/mail_reader.h"
#include "platform/profile_file.h"

namespace crvl {

// The main window's place, section "Position".
struct WindowPosition {
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Width = 530;
  int32_t Height = 240;
};

struct CrvlSettings {
  WindowPosition Position;
  ReadingOptions Reading;  // section "Setting": UseHandle ... AdressLine
  std::string StyleSheet;  // section "Setting", edited by hand only
  std::string Browser;     // section "Setting", edited by hand only
};

// An integer value of the INI file: decimal digits with an optional sign,
// blanks around them allowed; nullopt for anything else or a value outside
// the 32-bit range.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// Every setting, with the default for a key that is missing or not a number.
// Booleans are true when their number is not 0. AdressLine is read as it is
// stored; the main window bounds it.
CrvlSettings ReadCrvlSettings(const quillox::ProfileFile& ini);

// Writes "Setting": UseHandle, HandleName, HandlePos, FixAdress,
// AdressLine, in this order (Booleans as 1 and 0). StyleSheet and Browser
// are never written.
void WriteSettingSection(quillox::ProfileFile& ini, const ReadingOptions& reading);

// Writes "Position": Top, Left, Width, Height.
void WritePositionSection(quillox::ProfileFile& ini, const WindowPosition& position);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_CRVL_SETTINGS_H_
