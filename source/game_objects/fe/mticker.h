// The news ticker: messages queued with a style, a colour, a duration and a priority. It keeps
// its queue; the scrolling and the sign's copy come with the rest of the widget.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/utilities/led/ledsign.h"

class MTicker : public GWidget {
public:
    FE_DECLARE_CLASS(MTicker, GWidget)
    explicit MTicker(GUI* parent = nullptr) : GWidget(parent) {}
    ~MTicker() override;

    struct Message {
        uint32_t id;
        GUIStr text;
        uint32_t style;
        GColor colour;
        float seconds;
    };

    // The message's id; priority messages go to the head of the queue.
    uint32_t AddMessage(const GUIStr& text, uint32_t style, GColor colour, uint32_t spare, float seconds,
                        bool priority);
    void Clear() { mMessages.clear(); }
    // With the option "useled": opens the sign and blanks its message files.
    void InitLEDSign();
    const LEDSign& GetSign() const { return mSign; }
    const std::vector<Message>& GetMessages() const { return mMessages; }

private:
    std::vector<Message> mMessages;
    uint32_t mNextId = 1;
    LEDSign mSign;
};
