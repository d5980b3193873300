#include "fuzz/post_run_job.h"

#include <iterator>
#include <utility>

#include "engine/post_run.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/sharing_file_system.h"

namespace quillox::fuzz {

namespace {

constexpr char kDir[] = "dir/";
const char* const kParts[] = {
    kJobInput, "dir/A.MPP", "dir/B.TXT", "dir/SUB/C.MPP", "dir/LONGINCLUDENAME.MPP", "dir/D"};
const char* const kFaultFiles[] = {kJobInput,
                                   kJobOutput,
                                   kJobError,
                                   "dir/A.MPP",
                                   "dir/B.TXT",
                                   "dir/SUB/C.MPP",
                                   "dir/LONGINCLUDENAME.MPP",
                                   "dir/D"};

}  // namespace

PostJob ReadPostJob(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t flags = in.Byte();
  const uint8_t fault_file_byte = in.Byte();
  const uint8_t fault_pos_byte = in.Byte();
  PostJob job;
  job.tag_jump = flags & 1;
  job.well_formed = flags & 2;
  job.buffer_size = ChooseBufferSize((flags >> 2) & 7);
  const int fault_kind = flags >> 5;
  job.fault = fault_kind < 4    ? Fault::kNone
              : fault_kind == 4 ? Fault::kRead
              : fault_kind == 5 ? Fault::kWrite
              : fault_kind == 6 ? Fault::kClose
                                : Fault::kOpen;
  job.fault_file = kFaultFiles[fault_file_byte & 7];
  job.fault_pos = static_cast<size_t>(fault_file_byte >> 3) << 8 | fault_pos_byte;

  iniT& ini = job.ini;
  ini.rp = ChooseNumber(in.Byte());
  ini.rpa = ChooseNumber(in.Byte());
  ini.rpm = ChooseNumber(in.Byte());
  ini.tabs = ChooseNumber(in.Byte());
  ini.inds = ChooseNumber(in.Byte());
  const uint8_t refs_sel = in.Byte();
  const uint8_t rs_sel = in.Byte();
  const uint8_t re_sel = in.Byte();
  const uint8_t mail_safety = in.Byte() & 3;
  job.mail_safety = mail_safety == 3 ? 0 : mail_safety;
  ini.refs = ChooseText(refs_sel, ReferenceTexts(), in);
  ini.rs = ChooseText(rs_sel, HeadProhibitedTexts(), in);
  ini.re = ChooseText(re_sel, EndProhibitedTexts(), in);
  // A settings text comes from one line of the INI file: it holds no LF.
  for (std::string* text : {&ini.refs, &ini.rs, &ini.re}) {
    std::erase(*text, '\n');
    if (job.well_formed) *text = MakeWellFormed(*text);
  }
  std::string_view rest = in.Rest();
  for (size_t i = 0; i < std::size(kParts); ++i) {
    size_t cut = rest.find('\f');
    if (i + 1 == std::size(kParts)) cut = std::string_view::npos;
    std::string part(rest.substr(0, cut));
    if (job.well_formed) part = MakeWellFormed(part);
    job.parts.push_back(std::move(part));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return job;
}

void RunPostJob(const PostJob& job, PostOutcome& out) {
  testing::MemoryFileSystem& fs = out.fs;
  fs.AddDirectory("dir/SUB");
  fs.AddDirectory("dir/DIR.MPP");
  for (size_t i = 0; i < job.parts.size(); ++i) fs.Put(kParts[i], job.parts[i]);
  auto& faults = fs.faults();
  switch (job.fault) {
    case Fault::kNone:
      break;
    case Fault::kRead:
      faults.read_at[job.fault_file] = job.fault_pos;
      break;
    case Fault::kWrite:
      faults.write_at[job.fault_file] = job.fault_pos;
      break;
    case Fault::kClose:
      faults.fail_close.insert(job.fault_file);
      break;
    case Fault::kOpen:
      faults.fail_open.insert(job.fault_file);
      break;
  }
  for (const char* name : {kJobOutput, kJobError}) faults.write_at.emplace(name, kDiskSize);

  // Files open for writing cannot be read, as on disk: an @incn of the
  // run's own output finds no file.
  SharingFileSystem sharing(fs);
  Engine e(out.host, sharing);
  e.orgIni = job.ini;
  e.curIni = job.ini;
  e.PriFileInExt = ".TXT";
  e.PriFileOutExt = ".OUT";
  e.PostFileInExt = ".MPP";
  e.PostFileOutExt = ".TXT";
  e.ErrorFileOutExt = ".ERR";
  e.TagJump = job.tag_jump;
  e.textBufferSize = job.buffer_size;
  e.layout.MailSafety = job.mail_safety;
  SetJobDir(e, kDir);
  SetJobName(e, "TEST.MPP");
  out.status = PostRun(e);
}

bool Opened(const testing::MemoryFileSystem& fs, const std::string& name) {
  if (!fs.Exists(name)) return false;
  for (const std::string& r : fs.reads()) {
    if (r == name) return true;
  }
  return false;
}

bool IsPrefix(std::string_view prefix, std::string_view whole) {
  return prefix.size() <= whole.size() && whole.substr(0, prefix.size()) == prefix;
}

}  // namespace quillox::fuzz
