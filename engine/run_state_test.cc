#include "engine/run_state.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/message_texts.h"
#include "testing/engine_fixture.h"

namespace quillox {
namespace {

TEST(AssignFixedTest, KeepsTheFirstWholeCharacters) {
  struct Case {
    std::string value;
    size_t capacity;
    std::string kept;
  };
  const Case cases[] = {
      {".HTML", kExtensionCapacity, ".HTM"},
      {".TXT", kExtensionCapacity, ".TXT"},
      {"", kExtensionCapacity, ""},
      // A double-byte character that would straddle the cut goes whole.
      {"abc\x83\x5C", kExtensionCapacity, "abc"},
      {"ab\x83\x5C", kExtensionCapacity, "ab\x83\x5C"},
      {"\x83\x5C\x83\x5C\x83", kExtensionCapacity, "\x83\x5C\x83\x5C"},
      {std::string(4100, 'd'), kJobDirCapacity, std::string(4096, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.substr(0, 20));
    std::string field = "old";
    AssignFixed(field, c.value, c.capacity);
    EXPECT_EQ(field, c.kept);
  }
}

TEST(AssignFixedTest, JobIdentityHoldsWhatThisPlatformsPathsHold) {
  testing::EngineFixture f;
  const std::string name = std::string(200, 'n') + ".MPP";
  SetJobName(f.engine, name);
  EXPECT_EQ(f.engine.jobName, name);
  const std::string dir = "/" + std::string(4000, 'd') + "/";
  SetJobDir(f.engine, dir);
  EXPECT_EQ(f.engine.jobDir, dir);
  // 127 double-byte characters and one more byte: the half character goes.
  std::string sjis_name;
  for (int i = 0; i < 127; ++i) sjis_name += "\x95\x5C";
  SetJobName(f.engine, sjis_name + "\x95\x5C");
  EXPECT_EQ(f.engine.jobName, sjis_name);
}

// A name beyond the platform's limit cannot name a file; the cut one is not
// found and the warning shows it whole-charactered.
TEST(AssignFixedTest, ACutNameIsNotFound) {
  testing::EngineFixture f;
  const std::string name = std::string(260, 'A') + ".MPP";
  const Status status = f.RunPost("text\r\n", name);
  EXPECT_EQ(status.code(), Status::Code::kOpenFailed);
  EXPECT_EQ(f.host.warnings,
            std::vector<std::string>{std::string(texts::kCannotOpenForRead) + std::string(255, 'A')});
  EXPECT_EQ(f.fs.open_files(), 0);
}

}  // namespace
}  // namespace quillox
