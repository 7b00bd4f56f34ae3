#include "source/game_objects/fe/mticker.h"

uint32_t MTicker::AddMessage(const GUIStr& text, uint32_t style, GColor colour, uint32_t, float seconds,
                             bool priority) {
    const Message message{mNextId++, text, style, colour, seconds};
    if (priority)
        mMessages.insert(mMessages.begin(), message);
    else
        mMessages.push_back(message);
    return message.id;
}
