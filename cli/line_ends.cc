/*
 * Lets a filter's output follow the line ends of its input. The reading side records the first
 * line end in a LineEndStyle, and the writing side looks at the same shared object on each write
 * to decide whether to convert. Both sides carry one fact from call to call, a CR at the very end
 * of a buffer, since its LF may open the next one.
 */
#include "cli/line_ends.h"

#include <cstring>
#include <string>

namespace quillox {

namespace {

class WatchingInput : public InputFile {
 public:
  WatchingInput(std::unique_ptr<InputFile> input, std::shared_ptr<LineEndStyle> style)
      : input_(std::move(input)), style_(std::move(style)) {}

  Status Read(char* buf, size_t n, size_t* got) override {
    const Status status = input_->Read(buf, n, got);
    if (status.ok() && !style_->seen && *got > 0) {
      const void* nl = std::memchr(buf, '\n', *got);
      if (nl != nullptr) {
        const size_t at = static_cast<const char*>(nl) - buf;
        style_->seen = true;
        // An LF at index 0 has its predecessor in the read before: "ab\r" followed by "\ncd" is a
        // CR LF, known from `last_was_cr_`. An LF that opens the input counts as LF alone.
        style_->lf_only = at > 0 ? buf[at - 1] != '\r' : !last_was_cr_;
      }
      last_was_cr_ = buf[*got - 1] == '\r';
    }
    return status;
  }
  Status Close() override { return input_->Close(); }

 private:
  std::unique_ptr<InputFile> input_;
  std::shared_ptr<LineEndStyle> style_;
  bool last_was_cr_ = false;
};

class ConvertingOutput : public OutputFile {
 public:
  ConvertingOutput(std::unique_ptr<OutputFile> output, std::shared_ptr<LineEndStyle> style)
      : output_(std::move(output)), style_(std::move(style)) {}

  Status Write(const char* data, size_t n) override {
    if (!style_->lf_only) return output_->Write(data, n);
    std::string text;
    text.reserve(n + 1);
    if (pending_cr_) {
      pending_cr_ = false;
      // The CR held from the last write is dropped if an LF follows; otherwise it was a lone one
      // and goes out first.
      if (n == 0 || data[0] != '\n') text += '\r';
    }
    for (size_t i = 0; i < n; ++i) {
      if (data[i] == '\r' && i + 1 == n) {
        pending_cr_ = true;  // the LF may come with the next write
      } else if (!(data[i] == '\r' && data[i + 1] == '\n')) {
        text += data[i];
      }
    }
    return output_->Write(text.data(), text.size());
  }
  Status Flush() override { return output_->Flush(); }
  Status Close() override {
    // No LF can follow any more, so a held CR belongs to the output.
    if (pending_cr_) {
      pending_cr_ = false;
      const Status status = output_->Write("\r", 1);
      if (!status.ok()) return status;
    }
    return output_->Close();
  }

 private:
  std::unique_ptr<OutputFile> output_;
  std::shared_ptr<LineEndStyle> style_;
  bool pending_cr_ = false;
};

}  // namespace

std::unique_ptr<InputFile> WatchLineEnds(std::unique_ptr<InputFile> input,
                                         std::shared_ptr<LineEndStyle> style) {
  return std::make_unique<WatchingInput>(std::move(input), std::move(style));
}

std::unique_ptr<OutputFile> WithLineEndsOf(std::unique_ptr<OutputFile> output,
                                           std::shared_ptr<LineEndStyle> style) {
  return std::make_unique<ConvertingOutput>(std::move(output), std::move(style));
}

}  // namespace quillox
