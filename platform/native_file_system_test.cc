/*
 * Checks the name conversion against real files: paths built from UTF-8 bytes prepare or inspect
 * the disk, while the file system under test gets the same names in Shift_JIS. Each test works in
 * a fresh temporary directory, which the fixture removes afterwards.
 */
#include "platform/native_file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/text_file.h"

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

  // Returns the first line without its line end, or a text with the errno, so that one string
  // comparison covers both outcomes.
  std::string Read(std::string_view sjis_name) {
    NativeFileSystem files;
    TextReader reader;
    std::unique_ptr<InputFile> in;
    const Status opened = files.OpenForRead(sjis_name, &in);
    if (!opened.ok()) return "open failed: " + std::to_string(opened.errnum());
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
  // 0x82 begins a two-byte Shift_JIS character but nothing follows it, so the conversion fails and
  // no open is tried.
  EXPECT_EQ(Read(dir_.string() + "/\x82"), "open failed: " + std::to_string(EILSEQ));
}

TEST_F(NativeFileSystemTest, WritesAndRemovesUnderTheUtf8Name) {
  const std::string sjis = dir_.string() + "/\x89\xba\x8f\x91\x82\xab.TXT";  // 下書き.TXT
  const fs::path native = dir_ / "\xe4\xb8\x8b\xe6\x9b\xb8\xe3\x81\x8d.TXT";
  NativeFileSystem files;
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files.OpenForWrite(sjis, &out).ok());
  ASSERT_TRUE(out->Write("new\r\n", 5).ok());
  // The new content gets its final name only in Close, so the checks below must come after it.
  ASSERT_TRUE(out->Close().ok());
  EXPECT_EQ(Read(sjis), "new");
  EXPECT_TRUE(fs::exists(native));
  files.Remove(sjis);
  EXPECT_FALSE(fs::exists(native));
}

}  // namespace
}  // namespace quillox
