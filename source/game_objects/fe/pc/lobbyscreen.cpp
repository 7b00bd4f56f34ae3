/*
 * Finds the lobby's tagged widgets when the screen begins, and turns a finished, non-empty edit of
 * the chat entry into a new top row of the history before passing the event to the base class.
 */
#include "source/game_objects/fe/pc/lobbyscreen.h"

#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"

#include <string>

void LobbyScreen::OnBegin() {
    GInterface::OnBegin();
    m_playerList = static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, FindChild("<PLAYER_LIST>")));
    m_chatList = static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, FindChild("<CHAT_LIST>")));
    m_chat = static_cast<GEditText*>(GUI_DynamicCast(&GEditText::ClassName, FindChild("<CHAT>")));
    if (m_chat) {
        m_chat->SetText(GUIStr(""));
        m_chat->SetFocus();
    }
}

void LobbyScreen::OnNotify(GUI* source, int id, int p1, int p2) {
    if (id == EEVENT_ENDEDIT && source && source == m_chat && m_chatList) TakeChatLine();
    GInterface::OnNotify(source, id, p1, p2);
}

// The newest line is the top row.
void LobbyScreen::TakeChatLine() {
    const GUIStr& typed = m_chat->GetText();
    if (typed.IsEmpty() || typed.GetLength() == 0) {
        m_chat->SetFocus();
        return;
    }
    GUIStr line;
    if (const char16_t* wide = typed.GetWide())
        line = (u"Me: " + std::u16string(wide)).c_str();
    else
        line = (std::string("Me: ") + typed.GetAnsi()).c_str();
    // Inserting at 0 pushes older lines down: after "hello" and then "second", row 0 reads "Me:
    // second" and row 1 "Me: hello". The entry is cleared only after the row has been filled from
    // it.
    m_chatList->InsertRow(0);
    m_chatList->SetItem(GListItem(line), 0, 0);
    m_chat->SetText(GUIStr(""));
    m_chat->SetFocus();
}
