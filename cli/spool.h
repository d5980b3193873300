// Bytes held back for later: in memory up to a limit, beyond it in an
// unnamed temporary file, so that holding back a large text needs bounded
// memory. Should the temporary file fail (no temporary directory, a full
// disk), the bytes stay in memory: nothing that was appended is lost.
#ifndef QUILLOX_CLI_SPOOL_H_
#define QUILLOX_CLI_SPOOL_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/status.h"

namespace quillox {

constexpr size_t kSpoolMemoryLimit = 8 * 1024 * 1024;

class Spool {
 public:
  explicit Spool(size_t memory_limit = kSpoolMemoryLimit) : memory_limit_(memory_limit) {}
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Keeps `bytes` after those appended before. Fails only when bytes that
  // went to the temporary file cannot be read back after its failure.
  Status Append(std::string_view bytes);
  // Writes everything kept, in order, to `out` and flushes it.
  Status CopyTo(std::FILE* out) const;

  uint64_t size() const { return file_size_ + memory_.size(); }
  // Whether the bytes went beyond memory into the temporary file.
  bool spilled() const { return fd_ >= 0; }

 private:
  // Moves the bytes in memory to a new temporary file; false when none can
  // be had.
  bool Spill();
  // After a write to the temporary file failed: its bytes come back to
  // memory and the file goes.
  Status Unspill();

  size_t memory_limit_;
  // In order: the file's bytes, then memory_'s.
  std::string memory_;
  int fd_ = -1;
  uint64_t file_size_ = 0;
  bool spill_failed_ = false;  // no more tries after a failure
};

}  // namespace quillox

#endif  // QUILLOX_CLI_SPOOL_H_
