#include "platform/native_file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quillox {
namespace {

namespace fs = std::filesystem;

class NativeFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quillox-nfs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Read(std::string_view sjis_name) {
    NativeFileSystem files;
    int errnum = 0;
    TextReader reader;
    auto in = files.OpenForRead(sjis_name, &errnum);
    if (in == nullptr) return "open failed: " + std::to_string(errnum);
    reader.Attach(std::move(in), sjis_name);
    std::string line;
    reader.ReadLine(line);
    return line;
  }

  fs::path dir_;
};

TEST_F(NativeFileSystemTest, OpensAJapaneseNameGivenInShiftJis) {
  fs::create_directory(dir_ / "\xe4\xb8\x8b\xe6\x9b\xb8\xe3\x81\x8d");  // 下書き in UTF-8
  std::ofstream(dir_ / "\xe4\xb8\x8b\xe6\x9b\xb8\xe3\x81\x8d" / "a.txt") << "hello\r\n";
  const std::string sjis = dir_.string() + "/\x89\xba\x8f\x91\x82\xab/a.txt";  // 下書き
  EXPECT_EQ(Read(sjis), "hello");
}

TEST_F(NativeFileSystemTest, RefusesDirectoriesAndUnconvertibleNames) {
  EXPECT_EQ(Read(dir_.string()), "open failed: " + std::to_string(EISDIR));
  EXPECT_EQ(Read(dir_.string() + "/\x82"), "open failed: " + std::to_string(EILSEQ));
}

TEST_F(NativeFileSystemTest, DeleteIfEmptyRemovesOnlyEmptyRegularFiles) {
  std::ofstream(dir_ / "empty.err").close();
  std::ofstream(dir_ / "full.err") << "x";
  fs::create_symlink("/dev/null", dir_ / "device.err");
  NativeFileSystem files;
  for (const char* name : {"empty.err", "full.err", "device.err"}) {
    files.DeleteIfEmpty((dir_ / name).string());
  }
  EXPECT_FALSE(fs::exists(dir_ / "empty.err"));
  EXPECT_TRUE(fs::exists(dir_ / "full.err"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "device.err"));
}

}  // namespace
}  // namespace quillox
