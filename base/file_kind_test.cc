/*
 * Creates real entries of several kinds in one directory and compares what SpecialFileKind says of
 * each with a table. Real ones are needed because the answer comes from the file system. The table
 * also holds links, to show that the target decides, and a name that doesn't exist.
 */
#include "base/file_kind.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/disk_files.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;

TEST(SpecialFileKindTest, NamesWhatIsNeitherAFileNorADirectory) {
  testing::TempDir dir;
  const fs::path pipe = dir.path() / "パイプ.mpp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path socket_path = dir.path() / "s.mpp";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less leaves one byte for the terminating null that strcpy writes.
  ASSERT_LT(socket_path.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding alone creates the socket's file; nothing has to listen on it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  testing::WriteBytes(dir.path() / "file.mpp", "text\r\n");
  fs::create_directory(dir.path() / "dir.mpp");
  // Gives a device to look at without creating one, which would need privileges.
  fs::create_symlink("/dev/null", dir.path() / "null.mpp");
  fs::create_symlink(pipe, dir.path() / "link.mpp");

  struct Case {
    fs::path path;
    const char* kind;  // nullptr: none
  };
  const std::vector<Case> cases = {
      {pipe, "名前付きパイプ (FIFO) です"},
      {dir.path() / "link.mpp", "名前付きパイプ (FIFO) です"},
      {dir.path() / "null.mpp", "デバイスファイルです"},
      {socket_path, "ソケットです"},
      {dir.path() / "file.mpp", nullptr},
      {dir.path() / "dir.mpp", nullptr},
      {dir.path() / "missing.mpp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const char* kind = SpecialFileKind(c.path.native());
    if (c.kind == nullptr) {
      EXPECT_EQ(kind, nullptr);
    } else {
      ASSERT_NE(kind, nullptr);
      EXPECT_STREQ(kind, c.kind);
    }
  }
  ::close(fd);
}

}  // namespace
}  // namespace quillox
