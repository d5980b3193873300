/*
 * Reads the formatter's INI file into a FormatterExtensions, then uses that to predict what the
 * formatter would do with a path. Both prediction functions ask PlanJob, so they follow the
 * formatter's own decision as long as Job is set. Without Job, one falls back to comparing
 * extensions and the other names no files.
 */
#include "assist/formatter_files.h"

#include <system_error>

#include "base/sjis_codec.h"
#include "base/utf8.h"
#include "core/job_entry.h"
#include "core/validation.h"
#include "platform/profile_file.h"

namespace crvl {

std::filesystem::path FormatterProgramPath(const std::filesystem::path& dir) {
#ifdef _WIN32
  return dir / "QUILLOX.EXE";
#else
  return dir / "quillox";
#endif
}

std::filesystem::path FormatterIniPath(const std::filesystem::path& dir) {
  return dir / "QUILLOX.INI";
}

FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir) {
  return ReadFormatterExtensions(dir, quillox::ExplicitSettings(FormatterIniPath(dir)));
}

FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir,
                                            const quillox::SettingsLocation& location) {
  FormatterExtensions extensions;
  std::error_code ec;
  // The error_code overloads do not throw; a path that cannot be examined counts as missing. A
  // missing user file is accepted when the defaults file exists.
  if (!std::filesystem::exists(FormatterProgramPath(dir), ec) ||
      (!std::filesystem::exists(location.file, ec) &&
       (location.defaults.empty() || !std::filesystem::exists(location.defaults, ec)))) {
    return extensions;
  }
  quillox::ProfileFile ini;
  if (!quillox::LoadQuilloxIni(location, &ini).ok()) return extensions;
  const quillox::FormatterSettings read = quillox::ReadQuilloxIni(ini);
  quillox::MainFormFields fields = read.fields;
  // Set before the conversion below can return early, so the caller still learns the drafts'
  // encoding while the texts and Job stay empty.
  extensions.Utf8 = fields.Encoding == quillox::TextEncoding::kUtf8;
  // A text the drafts' encoding cannot hold: the formatter refuses to run.
  if (quillox::ConvertFieldTexts(fields, read.TextsEncoding, fields.Encoding)) return extensions;
  // Refused settings leave Job empty, yet the fields and extensions are still filled in below,
  // which the fallback in NeedsFormatting relies on.
  quillox::SettingsCheck check = quillox::ValidateSettings(fields, read.TagJump);
  extensions.Fields = fields;
  extensions.Job = std::move(check.job);
  const auto shown = [&](const std::string& text) {
    return extensions.Utf8 ? quillox::Utf8Lossy(text) : quillox::SjisToUtf8Lossy(text);
  };
  extensions.PostFileInExt = shown(fields.Epostin);
  extensions.PostFileOutExt = shown(fields.Epostout);
  extensions.ErrorFileOutExt = shown(fields.Eerrout);
  return extensions;
}

bool NeedsFormatting(std::string_view path, const FormatterExtensions& extensions) {
  if (extensions.Job) {
    return quillox::PlanJob(path, extensions.Fields, *extensions.Job).kind ==
           quillox::JobKind::kPost;
  }
  // Settings the formatter refuses: it is still the one to say so.
  return quillox::HasExtension(path, extensions.Fields.Epostin, extensions.Utf8);
}

std::optional<quillox::JobFiles> FormatterFilesOf(std::string_view path,
                                                  const FormatterExtensions& extensions) {
  // A path can need formatting and still get nullopt here, since NeedsFormatting also answers
  // without a Job.
  if (!extensions.Job) return std::nullopt;
  const quillox::JobPlan plan = quillox::PlanJob(path, extensions.Fields, *extensions.Job);
  if (plan.kind != quillox::JobKind::kPost) return std::nullopt;
  return plan.files;
}

}  // namespace crvl
