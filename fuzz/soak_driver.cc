// quillox-soak: many random jobs of the engine in one long-lived process,
// on real files, as the programs run them (PosixFileSystem).
//
// Usage: quillox-soak [--jobs N] [--seed S] [--dir DIR]
//
// Each job formats a random file (post or pri) with random settings; some
// jobs meet trouble on purpose: an output name that is a directory, an
// output that is /dev/full (every write fails), an input that is
// /proc/self/mem (every read fails), includes that are missing, a
// directory, the run's own output. After every job the process must hold
// exactly the file descriptors it held before the first one, and the run's
// outcome must fit its files (an error file exactly when something was
// reported, the error file kept after an I/O error). At the end it prints
// the jobs run, the outcomes, the descriptors and the memory: peak RSS and
// how much the RSS grew after the first jobs, which must stay small.
// Exit status 0 when every check held, 1 otherwise.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/sjis_codec.h"
#include "engine/host.h"
#include "engine/post_run.h"
#include "engine/pri_run.h"
#include "engine/run_state.h"
#include "platform/posix_file_system.h"

namespace {

namespace fs = std::filesystem;
using quillox::Status;

// Counts what a job showed; nothing is displayed.
class CountingHost : public quillox::Host {
 public:
  void ShowReport() override {}
  void HideReport() override {}
  void ClearReport() override { lines = 0; }
  void AppendReport(std::string_view) override { ++lines; }
  void LockReport() override {}
  void PlayNotification() override {}
  void Warn(std::string_view) override { ++warnings; }
  void PumpMessages() override {}

  long lines = 0;
  long warnings = 0;
};

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(d)) {
      if (entry->d_name[0] != '.') ++n;
    }
    ::closedir(d);
  }
  return n - 1;  // the directory stream itself
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
long StatusKiB(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() &&
        line[field.size()] == ':') {
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

std::string Sjis(std::string_view utf8) { return quillox::Utf8ToSjis(utf8).value_or("?"); }

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {
    for (const char* w :
         {"これは", "段落です。", "「引用」", "（括弧）", "、", "。", "」", "「", "全角　空白",
          "ソ表示", "半角ｶﾅ", "日本語の文章を折り返します", "ー", "ぁ", "！"}) {
      words_.push_back(Sjis(w));
    }
    for (const char* w : {"The", "quick", "brown", "fox,", "e.g.", "1,000.5", "user@example.com",
                          "@", "(", ")", "\"", "'", ","}) {
      words_.emplace_back(w);
    }
    for (const char* d : {"@nop",
                          "@n",
                          "@nc",
                          "@i+",
                          "@i-",
                          "@sep",
                          "@~",
                          "@~2",
                          "@~9",
                          "@~-1",
                          "@~99999",
                          "@sep(=,Title,c,30)",
                          "@sep(*,\"a, b\",t,20)",
                          "@sep(ab,t,x,y,z)",
                          "@sep(-,x,c,-5)",
                          "@sep(-,x,b,2147483647)",
                          "@setv(rp,40)",
                          "@setv(rp,org)",
                          "@setv(rp,-3)",
                          "@setv(inds,100000)",
                          "@setv(tabs,0)",
                          "@setv(tabs,-8)",
                          "@setv(refs,\"> \")",
                          "@setv(refs,)",
                          "@setv(rs,org)",
                          "@setv(width,1)",
                          "@setv(rp)",
                          "@incl(A.MPP)",
                          "@incn(B.TXT)",
                          "@incl(SUB)",
                          "@incn(SUB)",
                          "@incl(MISSING.MPP)",
                          "@incl(SUB\\C.MPP)",
                          "@incn(J0.TXT)",
                          "@incn(J1.ERR)",
                          "@incl(J2.MPP)",
                          "@incl(",
                          "@incn()"}) {
      directives_.emplace_back(d);
    }
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }

  int32_t Number() {
    static constexpr int32_t kExtremes[] = {0, 1, -1, INT32_MAX, INT32_MIN, 65536, 1 << 20, -65536};
    if (Chance(15)) return kExtremes[Pick(8)];
    return Pick(120) - 10;
  }

  std::string Text(const std::vector<std::string>& table) { return table[Pick(table.size())]; }

  // Jobs come in kinds, so that huge settings never meet long lines: a
  // 64 KiB indentation in front of every token of a 5000-byte line is a
  // file of hundreds of megabytes, which is right but no soak.
  enum class Kind { kNormal, kLongLines, kExtreme, kRawBytes };
  Kind NextKind() {
    const int k = Pick(10);
    return k < 6   ? Kind::kNormal
           : k < 7 ? Kind::kLongLines
           : k < 9 ? Kind::kExtreme
                   : Kind::kRawBytes;
  }

  std::string Line(Kind kind) {
    std::string line;
    if (kind == Kind::kRawBytes) {  // a zero byte, lone CRs and lead bytes among them
      const int n = Pick(60);
      for (int i = 0; i < n; ++i) line += static_cast<char>(Pick(256));
      return line;
    }
    if (kind != Kind::kLongLines && Chance(30)) {
      const std::string d = Text(directives_);
      const bool huge =
          d == "@setv(inds,100000)" || d == "@~99999" || d == "@sep(-,x,b,2147483647)";
      return huge && kind != Kind::kExtreme ? "@i+" : d;
    }
    const int n =
        kind == Kind::kLongLines ? 1000 + Pick(2000) : Pick(kind == Kind::kExtreme ? 8 : 25);
    for (int i = 0; i < n; ++i) {
      if (!line.empty() && Chance(40)) line += Chance(10) ? '\t' : ' ';
      line += Text(words_);
    }
    return line;
  }

  std::string File(Kind kind) {
    std::string file;
    const int lines = Pick(kind == Kind::kExtreme ? 8 : kind == Kind::kLongLines ? 4 : 30);
    for (int i = 0; i < lines; ++i) {
      file += Line(kind);
      file += Chance(90) ? "\r\n" : "\n";
    }
    if (Chance(30)) file += Line(kind);  // a last line without a line end
    return file;
  }

  quillox::iniT Settings(Kind kind) {
    if (kind != Kind::kExtreme) {
      quillox::iniT ini = Settings(Kind::kExtreme);
      ini.rp = 20 + Pick(60);
      ini.rpa = Pick(10);
      ini.rpm = Pick(30);
      ini.tabs = 1 + Pick(8);
      ini.inds = Pick(6);
      return ini;
    }
    static const std::vector<std::string> kRefs = {">", "> ", Sjis("＞"), "|", "", "\t"};
    static const std::vector<std::string> kHead = {"", Sjis("、。」）"), ")", " ", Sjis("ー")};
    static const std::vector<std::string> kEnd = {"", Sjis("「（"), "(", " "};
    quillox::iniT ini;
    ini.rp = Number();
    ini.rpa = Number();
    ini.rpm = Number();
    ini.tabs = Number();
    ini.inds = Number();
    ini.refs = Text(kRefs);
    ini.rs = Text(kHead);
    ini.re = Text(kEnd);
    return ini;
  }

 private:
  std::mt19937_64 rng_;
  std::vector<std::string> words_;
  std::vector<std::string> directives_;
};

void Put(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Removes whatever stands at `path`: a file, a link or a directory.
void Clear(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

struct Totals {
  long jobs = 0, ok = 0, open_failed = 0, io_error = 0, reported = 0, failures = 0;
};

void Check(bool condition, const char* what, long job, Totals& totals) {
  if (condition) return;
  ++totals.failures;
  if (totals.failures <= 20) std::fprintf(stderr, "quillox-soak: job %ld: %s\n", job, what);
}

}  // namespace

int main(int argc, char** argv) {
  long jobs = 10000;
  uint64_t seed = 1;
  std::string base = fs::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (arg == "--jobs") {
      jobs = std::strtol(argv[i + 1], nullptr, 10);
    } else if (arg == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (arg == "--dir") {
      base = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: quillox-soak [--jobs N] [--seed S] [--dir DIR]\n");
      return 2;
    }
  }
  std::string pattern = (fs::path(base) / "quillox-soak-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("quillox-soak: mkdtemp");
    return 2;
  }
  const fs::path dir = pattern;
  fs::create_directory(dir / "SUB");

  Generator gen(seed);
  CountingHost host;
  quillox::PosixFileSystem files;
  quillox::Engine engine(host, files);
  engine.PriFileInExt = ".TXT";
  engine.PriFileOutExt = ".OUT";
  engine.PostFileInExt = ".MPP";
  engine.PostFileOutExt = ".TXT";
  engine.ErrorFileOutExt = ".ERR";
  quillox::SetJobDir(engine, dir.string() + "/");

  const int fds_before = OpenDescriptors();
  int fds_most = fds_before;
  long rss_after_warmup = -1;
  long rss_most = 0;
  Totals totals;
  for (long job = 0; job < jobs; ++job) {
    const bool post = gen.Chance(80);
    const std::string stem = "J" + std::to_string(job % 10);
    const std::string name = stem + (post ? ".MPP" : ".TXT");
    const fs::path input = dir / name;
    const fs::path output = dir / (stem + (post ? ".TXT" : ".OUT"));
    const fs::path error = dir / (stem + ".ERR");
    for (const fs::path& p : {input, output, error}) Clear(p);
    const Generator::Kind kind = gen.NextKind();
    Put(dir / "A.MPP", gen.File(kind));
    Put(dir / "B.TXT", gen.File(kind));
    Put(dir / "SUB" / "C.MPP", gen.File(kind));

    const int trouble = gen.Pick(40);
    bool input_fails = false, output_full = false;
    if (trouble == 0) {
      fs::create_directory(output);  // the output cannot be created
    } else if (trouble == 1) {
      fs::create_symlink("/dev/full", output);  // every write fails
      output_full = true;
    } else if (trouble == 2) {
      fs::create_symlink("/proc/self/mem", input);  // every read fails
      input_fails = true;
    } else if (trouble == 3 && post) {
      fs::create_directory(error);
    }
    if (!input_fails) Put(input, gen.File(kind));

    engine.orgIni = gen.Settings(kind);
    engine.curIni = gen.Settings(kind);
    engine.TagJump = gen.Chance(50);
    engine.textBufferSize = gen.Chance(20) ? 1 + gen.Pick(8) : quillox::kDefaultTextBufferSize;
    quillox::SetJobName(engine, name);
    host.lines = host.warnings = 0;

    const Status status = post ? quillox::PostRun(engine) : quillox::PriRun(engine);
    ++totals.jobs;
    std::error_code ec;
    switch (status.code()) {
      case Status::Code::kOk:
        ++totals.ok;
        if (host.lines > 0) ++totals.reported;
        Check(!input_fails, "read from /proc/self/mem succeeded", job, totals);
        Check(host.warnings == 0, "warning after success", job, totals);
        Check(fs::exists(output, ec), "no output file after success", job, totals);
        if (post) {
          Check(fs::exists(error, ec) == (host.lines > 0), "error file does not match the report",
                job, totals);
        }
        break;
      case Status::Code::kOpenFailed:
        ++totals.open_failed;
        Check(host.warnings == 1, "open failure without one warning", job, totals);
        Check(trouble == 0 || (trouble == 3 && post), "unexpected open failure", job, totals);
        break;
      case Status::Code::kIoError:
        ++totals.io_error;
        Check(input_fails || output_full, "unexpected I/O error", job, totals);
        Check(status.errnum() != 0, "I/O error without errno", job, totals);
        if (post)
          Check(fs::exists(error, ec), "error file removed after an I/O error", job, totals);
        break;
    }

    // Other jobs include these names: no link to a device may stay.
    if (trouble <= 3) {
      for (const fs::path& p : {input, output, error}) Clear(p);
    }

    const int fds = OpenDescriptors();
    if (fds > fds_most) fds_most = fds;
    Check(fds == fds_before, "file descriptors leaked", job, totals);
    if (job == jobs / 10) rss_after_warmup = StatusKiB("VmRSS");
    const long rss = StatusKiB("VmRSS");
    if (rss > rss_most) rss_most = rss;
  }
  const long rss_end = StatusKiB("VmRSS");
  const long growth = rss_after_warmup < 0 ? 0 : rss_end - rss_after_warmup;
  // Output files are streamed and lines are short: 64 MiB of growth after
  // the warm-up would be a leak, not a cache.
  Check(growth < 64 * 1024, "RSS kept growing after the warm-up", jobs, totals);
  Clear(dir);

  std::printf(
      "quillox-soak: %ld jobs (seed %llu): %ld ok (%ld with messages), %ld open failures, "
      "%ld I/O errors\n"
      "quillox-soak: file descriptors %d before, %d after, at most %d\n"
      "quillox-soak: RSS peak %ld KiB (VmHWM %ld KiB), %ld KiB after the warm-up, %ld KiB at "
      "the end\n"
      "quillox-soak: %ld failed checks\n",
      totals.jobs, static_cast<unsigned long long>(seed), totals.ok, totals.reported,
      totals.open_failed, totals.io_error, fds_before, OpenDescriptors(), fds_most, rss_most,
      StatusKiB("VmHWM"), rss_after_warmup, rss_end, totals.failures);
  return totals.failures == 0 ? 0 : 1;
}
