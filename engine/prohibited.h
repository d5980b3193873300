// Lists of characters that must not begin or end a line.
#ifndef QUILLOX_ENGINE_PROHIBITED_H_
#define QUILLOX_ENGINE_PROHIBITED_H_

#include <bitset>
#include <string>
#include <string_view>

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
};

}  // namespace quillox

#endif  // QUILLOX_ENGINE_PROHIBITED_H_
