// The network lobby: a player list, a chat history and a one-line chat entry. It is a local chat
// pad: a typed line goes to the top of the history as "Me: " and the text; nothing is sent.
#pragma once

#include "source/game_objects/fe/feclass.h"

class GEditText;
class GListBox;

class LobbyScreen : public GInterface {
public:
    FE_DECLARE_CLASS(LobbyScreen, GInterface)
    explicit LobbyScreen(GUI* parent = nullptr) : GInterface(parent) {}

    void OnBegin() override;
    void OnNotify(GUI* source, int id, int p1, int p2) override;

private:
    void TakeChatLine();

    GListBox* m_playerList = nullptr;
    GListBox* m_chatList = nullptr;
    GEditText* m_chat = nullptr;
};
