// Runs jobs of the engine on in-memory files.
#ifndef QUILLOX_TESTING_ENGINE_FIXTURE_H_
#define QUILLOX_TESTING_ENGINE_FIXTURE_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/post_run.h"
#include "engine/pri_run.h"
#include "engine/run_state.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"

namespace quillox::testing {

// Settings of a fresh installation: rp 71, tolerances 0, tabs 4, inds 4,
// refs ">", no prohibited characters.
iniT DefaultSettings();

// The settings of the wrapper's worked examples: rp 20, rpa 3, rpm 6,
// rs 、。」, re 「, tabs 4, inds 4, refs >.
iniT WorkedExampleSettings();

// Splits a file's content at CR LF. Aborts the test when a line end is not
// CR LF. A file that ends with CR LF gives no extra empty line.
std::vector<std::string> SplitCrLf(std::string_view content);
// Joins lines, ending each with CR LF.
std::string JoinCrLf(const std::vector<std::string>& lines);

class EngineFixture {
 public:
  EngineFixture();

  // Sets orgIni and curIni and the extensions of a fresh installation.
  void UseSettings(const iniT& settings);

  // Writes `input` as jobDir + `name` and runs a post (or pri) job on it.
  Status RunPost(std::string_view input, std::string_view name = "TEST.MPP");
  Status RunPri(std::string_view input, std::string_view name = "TEST.TXT");

  // Output lines of the last job's output and error files (empty when the
  // file does not exist; see fs.Exists).
  std::vector<std::string> Lines(std::string_view file) const;

  MemoryFileSystem fs;
  RecordingHost host;
  Engine engine{host, fs};
};

// Wraps one input line with the settings and the run state given and
// returns the output lines; messages land in `messages` when given.
std::vector<std::string> WrapOne(const iniT& settings, std::string_view line,
                                 PostRunState state = {},
                                 std::vector<std::string>* messages = nullptr);

}  // namespace quillox::testing

#endif  // QUILLOX_TESTING_ENGINE_FIXTURE_H_
