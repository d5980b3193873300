/*
 * Turns the texts typed in the main window into the settings of one job, or into messages that say
 * why it must not run. CheckSettingsForJob calls ValidateSettings, which tidies the extension
 * fields in place, gathers failures in a SettingsCheck and fills its job when there are none. The
 * messages then go to the Host through ReportSettingError, after the previous report has been
 * hidden and cleared.
 */
#include "core/validation.h"

#include <array>

#include "base/dbcs.h"
#include "base/number_text.h"
#include "core/settings_texts.h"

namespace quillox {

void ReportSettingError(Host& host, bool* first, std::string_view message) {
  if (*first) {
    host.ShowReport();
    host.PlayNotification();
    *first = false;
  }
  host.AppendReport(message);
}

SettingsCheck ValidateSettings(MainFormFields& fields, bool tag_jump) {
  // Pointers rather than copies, so that the two loops below write to the caller's fields.
  const std::array<std::string*, 5> extensions = {&fields.Epriin, &fields.Epriout, &fields.Epostin,
                                                  &fields.Epostout, &fields.Eerrout};
  for (std::string* ext : extensions) {
    // The test for empty guards the [0] and leaves an empty field empty, so the presence check can
    // still find it; otherwise it would turn into ".".
    if (!ext->empty() && (*ext)[0] != '.') ext->insert(0, 1, '.');
  }
  // Must come before the comparisons: "txt" and "TXT" both end as ".TXT" and so count as equal.
  for (std::string* ext : extensions) *ext = AsciiUpper(*ext);

  SettingsCheck check;
  // Adds to both vectors at once, which keeps keys[i] the partner of messages[i].
  const auto refuse = [&check](const char* message, const char* keys) {
    check.messages.emplace_back(message);
    check.keys.emplace_back(keys);
  };
  struct Presence {
    const std::string& text;
    const char* message;
    const char* key;
  };
  for (const Presence& p : std::array<Presence, 6>{{
           {fields.Epriin, texts::kPriInExtEmpty, "PriFileInExt"},
           {fields.Epriout, texts::kPriOutExtEmpty, "PriFileOutExt"},
           {fields.Epostin, texts::kPostInExtEmpty, "PostFileInExt"},
           {fields.Epostout, texts::kPostOutExtEmpty, "PostFileOutExt"},
           {fields.Eerrout, texts::kErrorOutExtEmpty, "ErrorFileOutExt"},
           {fields.Erefs, texts::kReferEmpty, "Refer"},
       }}) {
    if (p.text.empty()) refuse(p.message, p.key);
  }

  struct Distinct {
    const std::string& a;
    const std::string& b;
    const char* message;
    const char* keys;
  };
  for (const Distinct& d : std::array<Distinct, 5>{{
           {fields.Epriin, fields.Epriout, texts::kPriInSameAsPriOut,
            "PriFileInExt, PriFileOutExt"},
           {fields.Epostin, fields.Epostout, texts::kPostInSameAsPostOut,
            "PostFileInExt, PostFileOutExt"},
           {fields.Epriin, fields.Epostin, texts::kPriInSameAsPostIn,
            "PriFileInExt, PostFileInExt"},
           {fields.Epostout, fields.Eerrout, texts::kPostOutSameAsErrorOut,
            "PostFileOutExt, ErrorFileOutExt"},
           {fields.Epriout, fields.Eerrout, texts::kPriOutSameAsErrorOut,
            "PriFileOutExt, ErrorFileOutExt"},
       }}) {
    // Two empty fields are equal too, so they get this message on top of the two about being
    // empty.
    if (d.a == d.b) refuse(d.message, d.keys);
  }

  int32_t tabs = 0, inds = 0, rp = 0, rpa = 0, rpm = 0;
  // && stops at the first text that is no number: one message for all.
  if (!(TextToNum(fields.Etabs, tabs) && TextToNum(fields.Einds, inds) &&
        TextToNum(fields.Erp, rp) && TextToNum(fields.Erpa, rpa) && TextToNum(fields.Erpm, rpm))) {
    refuse(texts::kBadNumber, "TabExpandSpace, IndentSpace, Return1, ReturnRimA, ReturnRimM");
  }
  // Past this point all five numbers have been converted; before it, some may still be 0 from a
  // chain that stopped early.
  if (!check.messages.empty()) return check;

  JobSettings job;
  job.ini.refs = fields.Erefs;
  job.ini.rp = rp;
  job.ini.rpa = rpa;
  job.ini.rpm = rpm;
  job.ini.rs = fields.Ers;
  job.ini.re = fields.Ere;
  job.ini.tabs = tabs;
  job.ini.inds = inds;
  Extensions& x = job.extensions;
  // Only the job's copies are cut: ".HTML" gives ".HTM" here while the field keeps its five bytes.
  x.PriFileInExt = CutToCapacity(fields.Epriin, kExtensionCapacity);
  x.PriFileOutExt = CutToCapacity(fields.Epriout, kExtensionCapacity);
  x.PostFileInExt = CutToCapacity(fields.Epostin, kExtensionCapacity);
  x.PostFileOutExt = CutToCapacity(fields.Epostout, kExtensionCapacity);
  x.ErrorFileOutExt = CutToCapacity(fields.Eerrout, kExtensionCapacity);
  job.TagJump = tag_jump;
  job.encoding = fields.Encoding;
  job.AmbiguousWidth = fields.AmbiguousWidth;
  job.LineEnd = fields.LineEnd;
  job.layout = fields.Layout;
  check.job = std::move(job);
  return check;
}

std::optional<JobSettings> CheckSettingsForJob(MainFormFields& fields, bool tag_jump, Host& host) {
  SettingsCheck check = ValidateSettings(fields, tag_jump);
  host.HideReport();
  host.ClearReport();
  // Starts anew with each call, so a job with several messages makes one sound.
  bool first = true;
  for (const std::string& message : check.messages) ReportSettingError(host, &first, message);
  if (!check.messages.empty()) host.LockReport();
  return std::move(check.job);
}

}  // namespace quillox
