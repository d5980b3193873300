#include "engine/run_state.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/message_texts.h"
#include "testing/engine_fixture.h"

namespace quillox {
namespace {

TEST(AssignFixedTest, KeepsTheFirstBytes) {
  std::string field = "old";
  AssignFixed(field, ".HTML", kExtensionCapacity);
  EXPECT_EQ(field, ".HTM");
  AssignFixed(field, ".TXT", kExtensionCapacity);
  EXPECT_EQ(field, ".TXT");
  AssignFixed(field, "", kExtensionCapacity);
  EXPECT_EQ(field, "");
  // Cut byte-wise, even inside a double-byte character.
  AssignFixed(field, "abc\x83\x5C", kExtensionCapacity);
  EXPECT_EQ(field, "abc\x83");
}

TEST(AssignFixedTest, JobIdentity) {
  testing::EngineFixture f;
  SetJobName(f.engine, "ABCDEFGHIJKL.MPP");
  EXPECT_EQ(f.engine.jobName, "ABCDEFGHIJKL");
  const std::string dir = std::string(70, 'd') + "/";
  SetJobDir(f.engine, dir);
  EXPECT_EQ(f.engine.jobDir, std::string(67, 'd'));
}

// The cut name no longer names the file, so the run cannot open it.
TEST(AssignFixedTest, ACutNameIsNotFound) {
  testing::EngineFixture f;
  const Status status = f.RunPost("text\r\n", "ABCDEFGHIJKL.MPP");
  EXPECT_EQ(status.code(), Status::Code::kOpenFailed);
  EXPECT_EQ(f.host.warnings,
            std::vector<std::string>{std::string(texts::kCannotOpenForRead) + "ABCDEFGHIJKL"});
  EXPECT_EQ(f.fs.open_files(), 0);
}

}  // namespace
}  // namespace quillox
