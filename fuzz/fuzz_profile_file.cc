// The profile (INI) file parser over arbitrary files and edits.
//
// Input layout: byte 0 holds the number of edits (low 3 bits); each edit
// takes 3 bytes (section, key, value length) and then the value's bytes;
// the rest is the file.
//
// Checked: the bytes of a file come back unchanged from a profile loaded
// from them; after the edits every key written reads back as written (cut
// at its first CR or LF), saving and loading again gives the same values
// for every section and key named in the file or the edits, the saved bytes
// load to the same bytes again, and every line of the original file is
// still there, in order (a key line that was written keeps its bytes up to
// and including its "=").
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/dbcs.h"
#include "fuzz/fuzz_util.h"
#include "platform/profile_file.h"

namespace {

std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t nl = bytes.find('\n', start);
    const size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    lines.emplace_back(bytes.substr(start, end - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

bool Matches(const std::string& original, const std::string& now) {
  // A last line without a line end gets one when a line is added after it.
  if (original == now || now == original + "\r") return true;
  const size_t eq = original.find('=');
  return eq != std::string::npos && now.compare(0, eq + 1, original, 0, eq + 1) == 0;
}

std::string_view TrimmedStart(std::string_view s) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
  return s;
}

// Whether a name may be passed to Write: its REQUIRES, and whole
// characters only (a section name that ends in a lead byte would take the
// "]" behind it for its trail byte).
bool Writable(std::string_view name, char forbidden) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (quillox::IsLeadByte(name[i]) && ++i == name.size()) return false;
  }
  const std::string_view t = TrimmedStart(name);
  if (!t.empty() && (t[0] == ';' || t[0] == '[')) return false;
  return name.find(forbidden) == std::string_view::npos &&
         name.find('\r') == std::string_view::npos && name.find('\n') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> kSections = {
      "File",
      "Position",
      "Count",
      "Strings",
      "Other",
      "file",
      " Other ",
      "New",
      "\x90\xdd\x92\xe8",  // 設定
      "\x83\x5C",          // ソ: trail byte "\"
  };
  static const std::vector<std::string> kKeys = {
      "Return1", "return1",      " Refer ", "TabExpandSpace", "NewKey", "\x83\x5C\x83\x74\x83\x67",
      "a",       "PriFileInExt",
  };

  quillox::fuzz::ByteReader in(data, size);
  struct Edit {
    std::string section, key, value;
  };
  std::vector<Edit> edits(in.Byte() & 7);
  std::vector<uint8_t> choices;
  for (Edit& edit : edits) {
    const uint8_t s = in.Byte();
    const uint8_t k = in.Byte();
    const uint8_t len = in.Byte();
    choices.push_back(s);
    choices.push_back(k);
    edit.section = kSections[s % kSections.size()];
    edit.key = kKeys[k % kKeys.size()];
    edit.value = std::string(in.Bytes(len & 31));
  }
  const std::string original(in.Rest());

  quillox::ProfileFile profile = quillox::ProfileFile::FromBytes(original);
  FUZZ_CHECK(profile.ToBytes() == original, original);

  // Names that the file itself uses, to read and to write.
  std::vector<std::string> sections = kSections;
  std::vector<std::string> keys = kKeys;
  for (const std::string& line : Lines(original)) {
    const size_t open = line.find('[');
    if (open != std::string::npos && sections.size() < 24) {
      const size_t close = line.find(']', open);
      sections.push_back(
          line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    }
    const size_t eq = line.find('=');
    if (eq != std::string::npos && keys.size() < 24) keys.push_back(line.substr(0, eq));
  }
  // Edits whose choice byte has its high bit set use the file's own names.
  for (size_t i = 0; i < edits.size(); ++i) {
    if ((choices[2 * i] & 0x80) && sections.size() > kSections.size()) {
      edits[i].section =
          sections[kSections.size() + choices[2 * i] % (sections.size() - kSections.size())];
    }
    if ((choices[2 * i + 1] & 0x80) && keys.size() > kKeys.size()) {
      edits[i].key = keys[kKeys.size() + choices[2 * i + 1] % (keys.size() - kKeys.size())];
    }
  }

  for (const Edit& edit : edits) {
    if (!Writable(edit.section, ']') || !Writable(edit.key, '=')) continue;
    profile.Write(edit.section, edit.key, edit.value);
    std::string expected = edit.value.substr(0, edit.value.find_first_of("\r\n"));
    const auto got = profile.Read(edit.section, edit.key);
    FUZZ_CHECK(got.has_value() && *got == expected, edit.section + "/" + edit.key);
  }

  const std::string saved = profile.ToBytes();
  const quillox::ProfileFile again = quillox::ProfileFile::FromBytes(saved);
  FUZZ_CHECK(again.ToBytes() == saved, saved);
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      const auto before = profile.Read(section, key);
      const auto after = again.Read(section, key);
      FUZZ_CHECK(before == after, section + "/" + key + ": [" + before.value_or("(none)") +
                                      "] then [" + after.value_or("(none)") + "]");
    }
  }

  const std::vector<std::string> before = Lines(original);
  const std::vector<std::string> after = Lines(saved);
  size_t j = 0;
  for (const std::string& line : before) {
    while (j < after.size() && !Matches(line, after[j])) ++j;
    FUZZ_CHECK(j < after.size(), line);
    ++j;
  }
  return 0;
}
