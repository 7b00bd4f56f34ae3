#include "source/sim/gamespyapp/gamespyusage.h"

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"

namespace GameSpyUsage {
namespace {
bool m_reportPending = true;
}  // namespace

void Init() {
    DEBUGPRINTF("GameSpyUsage::Init\n");
    m_reportPending = false;
}

bool IsReportPending() { return m_reportPending; }

void Think() { CallTrace_Note("GameSpyUsage::Think"); }

void ResetForTest() { m_reportPending = true; }

}  // namespace GameSpyUsage
