#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/error_text.h"
#include "engine/stru2/dbcs.h"

namespace quillox {

namespace {

namespace fs = std::filesystem;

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
  return line.substr(0, eq);
}

ProfileStatus ErrnoError(std::string what, const fs::path& path) {
  const int errnum = errno != 0 ? errno : EIO;
  return ProfileStatus::Error(std::move(what) + " " + path.string(), errnum);
}

// Writes all of `bytes` to `fd`, resuming after a partial write or a signal.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates a new file beside `target` for the atomic save. The name starts
// with "." so that a directory listing does not show it while it exists;
// mkostemp makes it unique, so saves that overlap (two programs, two
// threads) never share one. Its mode is what a new file gets.
int CreateTempFile(const fs::path& target, fs::path& temp) {
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temp = name;
  // umask can only be read by setting it: once, before any save overlaps.
  static const mode_t new_file_mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  ::fchmod(fd, new_file_mode);
  return fd;
}

}  // namespace

ProfileStatus ProfileStatus::Error(std::string what, int errnum) {
  ProfileStatus status;
  status.what_ = std::move(what);
  status.errnum_ = errnum != 0 ? errnum : EIO;
  return status;
}

std::string ProfileStatus::Message() const {
  if (ok()) return "ok";
  return what_ + ": " + ErrorText(errnum_);
}

ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
  ProfileFile profile;
  bool style_known = false;
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    Line line;
    if (lf == std::string_view::npos) {
      line.text.assign(bytes);
      bytes = {};
    } else {
      const bool crlf = lf > 0 && bytes[lf - 1] == '\r';
      line.text.assign(bytes.substr(0, crlf ? lf - 1 : lf));
      line.end = crlf ? "\r\n" : "\n";
      bytes.remove_prefix(lf + 1);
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
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

ProfileStatus ProfileFile::Load(const fs::path& path) {
  *this = ProfileFile();
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ProfileStatus();
    return ErrnoError("cannot open", path);
  }
  std::string bytes;
  char buf[8192];
  for (;;) {
    errno = 0;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ProfileStatus status = ErrnoError("cannot read", path);
      ::close(fd);
      return status;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  *this = FromBytes(bytes);
  return ProfileStatus();
}

ProfileStatus ProfileFile::Save(const fs::path& path) const {
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }
  if (target.parent_path().empty()) target = fs::path(".") / target;

  fs::path temp;
  errno = 0;
  const int fd = CreateTempFile(target, temp);
  if (fd < 0) return ErrnoError("cannot create a new file in", target.parent_path());

  // Everything that fails from here on removes the new file, so the old one
  // (or none) is what stays.
  auto fail = [&](std::string what, const fs::path& file) {
    ProfileStatus status = ErrnoError(std::move(what), file);
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return status;
  };

  struct stat old_file;
  if (::stat(target.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode)) {
    errno = 0;
    if (::fchmod(fd, old_file.st_mode & 07777) != 0) return fail("cannot set the mode of", temp);
  }
  errno = 0;
  if (!WriteAll(fd, ToBytes())) return fail("cannot write", temp);
  errno = 0;
  if (::fsync(fd) != 0) return fail("cannot write", temp);
  errno = 0;
  if (::close(fd) != 0) {
    ProfileStatus status = ErrnoError("cannot write", temp);
    ::unlink(temp.c_str());
    return status;
  }
  errno = 0;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    ProfileStatus status = ErrnoError("cannot replace", target);
    ::unlink(temp.c_str());
    return status;
  }
  // Make the rename itself durable; a directory that cannot be synced
  // still holds the complete new file.
  const int dir_fd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return ProfileStatus();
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
  return text.substr(text.find('=') + 1);
}

void ProfileFile::InsertLine(size_t index, std::string text) {
  if (index == lines_.size() && !lines_.empty() && lines_.back().end.empty()) {
    // A last line that ends in a bare CR keeps it as a byte of its own: an
    // LF right after it would turn it into a CR LF line end.
    const std::string& text = lines_.back().text;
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
    text.resize(text.find('=') + 1);
    text += value;
    return;
  }
  size_t insert_at = header + 1;
  for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
    if (KeyName(lines_[i].text)) insert_at = i + 1;
  }
  InsertLine(insert_at, std::string(key) + "=" + std::string(value));
}

}  // namespace quillox
