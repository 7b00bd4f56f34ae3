/*
 * Sends one usage report and then drives the GameSpyCommon work for a limited time, with a pending
 * flag and a send time as its shared state.
 */
#include "source/sim/gamespyapp/gamespyusage.h"

#include "port/online/online.h"
#include "port/win/win.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"

namespace GameSpyUsage {
namespace {
bool m_reportPending = true;
uint32_t m_sentAt = 0;
}  // namespace

void Init() {
    DEBUGPRINTF("GameSpyUsage::Init\n");
    SSASSERT_EXPR(GameSpyBrowser::IsInternetGame(), "GameSpyBrowser::IsInternetGame()", "gamespyusage");
    const int result = Online::Http_ReportUsage(0, GameSpyCommon::GetVersionString());
    m_sentAt = GetTickCount();
    if (result == 0) DEBUGPRINTF("  Failed with error %d\n", result);
    // Cleared whatever the result was, so a failed report is not left pending.
    m_reportPending = false;
}

bool IsReportPending() { return m_reportPending; }

void Think() {
    CallTrace_Note("GameSpyUsage::Think");
    // The unsigned difference survives a wrap of the tick counter: sent at 0xFFFFFF00 and read at
    // 0x100, it gives 512 ms.
    if (!m_reportPending && GetTickCount() - m_sentAt < kThinkForMs) GameSpyCommon::Think();
}

void ResetForTest() {
    m_reportPending = true;
    m_sentAt = 0;
}

}  // namespace GameSpyUsage
