#include "source/game_objects/fe/mticker.h"

#include "source/utilities/system_init/argmanager.h"

namespace {
// The sign's message files, one per ticker slot, shown in this order.
const char kSlotFiles[] = "BCDEFGHIJK";

void BlankSlots(LEDSign& sign) {
    for (const char* file = kSlotFiles; *file; ++file) sign.WriteText(*file, "");
}
}  // namespace

MTicker::~MTicker() {
    if (ArgManager::IsSet(ARG_USELED)) BlankSlots(mSign);
    mSign.WriteText('0', "");
}

void MTicker::InitLEDSign() {
    if (!ArgManager::IsSet(ARG_USELED)) return;
    if (!mSign.IsOpen() && !mSign.Open("com1")) return;
    mSign.Init();
    BlankSlots(mSign);
    mSign.WriteText('0', "");
    mSign.SetRunSequence(kSlotFiles);
}

uint32_t MTicker::AddMessage(const GUIStr& text, uint32_t style, GColor colour, uint32_t, float seconds,
                             bool priority) {
    const Message message{mNextId++, text, style, colour, seconds};
    if (priority)
        mMessages.insert(mMessages.begin(), message);
    else
        mMessages.push_back(message);
    return message.id;
}
