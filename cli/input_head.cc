/*
 * Copies the start of an input aside while reads pass through unchanged, then hands it to a
 * callback from Read or, failing that, from Close; an empty `seen_` marks that this is done.
 */
#include "cli/input_head.h"

#include <algorithm>
#include <string>

namespace quillox {

namespace {

class HeadWatchingInput : public InputFile {
 public:
  HeadWatchingInput(std::unique_ptr<InputFile> input, size_t size,
                    std::function<void(std::string_view)> seen)
      : input_(std::move(input)), size_(size), seen_(std::move(seen)) {}

  Status Read(char* buf, size_t n, size_t* got) override {
    const Status status = input_->Read(buf, n, got);
    if (seen_ && status.ok()) {
      // Never grows past `size_`: with size 4, two reads of 3 bytes add 3 and then 1.
      head_.append(buf, std::min(*got, size_ - head_.size()));
      if (*got == 0 || head_.size() == size_) Tell();
    }
    return status;
  }
  Status Close() override {
    if (seen_) Tell();
    return input_->Close();
  }

 private:
  void Tell() {
    // Emptied before the call, and explicitly, because a moved-from std::function is in an
    // unspecified state.
    auto seen = std::move(seen_);
    seen_ = nullptr;
    seen(head_);
    head_.clear();
    head_.shrink_to_fit();
  }

  std::unique_ptr<InputFile> input_;
  size_t size_;
  std::function<void(std::string_view)> seen_;
  std::string head_;
};

}  // namespace

std::unique_ptr<InputFile> WatchInputHead(std::unique_ptr<InputFile> input, size_t size,
                                          std::function<void(std::string_view head)> seen) {
  return std::make_unique<HeadWatchingInput>(std::move(input), size, std::move(seen));
}

}  // namespace quillox
