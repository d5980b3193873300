// The formatter's settings as its main window holds them, and their INI
// file QUILLOX.INI (sections File, Position, Count, Strings, Other).
//
// Every known key, in the order ReadQuilloxIni reads them, with its default:
//   File      PriFileInExt ".TXT", PriFileOutExt ".OUT", PostFileInExt ".MPP",
//             PostFileOutExt ".TXT", ErrorFileOutExt ".ERR"
//   Position  Return1 "71", ReturnRimA "", ReturnRimM "", Return2 0 (integer)
//   Count     TabExpandSpace "4", IndentSpace "4"
//   Strings   Refer ">", LineHeaderBoundary "", LineFooterBoundary ""
//   File      CurrentOpenDir ".", wavefile ""
//   Other     RunNormal 0, RunXpos 0, RunYpos 0, EndToExit 0, TagJump 0
//   File      Encoding "Shift_JIS" (or "UTF-8", any case), AmbiguousWidth 1
//             (or 2), LineEnd "CRLF" (or "LF", "Input", any case)
//   Other     KeepUrls 0, CleanBreaks 0, Reflow 0, MailSafety 0 (or 1, 2;
//             any other number is 0): the mail-aware layout options
// Text keys: a missing key gives the default, a key present with an empty
// value gives the empty text. Integer and boolean keys (Return2 and the
// section Other): a missing key or a value that is not a number gives the
// default; a boolean is true for every number but 0.
//
// An integer value is a signed 32-bit decimal number: blanks (space, tab)
// before and after it are ignored, then an optional "+" or "-" and one or
// more digits. Anything else ("12abc", "0x10", "1.5", a number beyond the
// 32-bit range, the empty text) is not a number: a hand-edited line that
// went wrong gives the default instead of a guess.
//
// All texts are byte strings in the file's encoding: Shift_JIS, or UTF-8
// when the file holds Encoding=UTF-8 (the key is ASCII, so it is read
// before any text).
#ifndef QUILLOX_CORE_QUILLOX_INI_H_
#define QUILLOX_CORE_QUILLOX_INI_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/job.h"
#include "platform/app_paths.h"
#include "platform/profile_file.h"

namespace quillox {

// The main window's edit fields and its EndToExit check box. The fields are
// plain text, the numeric ones too: nothing is converted before a job
// starts (ValidateSettings).
struct MainFormFields {
  std::string Epriin;    // pri input extension
  std::string Epriout;   // pri output extension
  std::string Epostin;   // post input extension
  std::string Epostout;  // post output extension
  std::string Etabs;     // tab stop distance
  std::string Einds;     // blanks per indentation level
  std::string Erp;       // wrap column
  std::string Erpm;      // tolerance below the wrap column
  std::string Erpa;      // tolerance above the wrap column
  std::string Ers;       // line-head prohibited characters
  std::string Ere;       // line-end prohibited characters
  std::string Erefs;     // reference string
  std::string Eerrout;   // error-file extension
  bool CExit = false;    // end the program after a job that reported nothing
  // The encoding of drafts and of the texts above (a combo box), and the
  // columns of an ambiguous-width character in UTF-8 (1 or 2; no field).
  TextEncoding Encoding = TextEncoding::kShiftJis;
  int32_t AmbiguousWidth = 1;
  // The mail-aware layout options (section Other; no field).
  LayoutOptions Layout{};
  // The line ends of the files a job writes (no control: the INI alone).
  LineEnds LineEnd = LineEnds::kCrLf;

  bool operator==(const MainFormFields&) const = default;
};

// Everything the formatter reads from its INI file at start-up.
struct FormatterSettings {
  MainFormFields fields;
  std::string CurrentOpenDir;  // initial directory of the open dialog
  std::string wavefile;        // notification sound; empty for none
  bool RunNormal = false;      // open restored instead of minimised
  int32_t RunXpos = 0;         // window place; both 0: the system chooses
  int32_t RunYpos = 0;
  bool TagJump = false;  // message-line form of the engine (Engine::TagJump)
  // The encoding every text above is written in (IniTextEncoding). The
  // fields' Encoding is the drafts' encoding, which a program may choose
  // otherwise (quillox-cli --encoding, the window's 文字コード).
  TextEncoding TextsEncoding = TextEncoding::kShiftJis;

  bool operator==(const FormatterSettings&) const = default;
};

// Reads every known key (the order and defaults above).
//
// Tolerance fallback: when Erpa is empty after reading ReturnRimA (missing
// or empty), both Erpa and Erpm become Return2 minus the value of Erp, in
// decimal; Erpm is overwritten even when ReturnRimM held a value. Without
// ReturnRimA and Return2 that is 0 - 71 = -71. Erp is converted as
// ValidateSettings converts it (TextToNum: leading blanks, a sign, digits to
// the end). When Erp is not such a number, or the difference leaves the
// 32-bit range, both tolerance fields become empty, so that the job's
// numeric check refuses them until the user fills them in.
FormatterSettings ReadQuilloxIni(const ProfileFile& ini);

// The MailSafety level a number stands for: 1 or 2, else 0 (off).
int32_t ParseMailSafety(int32_t value);

// The encoding a name stands for ("Shift_JIS", "UTF-8", matched without
// regard to case, also "sjis", "cp932", "utf8"); nullopt for another name.
std::optional<TextEncoding> ParseEncoding(std::string_view name);
// The line ends a name stands for ("CRLF", "LF", "Input", matched without
// regard to case); nullopt for another name.
std::optional<LineEnds> ParseLineEnds(std::string_view name);

// The encoding the file names (Encoding); Shift_JIS when it names none or
// an unknown one.
TextEncoding EncodingOfIni(const ProfileFile& ini);

// The encoding the file's own texts are written in: the one its Encoding
// key names, else UTF-8 when the file begins with a UTF-8 byte order mark,
// else Shift_JIS.
TextEncoding IniTextEncoding(const ProfileFile& ini);

// QUILLOX.INI where the lookup found it (platform/app_paths.h): the user's
// file read over the installed defaults, as LoadSettings reads it, except
// that each file's texts keep their meaning: a key the user's file lacks
// takes the default's value converted to the user's file's encoding
// (IniTextEncoding of each file), and a default that has no form there is
// not taken (the built-in default stands), so that it never enters the
// user's file in the other encoding. The same errors as LoadSettings.
ProfileStatus LoadQuilloxIni(const SettingsLocation& location, ProfileFile* out);

// Converts the text fields of `fields` (all but CExit, Encoding and
// AmbiguousWidth) from `from`, the encoding they were read in, to `to`, the
// job's. Returns the INI key of the first field that has no form in `to`
// (a character outside code page 932, bytes that are not text in `from`),
// leaving `fields` unchanged; nullopt when every field was converted.
std::optional<std::string> ConvertFieldTexts(MainFormFields& fields, TextEncoding from,
                                             TextEncoding to);

// Writes the window's settings, as the save button does: the five
// extensions upper-cased (a-z only; trail bytes of double-byte characters
// untouched; no "." added), the other texts unchanged, EndToExit "1" or "0",
// and RunXpos and RunYpos from `window_position` (left, top in screen
// pixels), or 0 and 0 when it is nullopt (the user declined to keep the
// place), and Encoding when it is UTF-8 or the file already has the key.
// CurrentOpenDir, wavefile, RunNormal, TagJump, Return2 and the layout
// options are never written: their lines stay as they are. In a new file
// the sections come in the order File, Position, Count, Strings, Other.
//
// The texts of `fields` are in fields.Encoding, and so is the whole file
// after the save. When the file was in the other encoding (IniTextEncoding),
// every line it keeps (comments, CurrentOpenDir, keys the window does not
// show) is converted, a UTF-8 byte order mark stays only while the file is
// UTF-8, and a line that has no form in the new encoding is returned and
// `ini` is left unchanged; nullopt when the settings were written.
std::optional<ProfileFile::UnconvertedLine> WriteQuilloxIni(
    ProfileFile& ini, const MainFormFields& fields,
    std::optional<std::pair<int32_t, int32_t>> window_position);

// One key of QUILLOX.INI: where it stands, what a missing key gives, and
// how its value is read. Reading, writing and setting a key by its name all
// go through this one table.
struct IniKey {
  enum Kind { kText, kInteger, kBoolean };
  std::string section;
  std::string name;
  std::string fallback;  // the default, as the INI file would hold it
  Kind kind;
};
// Every known key, in the order ReadQuilloxIni reads them.
const std::vector<IniKey>& QuilloxIniKeys();
// The known key of that name, matched without regard to ASCII case; null
// for a key the formatter does not know.
const IniKey* FindIniKey(std::string_view name);
// Whether an integer or boolean key would read `value` as a number (the
// syntax above) rather than fall back to its default.
bool IsIniNumber(std::string_view value);

// The section of a known key (any of the table above), its name matched
// without regard to ASCII case; nullopt for a key the formatter does not
// know. Lets a caller set one key by its name alone.
std::optional<std::string> SectionOfKey(std::string_view key);

// The INI file of a program: the executable's directory, its file name
// without the extension in upper case (ASCII letters only), and ".INI".
// /opt/q/bin/quillox gives /opt/q/bin/QUILLOX.INI.
std::filesystem::path IniPathFor(const std::filesystem::path& executable);

}  // namespace quillox

#endif  // QUILLOX_CORE_QUILLOX_INI_H_
