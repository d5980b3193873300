// Lists of characters that must not begin or end a line.
#ifndef QUILLOX_ENGINE_PROHIBITED_H_
#define QUILLOX_ENGINE_PROHIBITED_H_

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillox {

// A list of prohibited characters. A token is in the list when the whole
// token occurs in it starting on a character boundary (CharPos above 0).
// One- and two-byte tokens are looked up in tables; longer ones are searched.
class ProhibitedList {
 public:
  void Assign(std::string_view list);
  const std::string& text() const { return list_; }
  // Bit (first byte << 8 | second byte) is set for every two-byte token in
  // the list.
  const std::bitset<65536>& pairs() const { return pairs_; }
  // The same pairs as a list of those keys, for tables built from them.
  const std::vector<uint16_t>& pair_keys() const { return pair_keys_; }

  bool Contains(std::string_view token) const {
    if (token.size() == 1) return first_[static_cast<unsigned char>(token[0])];
    if (token.size() == 2) {
      return pairs_[static_cast<unsigned char>(token[0]) << 8 |
                    static_cast<unsigned char>(token[1])];
    }
    return token.size() > 2 && first_[static_cast<unsigned char>(token[0])] && ContainsLong(token);
  }

 private:
  bool ContainsLong(std::string_view token) const;

  std::string list_;
  std::bitset<256> first_;    // bytes that stand at a character start
  std::bitset<65536> pairs_;  // byte pairs that begin at a character start
  std::vector<uint16_t> pair_keys_;
};

// A list of prohibited characters in UTF-8 text. A token is in the list
// when the whole token occurs in it starting and ending on grapheme cluster
// boundaries, so a base letter never matches the same letter with a mark.
// A token is also in the list when its composed form (NFC) is, or the
// token without the extending characters and joiners that trail it: a
// character keeps its rule with a mark, a variation selector, a skin-tone
// modifier or a zero-width (non-)joiner after it.
// A token of one code point in the Basic Multilingual Plane is looked up in
// a table; other tokens are searched.
class Utf8ProhibitedList {
 public:
  void Assign(std::string_view list);
  const std::string& text() const { return list_; }

  bool Contains(std::string_view token) const {
    if (token.empty() || list_.empty()) return false;
    const unsigned char b = static_cast<unsigned char>(token[0]);
    if (token.size() == 1) return b < 0x80 ? single_[b] : Find(token);
    if (token.size() == 2 && b >= 0xC2 && b < 0xE0) {
      return single_[(b & 0x1F) << 6 | (static_cast<unsigned char>(token[1]) & 0x3F)];
    }
    if (token.size() == 3 && b >= 0xE0 && b < 0xF0) {
      return single_[(b & 0x0F) << 12 | (static_cast<unsigned char>(token[1]) & 0x3F) << 6 |
                     (static_cast<unsigned char>(token[2]) & 0x3F)];
    }
    // ASCII words and bytes that begin no character of the list need no
    // second look: only a trailing mark (never ASCII) could make them match.
    if (!starts_[b] && static_cast<unsigned char>(token.back()) < 0x80) return false;
    return ContainsLong(token);
  }
  // Contains() of the token made of the one character `cp`.
  // REQUIRES: cp < 0x10000.
  bool ContainsBmp(char32_t cp) const { return single_[cp]; }

 private:
  bool ContainsLong(std::string_view token) const;
  // The whole token as it is, starting and ending on cluster boundaries.
  bool Find(std::string_view token) const;

  std::string list_;
  std::vector<bool> boundary_;   // by byte offset, list_.size() + 1 entries
  std::bitset<0x10000> single_;  // clusters of one code point below U+10000
  std::bitset<256> starts_;      // bytes that begin a cluster
};

}  // namespace quillox

#endif  // QUILLOX_ENGINE_PROHIBITED_H_
