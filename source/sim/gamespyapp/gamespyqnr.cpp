#include "source/sim/gamespyapp/gamespyqnr.h"

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"

namespace GameSpyQNR {
namespace {
bool m_reporting = false;
}  // namespace

void Init() {
    DEBUGPRINTF("GameSpyQNR::Init\n");
    m_reporting = true;
}

void Close() {
    DEBUGPRINTF("GameSpyQNR::Close\n");
    m_reporting = false;
}

void Think() { CallTrace_Note("GameSpyQNR::Think"); }

bool IsReporting() { return m_reporting; }

}  // namespace GameSpyQNR
