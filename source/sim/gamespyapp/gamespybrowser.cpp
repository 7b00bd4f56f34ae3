#include "source/sim/gamespyapp/gamespybrowser.h"

#include "source/utilities/debug/ssassert.h"

namespace GameSpyBrowser {
namespace {

int m_gameKind = kGameKindLan;
bool m_discardServers = true;
int32_t m_maxConcUpdates = 10;

}  // namespace

int GetGameKind() { return m_gameKind; }

void SetGameKindDirect(int kind) { m_gameKind = kind; }

bool IsLanGame() { return m_gameKind == kGameKindLan; }
bool IsInternetGame() { return m_gameKind == kGameKindInternet; }
bool IsPrivateGame() { return m_gameKind == kGameKindPrivate; }

void SetDiscardServers(bool on) { m_discardServers = on; }
bool GetDiscardServers() { return m_discardServers; }

void SetMaxConcUpdates(int32_t count) {
    SSASSERT_EXPR(count >= 1 && count <= 100, "count >= 1 && count <= 100", "gamespybrowser");
    m_maxConcUpdates = count < 1 ? 1 : count > 100 ? 100 : count;
}
int32_t GetMaxConcUpdates() { return m_maxConcUpdates; }

void ResetForTest() {
    m_gameKind = kGameKindLan;
    m_discardServers = true;
    m_maxConcUpdates = 10;
}

}  // namespace GameSpyBrowser
