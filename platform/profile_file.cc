/*
 * Holds an INI-style profile as a list of lines, each split into its text and its line end, so
 * that joining them gives back the input bytes. Sections and keys are never stored apart: every
 * lookup scans the lines again and judges each by its text, with line indexes as positions and the
 * line count as "not found". Reads and edits go through one pair of searches, first the section
 * header and then a key below it, which is where the first-match rule comes from. Filling from
 * another profile is built on the same read and write steps. Loading and saving turn the lines
 * from and to one byte string and hand it to a file system.
 */
#include "platform/profile_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/dbcs.h"
#include "base/error_text.h"
#include "platform/posix_file_system.h"

namespace quillox {

namespace {

namespace fs = std::filesystem;

// Trims and folds copies for the comparison only, so " File " matches "FILE" while the spelling in
// the file stays untouched.
bool NamesMatch(std::string_view a, std::string_view b) {
  return AsciiLower(TrimBlanks(a)) == AsciiLower(TrimBlanks(b));
}

// The section name of a header line, or nullopt when the line is no header.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view rest = TrimLeftBlanks(line);
  if (rest.empty() || rest[0] != '[') return std::nullopt;
  // "]" can be the trail byte of a double-byte character: step by characters.
  size_t pos = 2;
  while (pos <= rest.size() && rest[pos - 1] != ']') NextCharPos(rest, pos);
  return rest.substr(1, pos - 2);
}

// The key of a key line, or nullopt for a line that is none. No trail byte
// has the value of "=" (0x3D), so a byte search finds the real one.
std::optional<std::string_view> KeyName(std::string_view line) {
  const std::string_view rest = TrimLeftBlanks(line);
  if (rest.empty() || rest[0] == ';' || rest[0] == '[') return std::nullopt;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  // Blanks around the key are still in the result; callers trim it or compare it with NamesMatch.
  return line.substr(0, eq);
}

}  // namespace

ProfileStatus ProfileStatus::Error(std::string what, int errnum) {
  ProfileStatus status;
  status.what_ = std::move(what);
  // An error number of 0 would make ok() true for a failure, so EIO stands in for it.
  status.errnum_ = errnum != 0 ? errnum : EIO;
  return status;
}

std::string ProfileStatus::Message() const {
  if (ok()) return "ok";
  return what_ + ": " + ErrorText(errnum_);
}

ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
  ProfileFile profile;
  // A UTF-8 byte order mark is no part of the first line (which may open a
  // section); it is written back as it was.
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  // Input shorter than the mark simply compares unequal. A partial mark stays in the first line,
  // which then does not begin with "[" and opens no section.
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    profile.utf8_mark_ = true;
    bytes.remove_prefix(kUtf8Mark.size());
  }
  bool style_known = false;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    Line line;
    if (lf == std::string_view::npos) {
      line.text.assign(bytes);
      bytes = {};
    } else {
      // Only the one CR next to the LF belongs to the line end: "A=1" CR CR LF gives the text
      // "A=1" CR with the end CR LF.
      const bool crlf = lf > 0 && bytes[lf - 1] == '\r';
      line.text.assign(bytes.substr(0, crlf ? lf - 1 : lf));
      line.end = crlf ? "\r\n" : "\n";
      bytes.remove_prefix(lf + 1);
      // The first line end decides the style of added lines, even in a file that mixes both.
      if (!style_known) {
        profile.newline_ = line.end;
        style_known = true;
      }
    }
    profile.lines_.push_back(std::move(line));
  }
  return profile;
}

std::string ProfileFile::ToBytes() const {
  std::string out = utf8_mark_ ? "\xEF\xBB\xBF" : "";
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

ProfileStatus ProfileFile::Load(FileSystem& files, std::string_view name) {
  *this = ProfileFile();
  std::unique_ptr<InputFile> file;
  const Status opened = files.OpenForRead(name, &file);
  if (!opened.ok()) {
    if (opened.errnum() == ENOENT) return ProfileStatus();
    return ProfileStatus::Error("cannot open " + std::string(name), opened.errnum());
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    size_t got = 0;
    const Status read = file->Read(buf, sizeof buf, &got);
    if (!read.ok()) {
      file->Close();
      return ProfileStatus::Error("cannot read " + std::string(name), read.errnum());
    }
    if (got == 0) break;
    bytes.append(buf, got);
  }
  // The bytes are parsed only after a successful close, so a failure here still leaves the profile
  // empty.
  if (const Status closed = file->Close(); !closed.ok()) {
    return ProfileStatus::Error("cannot read " + std::string(name), closed.errnum());
  }
  *this = FromBytes(bytes);
  return ProfileStatus();
}

ProfileStatus ProfileFile::Save(FileSystem& files, std::string_view name) const {
  std::unique_ptr<OutputFile> file;
  const Status opened = files.OpenForWrite(name, &file);
  if (!opened.ok()) {
    return ProfileStatus::Error("cannot create a new file for " + std::string(name),
                                opened.errnum());
  }
  const std::string bytes = ToBytes();
  if (const Status written = file->Write(bytes.data(), bytes.size()); !written.ok()) {
    // Gives up the partly written output, so that it does not take the place of the existing file.
    file->Discard();
    return ProfileStatus::Error("cannot write " + std::string(name), written.errnum());
  }
  if (const Status closed = file->Close(); !closed.ok()) {
    return ProfileStatus::Error("cannot write " + std::string(name), closed.errnum());
  }
  return ProfileStatus();
}

ProfileStatus ProfileFile::Load(const fs::path& path) {
  PosixFileSystem files;
  return Load(files, path.string());
}

ProfileStatus ProfileFile::Save(const fs::path& path) const {
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    // If the link cannot be resolved, the path is used as given.
    if (!ec) target = resolved;
  }
  PosixFileSystem files;
  return Save(files, target.string());
}

size_t ProfileFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].text);
    if (name && NamesMatch(*name, section)) return i;
  }
  return lines_.size();
}

size_t ProfileFile::FindKey(size_t header, std::string_view key) const {
  for (size_t i = header + 1; i < lines_.size(); ++i) {
    // Any header ends the search, including one that repeats the same section name.
    if (SectionName(lines_[i].text)) break;
    const auto name = KeyName(lines_[i].text);
    if (name && NamesMatch(*name, key)) return i;
  }
  return lines_.size();
}

std::optional<std::string> ProfileFile::Read(std::string_view section, std::string_view key) const {
  const size_t header = FindSection(section);
  if (header == lines_.size()) return std::nullopt;
  const size_t at = FindKey(header, key);
  if (at == lines_.size()) return std::nullopt;
  const std::string& text = lines_[at].text;
  // FindKey accepts only lines with an "=", so the search here cannot fail, and it finds the same
  // first "=" that ended the key.
  return text.substr(text.find('=') + 1);
}

void ProfileFile::InsertLine(size_t index, std::string text) {
  if (index == lines_.size() && !lines_.empty() && lines_.back().end.empty()) {
    // A last line that ends in a bare CR keeps it as a byte of its own: an
    // LF right after it would turn it into a CR LF line end.
    const std::string& text = lines_.back().text;
    // Loading strips just one CR before an LF, so "A=v" CR followed by CR LF reads back with its
    // own CR intact.
    lines_.back().end = !text.empty() && text.back() == '\r' ? "\r\n" : newline_;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                Line{std::move(text), newline_});
}

void ProfileFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  value = value.substr(0, value.find_first_of("\r\n"));
  const size_t header = FindSection(section);
  if (header == lines_.size()) {
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), std::string(key) + "=" + std::string(value));
    return;
  }
  const size_t at = FindKey(header, key);
  if (at != lines_.size()) {
    std::string& text = lines_[at].text;
    // Cuts right after the "=", so "  Key = old" becomes "  Key =" before the new value is added.
    text.resize(text.find('=') + 1);
    text += value;
    return;
  }
  size_t insert_at = header + 1;
  for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
    // With [S], A=1, a comment, a blank line and [T] at indexes 0 to 4, the scan stops at 4 and
    // the new key goes to 2, ahead of the comment.
    if (KeyName(lines_[i].text)) insert_at = i + 1;
  }
  InsertLine(insert_at, std::string(key) + "=" + std::string(value));
}

void ProfileFile::FillFrom(
    const ProfileFile& base,
    const std::function<std::optional<std::string>(std::string_view)>& convert) {
  const auto in_this = [&convert](std::string_view text) -> std::optional<std::string> {
    return convert ? convert(text) : std::optional<std::string>(text);
  };
  size_t header = base.lines_.size();  // the first header of the current section's name
  for (size_t i = 0; i < base.lines_.size(); ++i) {
    const std::string& text = base.lines_[i].text;
    if (const auto name = SectionName(text)) {
      // A header that is not the first of its name sets the "none" index, so the keys below it are
      // skipped.
      header = base.FindSection(*name) == i ? i : base.lines_.size();
      continue;
    }
    if (header == base.lines_.size()) continue;  // before any section, or a repeated one
    const auto key = KeyName(text);
    // A repeated key is found at an earlier index and dropped: from A=1, A=2 only A=1 is taken.
    if (!key || base.FindKey(header, *key) != i) continue;
    const auto section = in_this(TrimBlanks(*SectionName(base.lines_[header].text)));
    const auto name = in_this(TrimBlanks(*key));
    const auto value = in_this(std::string_view(text).substr(text.find('=') + 1));
    // Read tells a missing key from an empty one, so "A=" in this profile is not overwritten.
    if (!section || !name || !value || Read(*section, *name)) continue;
    Write(*section, *name, *value);
  }
}

std::optional<ProfileFile::UnconvertedLine> ProfileFile::ConvertLines(
    const std::function<std::optional<std::string>(std::string_view)>& convert) {
  // Results are collected apart from the lines, so a refusal halfway leaves the profile unchanged.
  std::vector<std::string> converted;
  converted.reserve(lines_.size());
  size_t header = lines_.size();  // the header of the section the line is in
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& text = lines_[i].text;
    if (SectionName(text)) header = i;
    std::optional<std::string> line = convert(text);
    if (!line) {
      UnconvertedLine failed;
      failed.number = i + 1;
      failed.text = text;
      // False before the first section, where header is still the line count, and on a header line
      // itself, where it equals i; neither is reported as a key.
      const auto key = header < i ? KeyName(text) : std::nullopt;
      if (key) {
        failed.section = std::string(TrimBlanks(*SectionName(lines_[header].text)));
        failed.key = std::string(TrimBlanks(*key));
      }
      return failed;
    }
    converted.push_back(std::move(*line));
  }
  for (size_t i = 0; i < lines_.size(); ++i) lines_[i].text = std::move(converted[i]);
  return std::nullopt;
}

}  // namespace quillox
