// The procset download of the DOWNLOADHEADER escape.
#include "model/setting_ids.h"
#include "pscore/actions/action_list.h"
#include "pscore/document/document_control.h"
#include "pscore/actions/option_access.h"
#include "pscore/pdev/pdev.h"
#include "pscore/actions/resources_ids.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

constexpr INT kErrorHandlerResource = 6;  // the language resources' error handler

}  // namespace

void SendProcset(PDEV* pdev, BOOL withErrorHandler) {
  const CoreSettings& s = Settings(pdev);
  CoreOutput& out = pdev->out;
  if (GetSetting(s, setting::fSendHeader) != 0) {
    // The lookup takes the encapsulated procset for EPS and overlay output.
    SendPSResource(pdev, PSRES_PROCSET);
    if (withErrorHandler && GetSetting(s, setting::fErrHandler) != 0) SendPSResource(pdev, kErrorHandlerResource);
    WriteString(out, "end\n", kModePostScript);
    WriteString(out, "%%EndResource\n", kModePostScript);
  }
  WritePrintf(out, IsEncapsulatedOutput(pdev) ? "QVZ_EPS_97 begin %d select_cspace end \n"
                                               : "QVZ_PS_97 begin %d select_cspace end \n",
              GetSetting(s, setting::iColourModel));
}

}  // namespace velq::pscore
