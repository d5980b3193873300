/*
 * Normalises the extension fields, runs the checks over all settings and copies them to the engine
 * only if none complained. There is no separate error flag: ReportSettingError clears firstReport
 * with the first message, and ValidateSettings reads that same flag for its verdict. Nothing is
 * copied before the verdict, so a failed job leaves the engine's earlier settings in place.
 */
#include "formatter/settings/validation.h"

#include <array>

#include "engine/messages.h"
#include "engine/stru2/dbcs.h"
#include "formatter/settings/settings_texts.h"

namespace quillox {

void ReportSettingError(Engine& e, std::string_view message) {
  if (e.firstReport) {
    e.host.ShowReport();
    e.host.PlayNotification();
    e.firstReport = false;
  }
  e.host.AppendReport(message);
}

bool ValidateSettings(MainFormFields& fields, Engine& e) {
  const std::array<std::string*, 5> extensions = {&fields.Epriin, &fields.Epriout, &fields.Epostin,
                                                  &fields.Epostout, &fields.Eerrout};
  // An empty field gets no dot, since a lone "." would pass the check for emptiness below. A field
  // "txt" ends up as ".TXT".
  for (std::string* ext : extensions) {
    if (!ext->empty() && (*ext)[0] != '.') ext->insert(0, 1, '.');
  }
  for (std::string* ext : extensions) *ext = AsciiUpper(*ext);

  // firstReport has to be true from here on, or the verdict would count an earlier job's message
  // as a failure of this one.
  ResetReport(e);

  struct Presence {
    const std::string& text;
    const char* message;
  };
  for (const Presence& p : std::array<Presence, 6>{{
           {fields.Epriin, texts::kPriInExtEmpty},
           {fields.Epriout, texts::kPriOutExtEmpty},
           {fields.Epostin, texts::kPostInExtEmpty},
           {fields.Epostout, texts::kPostOutExtEmpty},
           {fields.Eerrout, texts::kErrorOutExtEmpty},
           {fields.Erefs, texts::kReferEmpty},
       }}) {
    if (p.text.empty()) ReportSettingError(e, p.message);
  }

  // The texts are compared after upper-casing, so "txt" and ".TXT" count as equal. Two empty
  // fields are equal as well and add this message to the two about emptiness.
  struct Distinct {
    const std::string& a;
    const std::string& b;
    const char* message;
  };
  for (const Distinct& d : std::array<Distinct, 5>{{
           {fields.Epriin, fields.Epriout, texts::kPriInSameAsPriOut},
           {fields.Epostin, fields.Epostout, texts::kPostInSameAsPostOut},
           {fields.Epriin, fields.Epostin, texts::kPriInSameAsPostIn},
           {fields.Epostout, fields.Eerrout, texts::kPostOutSameAsErrorOut},
           {fields.Epriout, fields.Eerrout, texts::kPriOutSameAsErrorOut},
       }}) {
    if (d.a == d.b) ReportSettingError(e, d.message);
  }

  int32_t tabs = 0, inds = 0, rp = 0, rpa = 0, rpm = 0;
  // && stops at the first text that is no number: one message for all.
  if (!(TextToNum(fields.Etabs, tabs) && TextToNum(fields.Einds, inds) &&
        TextToNum(fields.Erp, rp) && TextToNum(fields.Erpa, rpa) && TextToNum(fields.Erpm, rpm))) {
    ReportSettingError(e, texts::kBadNumber);
  }

  // A cleared firstReport means that at least one check has reported.
  if (!e.firstReport) {
    LockReport(e);
    return false;
  }
  e.orgIni.refs = fields.Erefs;
  e.orgIni.rp = rp;
  e.orgIni.rpa = rpa;
  e.orgIni.rpm = rpm;
  e.orgIni.rs = fields.Ers;
  e.orgIni.re = fields.Ere;
  e.orgIni.tabs = tabs;
  e.orgIni.inds = inds;
  e.curIni = e.orgIni;
  AssignFixed(e.PriFileInExt, fields.Epriin, kExtensionCapacity);
  AssignFixed(e.PriFileOutExt, fields.Epriout, kExtensionCapacity);
  AssignFixed(e.PostFileInExt, fields.Epostin, kExtensionCapacity);
  AssignFixed(e.PostFileOutExt, fields.Epostout, kExtensionCapacity);
  AssignFixed(e.ErrorFileOutExt, fields.Eerrout, kExtensionCapacity);
  return true;
}

}  // namespace quillox
