/*
 * Converts between the INI file and the settings of the main window. Reading supplies a default
 * for each missing key and also accepts an older way of giving the return tolerances. Most fields
 * stay text in both directions, so a badly typed number survives here and is left to be judged
 * elsewhere. Writing covers fewer keys than reading. Two helpers stand apart from this path: one
 * finds the section of a key and the other derives the file's path from the executable.
 */
#include "formatter/settings/quillox_ini.h"

#include <array>
#include <limits>

#include "engine/messages.h"
#include "engine/stru2/dbcs.h"

namespace quillox {

namespace {

constexpr char kFile[] = "File";
constexpr char kPosition[] = "Position";
constexpr char kCount[] = "Count";
constexpr char kStrings[] = "Strings";
constexpr char kOther[] = "Other";

struct KnownKey {
  const char* section;
  const char* key;
};

// SectionOfKey searches this table, while the reader and writer name their keys themselves, so a
// new key has to be added in each place that needs it. Return2 is listed although it is only read,
// never written.
constexpr std::array<KnownKey, 21> kKnownKeys = {{
    {kFile, "PriFileInExt"},
    {kFile, "PriFileOutExt"},
    {kFile, "PostFileInExt"},
    {kFile, "PostFileOutExt"},
    {kFile, "ErrorFileOutExt"},
    {kPosition, "Return1"},
    {kPosition, "ReturnRimA"},
    {kPosition, "ReturnRimM"},
    {kPosition, "Return2"},
    {kCount, "TabExpandSpace"},
    {kCount, "IndentSpace"},
    {kStrings, "Refer"},
    {kStrings, "LineHeaderBoundary"},
    {kStrings, "LineFooterBoundary"},
    {kFile, "CurrentOpenDir"},
    {kFile, "wavefile"},
    {kOther, "RunNormal"},
    {kOther, "RunXpos"},
    {kOther, "RunYpos"},
    {kOther, "EndToExit"},
    {kOther, "TagJump"},
}};

// The fallback stands in only when Read gives no value; an empty string that it does return is
// kept.
std::string ReadText(const ProfileFile& ini, const char* section, const char* key,
                     std::string_view fallback) {
  return ini.Read(section, key).value_or(std::string(fallback));
}

int32_t ReadInteger(const ProfileFile& ini, const char* section, const char* key,
                    int32_t fallback) {
  const auto text = ini.Read(section, key);
  int32_t n = fallback;
  // TextToNum already skips leading blanks; trailing ones are cut here.
  if (text && TextToNum(TrimRightBlanks(*text), n)) return n;
  // The fallback itself is returned, not n, so whatever a failed conversion leaves in n has no
  // effect.
  return fallback;
}

// Any number but 0 counts as true; a missing key or a text that is no number counts as false.
bool ReadBoolean(const ProfileFile& ini, const char* section, const char* key) {
  return ReadInteger(ini, section, key, 0) != 0;
}

}  // namespace

FormatterSettings ReadQuilloxIni(const ProfileFile& ini) {
  FormatterSettings s;
  MainFormFields& f = s.fields;
  f.Epriin = ReadText(ini, kFile, "PriFileInExt", ".TXT");
  f.Epriout = ReadText(ini, kFile, "PriFileOutExt", ".OUT");
  f.Epostin = ReadText(ini, kFile, "PostFileInExt", ".MPP");
  f.Epostout = ReadText(ini, kFile, "PostFileOutExt", ".TXT");
  f.Eerrout = ReadText(ini, kFile, "ErrorFileOutExt", ".ERR");

  f.Erp = ReadText(ini, kPosition, "Return1", "71");
  f.Erpa = ReadText(ini, kPosition, "ReturnRimA", "");
  f.Erpm = ReadText(ini, kPosition, "ReturnRimM", "");
  // An empty ReturnRimA selects the older form, and ReturnRimM is then overwritten even if it was
  // given. With Return1 at 71 and Return2 at 75 both tolerances become 4. A missing Return2 counts
  // as 0.
  if (f.Erpa.empty()) {
    // The older form: an absolute end column from which both tolerances
    // are derived.
    const int64_t r2 = ReadInteger(ini, kPosition, "Return2", 0);
    int32_t rp = 0;
    // Erpa stays empty when Erp gives nothing to subtract from.
    if (TextToNum(f.Erp, rp)) {
      // The subtraction is done in 64 bits because two valid 32-bit values can differ by more than
      // 32 bits hold: 2147483647 - (-1) is 2147483648. Such a result is dropped and both
      // tolerances stay empty.
      const int64_t rim = r2 - rp;
      if (rim >= std::numeric_limits<int32_t>::min() &&
          rim <= std::numeric_limits<int32_t>::max()) {
        f.Erpa = NumToText(static_cast<int32_t>(rim));
      }
    }
    f.Erpm = f.Erpa;
  }

  f.Etabs = ReadText(ini, kCount, "TabExpandSpace", "4");
  f.Einds = ReadText(ini, kCount, "IndentSpace", "4");
  f.Erefs = ReadText(ini, kStrings, "Refer", ">");
  f.Ers = ReadText(ini, kStrings, "LineHeaderBoundary", "");
  f.Ere = ReadText(ini, kStrings, "LineFooterBoundary", "");

  s.CurrentOpenDir = ReadText(ini, kFile, "CurrentOpenDir", ".");
  s.wavefile = ReadText(ini, kFile, "wavefile", "");
  s.RunNormal = ReadBoolean(ini, kOther, "RunNormal");
  s.RunXpos = ReadInteger(ini, kOther, "RunXpos", 0);
  s.RunYpos = ReadInteger(ini, kOther, "RunYpos", 0);
  f.CExit = ReadBoolean(ini, kOther, "EndToExit");
  s.TagJump = ReadBoolean(ini, kOther, "TagJump");
  return s;
}

// CurrentOpenDir, wavefile, RunNormal, TagJump and Return2 are not written here. Once a ReturnRimA
// that is not empty has been stored, the next read takes it and no longer looks at Return2.
void WriteQuilloxIni(ProfileFile& ini, const MainFormFields& fields,
                     std::optional<std::pair<int32_t, int32_t>> window_position) {
  ini.Write(kFile, "PriFileInExt", AsciiUpper(fields.Epriin));
  ini.Write(kFile, "PriFileOutExt", AsciiUpper(fields.Epriout));
  ini.Write(kFile, "PostFileInExt", AsciiUpper(fields.Epostin));
  ini.Write(kFile, "PostFileOutExt", AsciiUpper(fields.Epostout));
  ini.Write(kFile, "ErrorFileOutExt", AsciiUpper(fields.Eerrout));

  ini.Write(kPosition, "Return1", fields.Erp);
  ini.Write(kPosition, "ReturnRimA", fields.Erpa);
  ini.Write(kPosition, "ReturnRimM", fields.Erpm);

  ini.Write(kCount, "TabExpandSpace", fields.Etabs);
  ini.Write(kCount, "IndentSpace", fields.Einds);

  ini.Write(kStrings, "Refer", fields.Erefs);
  ini.Write(kStrings, "LineHeaderBoundary", fields.Ers);
  ini.Write(kStrings, "LineFooterBoundary", fields.Ere);

  ini.Write(kOther, "EndToExit", fields.CExit ? "1" : "0");
  // Without a position 0, 0 is stored, the same values the reader falls back to.
  const auto [x, y] = window_position.value_or(std::pair<int32_t, int32_t>{0, 0});
  ini.Write(kOther, "RunXpos", NumToText(x));
  ini.Write(kOther, "RunYpos", NumToText(y));
}

// Upper and lower case of ASCII letters are not told apart, so "tagjump" gives "Other"; an unknown
// key gives nullopt.
std::optional<std::string> SectionOfKey(std::string_view key) {
  const std::string wanted = AsciiLower(key);
  for (const KnownKey& known : kKnownKeys) {
    if (AsciiLower(known.key) == wanted) return std::string(known.section);
  }
  return std::nullopt;
}

std::filesystem::path IniPathFor(const std::filesystem::path& executable) {
  // The name is in the file system's encoding (UTF-8), not Shift_JIS, so
  // only the ASCII letters are touched, byte by byte.
  std::string name = executable.stem().string();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return executable.parent_path() / (name + ".INI");
}

}  // namespace quillox
