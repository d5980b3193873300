/*
 * Moves settings between the INI file and the form's fields. One table gives each known key its
 * section, fallback and kind, and the readers and writers look keys up there by name.
 * ReadQuilloxIni leaves the texts in the file's own encoding; ConvertFieldTexts moves them to
 * another. WriteQuilloxIni takes them in fields.Encoding and first converts the rest of the file
 * when that differs. IniTextEncoding decides what a file's texts are written in, for loading,
 * reading and saving alike.
 */
#include "core/quillox_ini.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>
#include <vector>

#include "base/dbcs.h"
#include "base/number_text.h"
#include "base/sjis_codec.h"
#include "engine/job.h"

namespace quillox {

namespace {

constexpr char kFile[] = "File";
constexpr char kPosition[] = "Position";
constexpr char kCount[] = "Count";
constexpr char kStrings[] = "Strings";
constexpr char kOther[] = "Other";

// The table is built on the first call and never changes, so references and pointers to its
// entries stay good until the program ends.
const std::vector<IniKey>& Keys() {
  // The extensions' defaults are the engine's.
  static const Extensions x;
  static const std::vector<IniKey> keys = {
      {kFile, "PriFileInExt", x.PriFileInExt, IniKey::kText},
      {kFile, "PriFileOutExt", x.PriFileOutExt, IniKey::kText},
      {kFile, "PostFileInExt", x.PostFileInExt, IniKey::kText},
      {kFile, "PostFileOutExt", x.PostFileOutExt, IniKey::kText},
      {kFile, "ErrorFileOutExt", x.ErrorFileOutExt, IniKey::kText},
      {kPosition, "Return1", "71", IniKey::kText},
      {kPosition, "ReturnRimA", "", IniKey::kText},
      {kPosition, "ReturnRimM", "", IniKey::kText},
      {kPosition, "Return2", "0", IniKey::kInteger},
      {kCount, "TabExpandSpace", "4", IniKey::kText},
      {kCount, "IndentSpace", "4", IniKey::kText},
      {kStrings, "Refer", ">", IniKey::kText},
      {kStrings, "LineHeaderBoundary", "", IniKey::kText},
      {kStrings, "LineFooterBoundary", "", IniKey::kText},
      {kFile, "CurrentOpenDir", ".", IniKey::kText},
      {kFile, "wavefile", "", IniKey::kText},
      {kOther, "RunNormal", "0", IniKey::kBoolean},
      {kOther, "RunXpos", "0", IniKey::kInteger},
      {kOther, "RunYpos", "0", IniKey::kInteger},
      {kOther, "EndToExit", "0", IniKey::kBoolean},
      {kOther, "TagJump", "0", IniKey::kBoolean},
      {kFile, "Encoding", "Shift_JIS", IniKey::kText},
      {kFile, "AmbiguousWidth", "1", IniKey::kInteger},
      {kFile, "LineEnd", "CRLF", IniKey::kText},
      {kOther, "KeepUrls", "0", IniKey::kBoolean},
      {kOther, "CleanBreaks", "0", IniKey::kBoolean},
      {kOther, "Reflow", "0", IniKey::kBoolean},
      {kOther, "MailSafety", "0", IniKey::kInteger},
  };
  return keys;
}

// REQUIRES: `name` is in the table, spelt as there.
const IniKey& Key(std::string_view name) {
  // Names must match to the letter here; FindIniKey is the lookup for names a user typed.
  for (const IniKey& key : Keys()) {
    if (key.name == name) return key;
  }
  std::abort();  // a key of this file that the table lacks
}

std::string ReadText(const ProfileFile& ini, std::string_view name) {
  const IniKey& key = Key(name);
  // The fallback stands in only for a key that is absent; one that is there with an empty value is
  // not replaced.
  return ini.Read(key.section, key.name).value_or(key.fallback);
}

// A key that is absent or holds no number gives the table's fallback, so AmbiguousWidth=x reads as
// 1.
int32_t ReadInteger(const ProfileFile& ini, std::string_view name) {
  const IniKey& key = Key(name);
  int32_t fallback = 0;
  TextToNum(key.fallback, fallback);
  const auto text = ini.Read(key.section, key.name);
  int32_t n = fallback;
  // TextToNum already skips leading blanks; trailing ones are cut here.
  if (text && TextToNum(TrimRightBlanks(*text), n)) return n;
  return fallback;
}

bool ReadBoolean(const ProfileFile& ini, std::string_view name) {
  // Any number but 0 is true, and a value that is no number gives the fallback.
  return ReadInteger(ini, name) != 0;
}

void Write(ProfileFile& ini, std::string_view name, std::string_view value) {
  const IniKey& key = Key(name);
  ini.Write(key.section, key.name, value);
}

// Converts a text of an INI file from one encoding to the other.
std::function<std::optional<std::string>(std::string_view)> TextConverter(TextEncoding from,
                                                                          TextEncoding to) {
  // Both encodings are captured by value, so the converter can be used after this call has
  // returned. It gives nullopt for a text that has no form in the target encoding, and the caller
  // decides whether that skips a key or refuses a save.
  return [from, to](std::string_view text) -> std::optional<std::string> {
    if (from == to) return std::string(text);
    return to == TextEncoding::kUtf8 ? SjisToUtf8(text) : Utf8ToSjis(text);
  };
}

// The keys a save writes, in the order it writes them.
constexpr const char* kSavedKeys[] = {
    "PriFileInExt",
    "PriFileOutExt",
    "PostFileInExt",
    "PostFileOutExt",
    "ErrorFileOutExt",
    "Return1",
    "ReturnRimA",
    "ReturnRimM",
    "TabExpandSpace",
    "IndentSpace",
    "Refer",
    "LineHeaderBoundary",
    "LineFooterBoundary",
    "Encoding",
    "EndToExit",
    "RunXpos",
    "RunYpos",
};

// Keep the keys written here in step with kSavedKeys. A key missing from that list would have its
// old value converted before being replaced, and a value with no form in the new encoding would
// then stop the save.
void WriteSettings(ProfileFile& ini, const MainFormFields& fields,
                   std::optional<std::pair<int32_t, int32_t>> window_position) {
  Write(ini, "PriFileInExt", AsciiUpper(fields.Epriin));
  Write(ini, "PriFileOutExt", AsciiUpper(fields.Epriout));
  Write(ini, "PostFileInExt", AsciiUpper(fields.Epostin));
  Write(ini, "PostFileOutExt", AsciiUpper(fields.Epostout));
  Write(ini, "ErrorFileOutExt", AsciiUpper(fields.Eerrout));

  Write(ini, "Return1", fields.Erp);
  Write(ini, "ReturnRimA", fields.Erpa);
  Write(ini, "ReturnRimM", fields.Erpm);

  Write(ini, "TabExpandSpace", fields.Etabs);
  Write(ini, "IndentSpace", fields.Einds);

  Write(ini, "Refer", fields.Erefs);
  Write(ini, "LineHeaderBoundary", fields.Ers);
  Write(ini, "LineFooterBoundary", fields.Ere);

  // A file that never named an encoding keeps its lines as they were
  // while it stays Shift_JIS.
  const IniKey& encoding = Key("Encoding");
  // The file itself is asked, not ReadText, whose fallback would make the key look present.
  if (fields.Encoding == TextEncoding::kUtf8 || ini.Read(encoding.section, encoding.name)) {
    Write(ini, "Encoding", fields.Encoding == TextEncoding::kUtf8 ? "UTF-8" : "Shift_JIS");
  }

  Write(ini, "EndToExit", fields.CExit ? "1" : "0");
  // Without a window position both keys are written as 0, over whatever the file held.
  const auto [x, y] = window_position.value_or(std::pair<int32_t, int32_t>{0, 0});
  Write(ini, "RunXpos", NumToText(x));
  Write(ini, "RunYpos", NumToText(y));
}

}  // namespace

FormatterSettings ReadQuilloxIni(const ProfileFile& ini) {
  FormatterSettings s;
  MainFormFields& f = s.fields;
  f.Epriin = ReadText(ini, "PriFileInExt");
  f.Epriout = ReadText(ini, "PriFileOutExt");
  f.Epostin = ReadText(ini, "PostFileInExt");
  f.Epostout = ReadText(ini, "PostFileOutExt");
  f.Eerrout = ReadText(ini, "ErrorFileOutExt");

  f.Erp = ReadText(ini, "Return1");
  f.Erpa = ReadText(ini, "ReturnRimA");
  f.Erpm = ReadText(ini, "ReturnRimM");
  // An empty ReturnRimA selects the older form, and a ReturnRimM in the file is then ignored. With
  // Return1=60 and Return2=75 both tolerances become 15; an empty file gives 0 - 71 = -71.
  if (f.Erpa.empty()) {
    // The older form: an absolute end column from which both tolerances
    // are derived.
    const int64_t r2 = ReadInteger(ini, "Return2");
    int32_t rp = 0;
    // Erpa stays empty when Erp gives nothing to subtract from.
    if (TextToNum(f.Erp, rp)) {
      // The subtraction is done in 64 bits, since Return2 near the lower 32-bit limit minus a
      // positive Return1 would overflow. A result outside 32 bits leaves both tolerances empty.
      const int64_t rim = r2 - rp;
      if (rim >= std::numeric_limits<int32_t>::min() &&
          rim <= std::numeric_limits<int32_t>::max()) {
        f.Erpa = NumToText(static_cast<int32_t>(rim));
      }
    }
    f.Erpm = f.Erpa;
  }

  f.Etabs = ReadText(ini, "TabExpandSpace");
  f.Einds = ReadText(ini, "IndentSpace");
  f.Erefs = ReadText(ini, "Refer");
  f.Ers = ReadText(ini, "LineHeaderBoundary");
  f.Ere = ReadText(ini, "LineFooterBoundary");

  s.CurrentOpenDir = ReadText(ini, "CurrentOpenDir");
  s.wavefile = ReadText(ini, "wavefile");
  s.RunNormal = ReadBoolean(ini, "RunNormal");
  s.RunXpos = ReadInteger(ini, "RunXpos");
  s.RunYpos = ReadInteger(ini, "RunYpos");
  f.CExit = ReadBoolean(ini, "EndToExit");
  s.TagJump = ReadBoolean(ini, "TagJump");
  // This goes by the key alone, while TextsEncoding below also looks at the byte order mark. A
  // file with a mark and no key therefore gives Shift_JIS here and UTF-8 there.
  f.Encoding = EncodingOfIni(ini);
  f.AmbiguousWidth = ReadInteger(ini, "AmbiguousWidth") == 2 ? 2 : 1;
  // A name the formatter does not know keeps the drafts' tradition.
  f.LineEnd = ParseLineEnds(ReadText(ini, "LineEnd")).value_or(LineEnds::kCrLf);
  s.TextsEncoding = IniTextEncoding(ini);
  f.Layout.KeepUrls = ReadBoolean(ini, "KeepUrls");
  f.Layout.CleanBreaks = ReadBoolean(ini, "CleanBreaks");
  f.Layout.Reflow = ReadBoolean(ini, "Reflow");
  f.Layout.MailSafety = ParseMailSafety(ReadInteger(ini, "MailSafety"));
  return s;
}

// Values other than 1 and 2, negative ones included, become 0.
int32_t ParseMailSafety(int32_t value) { return value == 1 || value == 2 ? value : 0; }

// A key with a known name wins over the byte order mark; an unknown name such as EUC-JP leaves the
// choice to the mark.
TextEncoding IniTextEncoding(const ProfileFile& ini) {
  const auto named = ParseEncoding(ReadText(ini, "Encoding"));
  // ReadText falls back to Shift_JIS, so `named` is set even when the key is absent. The second
  // test is what lets the mark decide in that case.
  if (named && ini.Read(Key("Encoding").section, "Encoding")) return *named;
  return ini.HasUtf8Mark() ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
}

ProfileStatus LoadQuilloxIni(const SettingsLocation& location, ProfileFile* out) {
  std::error_code ec;
  // The two files are merged here only when both paths are given and the user's file exists;
  // everything else is left to LoadSettings. With `ec` an error while looking counts as no file
  // instead of throwing.
  if (location.defaults.empty() || location.file.empty() ||
      !std::filesystem::is_regular_file(location.file, ec)) {
    return LoadSettings(location, out);
  }
  ProfileFile own;
  ProfileFile defaults;
  ProfileStatus loaded = own.Load(location.file);
  if (loaded.ok()) loaded = defaults.Load(location.defaults);
  // The first failure is reported, and `out` is emptied so that the caller never sees a
  // half-merged file.
  if (!loaded.ok()) {
    *out = ProfileFile();
    return loaded;
  }
  // Every key the user's file lacks comes from the defaults in the user's
  // file's encoding, so that a save never writes one in the other.
  const TextEncoding own_texts = IniTextEncoding(own);
  // A default with no form in the user's encoding is left out, so reading it later gives the
  // table's fallback.
  if (own_texts != IniTextEncoding(defaults)) {
    own.FillFrom(defaults, TextConverter(IniTextEncoding(defaults), own_texts));
  } else {
    own.FillFrom(defaults);
  }
  *out = std::move(own);
  return ProfileStatus();
}

// Returns the key of the first field that cannot be converted, or nullopt on success. The work is
// done on a copy, so a failure leaves all fields as they were. fields.Encoding is not touched; the
// caller sets it.
std::optional<std::string> ConvertFieldTexts(MainFormFields& fields, TextEncoding from,
                                             TextEncoding to) {
  if (from == to) return std::nullopt;
  struct Field {
    std::string MainFormFields::*member;
    const char* key;
  };
  static constexpr Field kFields[] = {
      {&MainFormFields::Epriin, "PriFileInExt"},
      {&MainFormFields::Epriout, "PriFileOutExt"},
      {&MainFormFields::Epostin, "PostFileInExt"},
      {&MainFormFields::Epostout, "PostFileOutExt"},
      {&MainFormFields::Eerrout, "ErrorFileOutExt"},
      {&MainFormFields::Erp, "Return1"},
      {&MainFormFields::Erpa, "ReturnRimA"},
      {&MainFormFields::Erpm, "ReturnRimM"},
      {&MainFormFields::Etabs, "TabExpandSpace"},
      {&MainFormFields::Einds, "IndentSpace"},
      {&MainFormFields::Erefs, "Refer"},
      {&MainFormFields::Ers, "LineHeaderBoundary"},
      {&MainFormFields::Ere, "LineFooterBoundary"},
  };
  MainFormFields converted = fields;
  for (const Field& f : kFields) {
    const std::string& text = fields.*(f.member);
    const std::optional<std::string> in_job =
        to == TextEncoding::kUtf8 ? SjisToUtf8(text) : Utf8ToSjis(text);
    if (!in_job) return std::string(f.key);
    converted.*(f.member) = *in_job;
  }
  fields = std::move(converted);
  return std::nullopt;
}

// Case and surrounding blanks do not matter. An unknown name gives nullopt, so that each caller
// can choose its own default.
std::optional<TextEncoding> ParseEncoding(std::string_view name) {
  const std::string lower = AsciiLower(TrimBlanks(name));
  if (lower == "shift_jis" || lower == "shift-jis" || lower == "sjis" || lower == "cp932") {
    return TextEncoding::kShiftJis;
  }
  if (lower == "utf-8" || lower == "utf8") return TextEncoding::kUtf8;
  return std::nullopt;
}

std::optional<LineEnds> ParseLineEnds(std::string_view name) {
  const std::string lower = AsciiLower(TrimBlanks(name));
  if (lower == "crlf") return LineEnds::kCrLf;
  if (lower == "lf") return LineEnds::kLf;
  if (lower == "input") return LineEnds::kInput;
  return std::nullopt;
}

TextEncoding EncodingOfIni(const ProfileFile& ini) {
  return ParseEncoding(ReadText(ini, "Encoding")).value_or(TextEncoding::kShiftJis);
}

// The texts in `fields` must already be in fields.Encoding, because they are written as they
// stand. On failure the result names the line that could not be converted, and `ini` is unchanged.
std::optional<ProfileFile::UnconvertedLine> WriteQuilloxIni(
    ProfileFile& ini, const MainFormFields& fields,
    std::optional<std::pair<int32_t, int32_t>> window_position) {
  const TextEncoding from = IniTextEncoding(ini);
  if (from != fields.Encoding) {
    // The file changes its encoding: every line it keeps is converted. The
    // lines the save writes lose their old values first, so that a value
    // about to be replaced never stops the save.
    ProfileFile converted = ini;
    // Only keys the file has are blanked, so no lines are added before the conversion. A Refer=▶
    // going to Shift_JIS no longer matters, but CurrentOpenDir is not in the list and can still
    // refuse the save.
    for (const char* name : kSavedKeys) {
      const IniKey& key = Key(name);
      if (converted.Read(key.section, key.name)) converted.Write(key.section, key.name, "");
    }
    if (auto failed = converted.ConvertLines(TextConverter(from, fields.Encoding))) return failed;
    // A byte order mark belongs to UTF-8 alone.
    if (fields.Encoding != TextEncoding::kUtf8) converted.SetUtf8Mark(false);
    // `ini` is replaced only after every line has been converted, so a refused save changes
    // nothing.
    ini = std::move(converted);
  }
  // For UTF-8 this also writes the Encoding key, by which the converted file is recognised without
  // a byte order mark.
  WriteSettings(ini, fields, window_position);
  return std::nullopt;
}

const std::vector<IniKey>& QuilloxIniKeys() { return Keys(); }

// Ignores case and returns an entry of the static table, or null for an unknown name.
const IniKey* FindIniKey(std::string_view name) {
  const std::string wanted = AsciiLower(name);
  for (const IniKey& known : Keys()) {
    if (AsciiLower(known.name) == wanted) return &known;
  }
  return nullptr;
}

bool IsIniNumber(std::string_view value) {
  int32_t n = 0;
  // Applies the same test as ReadInteger, so a value accepted here is one that reading does not
  // replace with the fallback.
  return TextToNum(TrimRightBlanks(value), n);
}

std::optional<std::string> SectionOfKey(std::string_view key) {
  const IniKey* known = FindIniKey(key);
  return known != nullptr ? std::optional<std::string>(known->section) : std::nullopt;
}

std::filesystem::path IniPathFor(const std::filesystem::path& executable) {
  // The name is in the file system's encoding (UTF-8), not Shift_JIS, so
  // only the ASCII letters are touched, byte by byte.
  std::string name = executable.stem().string();
  // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so this range cannot hit them.
  // /opt/quillox.exe gives /opt/QUILLOX.INI.
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return executable.parent_path() / (name + ".INI");
}

}  // namespace quillox
