/*
 * Maps the INI sections "Position" and "Setting" to CrvlSettings and back. Reading starts from the
 * struct's defaults and replaces each value for which the file has a usable one. Integers and
 * Booleans pass through ParseIniInteger, so malformed text counts like a missing key.
 */
#include "assist/crvl_settings.h"

#include <charconv>
#include <string>

namespace crvl {

namespace {

constexpr char kPosition[] = "Position";
constexpr char kSetting[] = "Setting";

bool IsIniBlank(char c) { return c == ' ' || c == '\t'; }

int32_t ReadInteger(const quillox::ProfileFile& ini, const char* section, const char* key,
                    int32_t fallback) {
  const std::optional<std::string> text = ini.Read(section, key);
  if (!text) return fallback;
  return ParseIniInteger(*text).value_or(fallback);
}

bool ReadBoolean(const quillox::ProfileFile& ini, const char* key, bool fallback) {
  // The default travels as 1 or 0, so "2" and "-1" read as true, "0" as false, and "yes" leaves
  // the default.
  return ReadInteger(ini, kSetting, key, fallback ? 1 : 0) != 0;
}

// A missing key and an empty value both give an empty string.
std::string ReadText(const quillox::ProfileFile& ini, const char* key) {
  return ini.Read(kSetting, key).value_or(std::string());
}

}  // namespace

std::optional<int32_t> ParseIniInteger(std::string_view text) {
  while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
  // std::from_chars takes a leading "-" but no "+", so the plus is removed here. The check after
  // it rejects "+-5", which would otherwise read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test rejects trailing text, as in "12x"; the error code covers text without digits and
  // values out of range, such as 2147483648.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

CrvlSettings ReadCrvlSettings(const quillox::ProfileFile& ini) {
  CrvlSettings s;
  // The field still holds its default when it is passed as the fallback, so the defaults are
  // defined only in the structs.
  s.Position.Top = ReadInteger(ini, kPosition, "Top", s.Position.Top);
  s.Position.Left = ReadInteger(ini, kPosition, "Left", s.Position.Left);
  s.Position.Width = ReadInteger(ini, kPosition, "Width", s.Position.Width);
  s.Position.Height = ReadInteger(ini, kPosition, "Height", s.Position.Height);
  s.Reading.UseHandle = ReadBoolean(ini, "UseHandle", s.Reading.UseHandle);
  s.Reading.HandleName = ReadText(ini, "HandleName");
  s.Reading.HandlePos = ReadInteger(ini, kSetting, "HandlePos", s.Reading.HandlePos);
  s.Reading.FixAdress = ReadBoolean(ini, "FixAdress", s.Reading.FixAdress);
  s.Reading.AdressLine = ReadInteger(ini, kSetting, "AdressLine", s.Reading.AdressLine);
  s.StyleSheet = ReadText(ini, "StyleSheet");
  s.Browser = ReadText(ini, "Browser");
  return s;
}

// Changes only the given ProfileFile object through Write. The Booleans go out as the numbers
// ReadBoolean understands.
void WriteSettingSection(quillox::ProfileFile& ini, const ReadingOptions& reading) {
  ini.Write(kSetting, "UseHandle", reading.UseHandle ? "1" : "0");
  ini.Write(kSetting, "HandleName", reading.HandleName);
  ini.Write(kSetting, "HandlePos", std::to_string(reading.HandlePos));
  ini.Write(kSetting, "FixAdress", reading.FixAdress ? "1" : "0");
  ini.Write(kSetting, "AdressLine", std::to_string(reading.AdressLine));
}

void WritePositionSection(quillox::ProfileFile& ini, const WindowPosition& position) {
  ini.Write(kPosition, "Top", std::to_string(position.Top));
  ini.Write(kPosition, "Left", std::to_string(position.Left));
  ini.Write(kPosition, "Width", std::to_string(position.Width));
  ini.Write(kPosition, "Height", std::to_string(position.Height));
}

}  // namespace crvl
