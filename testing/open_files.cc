// The open helpers of memory_file_system.h, which report through
// GoogleTest; kept apart so that the fuzz targets use the file system
// without it.
#include <gtest/gtest.h>

#include "testing/memory_file_system.h"

namespace quillox::testing {

std::unique_ptr<InputFile> OpenInput(FileSystem& fs, std::string_view name) {
  std::unique_ptr<InputFile> file;
  const Status status = fs.OpenForRead(name, &file);
  EXPECT_TRUE(status.ok()) << std::string(name) << ": " << status.Description();
  return file;
}

std::unique_ptr<OutputFile> OpenOutput(FileSystem& fs, std::string_view name) {
  std::unique_ptr<OutputFile> file;
  const Status status = fs.OpenForWrite(name, &file);
  EXPECT_TRUE(status.ok()) << std::string(name) << ": " << status.Description();
  return file;
}

}  // namespace quillox::testing
