/*
 * Creates and owns the server list, registers the screen as the single instance, and passes its
 * game kind on to the server browser.
 */
#include "source/game_objects/fe/multiplayerscreen.h"

#include "source/game_objects/fe/browserview.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/utilities/debug/ssassert.h"

MultiplayerScreen* MultiplayerScreen::m_theInstance = nullptr;

MultiplayerScreen::MultiplayerScreen() : m_view(new BrowserView) {
    SSASSERT_EXPR(m_theInstance == nullptr, "m_theInstance == NULL", "multiplayerscreen");
    m_theInstance = this;
}

MultiplayerScreen::~MultiplayerScreen() {
    SSASSERT_EXPR(m_theInstance != nullptr, "m_theInstance != NULL", "multiplayerscreen");
    // Only the registered screen clears the pointer, so destroying another one leaves the
    // registration alone.
    if (m_theInstance == this) m_theInstance = nullptr;
    delete m_view;
}

void MultiplayerScreen::SetGameKind(int kind) {
    m_gameKind = kind;
    GameSpyBrowser::SetGameKind(kind);
}
