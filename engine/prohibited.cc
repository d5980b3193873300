#include "engine/prohibited.h"

#include "engine/stru2/dbcs.h"

namespace quillox {

void ProhibitedList::Assign(std::string_view list) {
  list_.assign(list);
  first_.reset();
  pairs_.reset();
  for (size_t p = 1; p <= list.size(); NextCharPos(list, p)) {
    const unsigned char b = static_cast<unsigned char>(list[p - 1]);
    first_[b] = true;
    if (p < list.size()) pairs_[b << 8 | static_cast<unsigned char>(list[p])] = true;
  }
}

bool ProhibitedList::ContainsLong(std::string_view token) const {
  return CharPos(token, list_) > 0;
}

}  // namespace quillox
