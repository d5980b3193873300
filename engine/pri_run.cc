#include "engine/pri_run.h"

#include <cstring>

#include "engine/messages.h"

namespace quillox {

int32_t StripQuoteMarks(std::string& line, std::string_view refs) {
  if (refs.empty()) return 0;
  const size_t len = refs.size();
  size_t n = 0;
  while ((n + 1) * len <= line.size() &&
         std::memcmp(line.data() + n * len, refs.data(), len) == 0) {
    ++n;
  }
  line.erase(0, n * len);
  // A line holds far fewer than 2^31 copies; the count saturates regardless.
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

namespace {

Status ProcessAndClose(Engine& e) {
  e.runError = Status();
  std::string line;
  std::string marker;
  int64_t prev = -1;
  while (!RunFailed(e) && !e.inFile.AtEnd()) {
    e.inFile.ReadLine(line);
    const int32_t d = StripQuoteMarks(line, e.curIni.refs);
    if (d != prev) {
      marker.assign("@~");
      marker += NumToText(d == INT32_MAX ? d : d + 1);
      e.outFile.WriteLine(marker);
      prev = d;
    }
    if (line.empty()) prev = -1;
    e.outFile.WriteLine(line);
    PumpMessages(e);
  }
  const Status in = e.inFile.Close();
  const Status out = e.outFile.Close();
  if (e.runError.ok()) e.runError = !in.ok() ? in : out;
  return e.runError;
}

}  // namespace

Status PriRun(Engine& e) {
  const std::string input = e.jobDir + e.jobName;
  const std::string output = e.jobDir + BaseName(e.jobName) + e.PriFileOutExt;
  if (!OpenForRead(e, e.inFile, input)) return Status::OpenFailed(input);
  if (!OpenForWrite(e, e.outFile, output)) {
    e.inFile.Close();
    return Status::OpenFailed(output);
  }
  return ProcessAndClose(e);
}

Status PriRunOnFiles(Engine& e, std::unique_ptr<InputFile> input,
                     std::unique_ptr<OutputFile> output) {
  e.inFile.Attach(std::move(input), e.jobName, e.textBufferSize);
  e.outFile.Attach(std::move(output), "-", e.textBufferSize);
  return ProcessAndClose(e);
}

}  // namespace quillox
