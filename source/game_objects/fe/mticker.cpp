/*
 * Scrolls messages from right to left across a widget and copies their text to an LED sign.
 * AddMessage puts a message in the pending queue; on idle, StartNext moves it to the active queue
 * once there is room behind the last one, and RetireHead later deletes it or sends it back to
 * pending for another round. Movement is paid for by a time budget that the timer fills and OnIdle
 * spends. The queues own the messages, while a process-wide list finds them by id. The sign's
 * slots are shared by all tickers.
 */
#include "source/game_objects/fe/mticker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "pc/tarn/timer.h"
#include "source/utilities/led/ledsign.h"
#include "source/utilities/system_init/argmanager.h"

namespace {

// The sign's text files for the ticker's ten slots, in slot order; also its run sequence.
const char kSlotFiles[] = "BCDEFGHIJK";
// Must equal the number of letters in kSlotFiles, since a slot number indexes both that string and
// gSlotUsed.
constexpr int kSlotCount = 10;
constexpr int kSignTextLength = 26;
// Red, rolling: how the sign shows a ticker message.
constexpr int kSignCharSet = 0, kSignColour = 49, kSignExtra = -1, kSignMode = 97;

// Every ticker shares the sign, so the slots are process-wide.
bool gSlotUsed[kSlotCount];

// Every message of every ticker, for look-up by id; the queues own them.
std::vector<MTickerMessage*> gMessages;
// Incremented before use, so the first id is 1 and 0 stays free for AddMessage to report failure.
uint32_t gLastId = 0;

constexpr float kTimerPeriod = 1.0f / 30.0f;
constexpr float kStallSeconds = 5.0f;

void BlankSlots() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        gLEDSign.WriteText(kSlotFiles[slot], "");
        gSlotUsed[slot] = false;
    }
}

// Takes the first free slot. With all ten in use the text is left off the sign, until BlankSlots
// frees them.
void WriteToSign(const GUIStr& text) {
    int slot = 0;
    while (slot < kSlotCount && gSlotUsed[slot]) ++slot;
    if (slot == kSlotCount) return;
    gSlotUsed[slot] = true;
    char display[kSignTextLength + 1];
    // Longer texts are cut to 26 characters; the buffer has one more place for the terminator.
    const int length = std::min(text.GetLength(), kSignTextLength);
    for (int i = 0; i < length; ++i) display[i] = char(text.GetAt(i));
    display[length] = 0;
    gLEDSign.WriteTextWithMode(kSlotFiles[slot], display, kSignCharSet, kSignColour, kSignExtra, kSignMode);
}

// The queues hold untyped pointers, so the cast is needed for the destructor to run and take the
// message out of gMessages.
void ReleaseMessage(void* message) { delete static_cast<MTickerMessage*>(message); }

int32_t StallTicks() { return GUI_SecondsToTicks(kStallSeconds); }

// Alpha sits in the top byte and must be within 0 to 255: 0xFF3F7FFF with alpha 1 becomes
// 0x013F7FFF.
GColor WithAlpha(GColor colour, int alpha) {
    return GColor((colour.mValue & 0x00FFFFFFu) | uint32_t(alpha) << 24);
}

struct Sample {
    const char* text;
    uint32_t style;
    uint32_t colour;
    float seconds;
    bool priority;
};

// One message per effect, for the layout editor.
const Sample kSamples[] = {
    {"(Color cycle text)", MTS_LOOP | MTS_CYCLE, 0xFF00FF7F, 500.0f, false},
    {"(Normal Text)", MTS_LOOP, 0xFF7F7F7F, 500.0f, false},
    {"(Fade out text)", MTS_LOOP | MTS_STALL | MTS_FADEOUT, 0xFF3F7FFF, 500.0f, false},
    {"(Stalling text)", MTS_LOOP | MTS_STALL, 0xFFFFFF00, 500.0f, false},
    {"(Drop out text)", MTS_LOOP | MTS_STALL | MTS_DROPOUT, 0xFFFFFF00, 500.0f, false},
    {"(Flashing text)", MTS_LOOP | MTS_FLASH, 0xFFFF0000, 500.0f, false},
    {"(Drop in text)", MTS_LOOP | MTS_STALL | MTS_DROPOUT | MTS_DROPIN, 0xFFFFFF00, 500.0f, false},
    {"(Fade in text)", MTS_LOOP | MTS_STALL | MTS_FADEIN, 0xFFFFFF00, 500.0f, false},
    {"TIMED PRIORITY MESSAGE", 0, 0xFFFF0000, 30.0f, true},
};

}  // namespace

// ---- a message -----------------------------------------------------------------------------

MTickerMessage::MTickerMessage(const GUIStr& text, uint32_t style, GColor colour, uint32_t spare, int32_t duration)
    : mDuration(duration), mText(text), mStyle(style), mSpare(spare), mBaseColor(colour), mColor(colour),
      mId(++gLastId) {
    gMessages.push_back(this);
}

// Removing itself here keeps Find from returning a deleted message, whichever path deleted it.
MTickerMessage::~MTickerMessage() { gMessages.erase(std::remove(gMessages.begin(), gMessages.end(), this), gMessages.end()); }

// Gives null for an id whose message has been deleted, so a caller may keep an id longer than the
// message lives.
MTickerMessage* MTickerMessage::Find(uint32_t id) {
    for (MTickerMessage* message : gMessages)
        if (message->mId == id) return message;
    return nullptr;
}

// mPosition.x is the distance from the widget's right edge to the text's left end, so it grows as
// the text moves left. In a widget 200 wide, a text 50 wide has left at x = 250.
bool MTickerMessage::IsOffScreen(int32_t width, int32_t height) const {
    if (Has(MTS_STALL | MTS_FADEOUT) && mColor.GetAlpha() == 0) return true;
    if (Has(MTS_STALL | MTS_DROPOUT) && mPosition.y >= height) return true;
    return mPosition.x - mExtent.width >= width;
}

bool MTickerMessage::CanFollow(const MTickerMessage* last, int32_t spacing) const {
    if (!last) return true;
    // Messages that drop or fade in appear in the middle, so they wait until nothing else is
    // active.
    if (Has(MTS_STALL | MTS_DROPIN) || Has(MTS_STALL | MTS_FADEIN)) return false;
    if (last->Has(MTS_STALL)) {
        if (last->mStall < StallTicks()) return false;
        if (last->Has(MTS_STALL | MTS_DROPOUT) || last->Has(MTS_STALL | MTS_FADEOUT)) return false;
    }
    // The last text must be fully in view with the spacing behind it: with spacing 20 and a width
    // of 50, the next may start once x reaches 70.
    return last->mPosition.x >= spacing + last->mExtent.width;
}

// Runs again for each round of a returning message, so position, stall time and colour start
// afresh. mElapsed is left alone, so the duration counts across rounds. The caller selects the
// font first, as the extent depends on it.
void MTickerMessage::Start(GDC* dc, const GRect& client) {
    mPosition.x = 0;
    mExtent = GRect();
    dc->GetTextExtent(mText, mExtent);
    mPosition.y = (client.height - dc->GetFontHeight()) / 2;
    mStall = 0;
    mColor = mBaseColor;
    if (Has(MTS_STALL | MTS_DROPIN)) {
        // Centres the text: with a client width of 200 and a text width of 50, x is 125, so the
        // text spans 75 to 125 from the left.
        mPosition.x = client.width / 2 + mExtent.width / 2;
        mPosition.y = -mExtent.height;
    }
    if (Has(MTS_STALL | MTS_FADEIN)) {
        // Starts at 1 because IsOffScreen takes alpha 0 as the end of a message that fades out.
        mColor = WithAlpha(mColor, 1);
        mPosition.x = client.width / 2 + mExtent.width / 2;
    }
}

void MTickerMessage::Update(int32_t step, int32_t width, int32_t height) {
    mElapsed += step;
    if (Has(MTS_CYCLE)) mColor.SetHue((mColor.GetHue() + step / 2) % 256);
    if (Has(MTS_STALL | MTS_DROPIN) && mPosition.y < height / 2 - mExtent.height / 2) ++mPosition.y;
    if (Has(MTS_STALL | MTS_FADEIN)) {
        const int alpha = mColor.GetAlpha();
        // The last stretch is set to 255 outright, so adding the step can't carry alpha past one
        // byte. Until then the return holds the message in place and keeps its stall time from
        // running.
        if (alpha < 255 - step) {
            mColor = WithAlpha(mColor, alpha + step);
            return;
        }
        mColor = WithAlpha(mColor, 255);
    }
    // Stays true after the middle, since x doesn't shrink during a round. mStall therefore keeps
    // growing past its limit and the message stops just once.
    const bool centred = mPosition.x - mExtent.width / 2 >= width / 2;
    if (Has(MTS_STALL) && centred) {
        mStall += step;
        if (mStall < StallTicks()) return;
    }
    if (Has(MTS_STALL | MTS_DROPOUT) && centred) {
        // Falls one unit per update with x held, until IsOffScreen sees y reach the widget's
        // height.
        ++mPosition.y;
        return;
    }
    if (Has(MTS_STALL | MTS_FADEOUT) && centred) {
        const int alpha = mColor.GetAlpha();
        // Stops at exactly 0, the value IsOffScreen waits for; a plain subtraction could go below
        // it.
        mColor = WithAlpha(mColor, alpha <= step ? 0 : alpha - step);
        return;
    }
    mPosition.x += step;
}

// ---- the ticker ----------------------------------------------------------------------------

MTicker::MTicker(GUI* parent) : GWidget(parent) { mTimer = GUI_SetTimer(GetHandle(), kTimerPeriod); }

MTicker::~MTicker() {
    if (mTimer) GUI_KillTimer(mTimer);
    if (ArgManager::IsSet(ARG_USELED)) BlankSlots();
    gLEDSign.WriteText('0', "");
}

// Does nothing unless the option is set and the port opens. The slots are blanked before the run
// sequence is set, so the sign starts with empty texts.
void MTicker::InitLEDSign() {
    if (!ArgManager::IsSet(ARG_USELED)) return;
    if (!gLEDSign.Open("com1")) return;
    gLEDSign.Init();
    BlankSlots();
    gLEDSign.WriteText('0', "");
    gLEDSign.SetRunSequence(kSlotFiles);
}

// Counts waiting and moving messages together but leaves out looping ones. With mMaxMessages 0,
// which LoadMembers sets when the key is absent, this is true even when empty, and just priority
// messages get in.
bool MTicker::IsFull() const {
    int32_t timed = 0;
    for (const GQueue* queue : {&mPending, &mActive})
        for (uint32_t i = 0; i < queue->GetCount(); ++i)
            if (!static_cast<MTickerMessage*>(queue->GetAt(i))->Has(MTS_LOOP)) ++timed;
    return timed >= mMaxMessages;
}

uint32_t MTicker::AddMessage(const GUIStr& text, uint32_t style, GColor colour, uint32_t spare, float seconds,
                             bool priority) {
    if (IsFull() && !priority) return 0;
    auto* message = new ("MTickerMessage") MTickerMessage(text, style, colour, spare, GUI_SecondsToTicks(seconds));
    if (!message) return 0;
    WriteToSign(text);
    // A priority message goes to the very front, so the latest one added runs before earlier ones.
    // Once queued, the message belongs to the queue; after a failed push it must be deleted here.
    const int queued = priority ? mPending.PushFront(message, ReleaseMessage) : mPending.Push(message, ReleaseMessage);
    if (queued != GUI_OK) {
        delete message;
        return 0;
    }
    return message->mId;
}

void MTicker::Clear() {
    mPending.Clear();
    mActive.Clear();
}

void MTicker::RepeatText(int times) {
    Clear();
    const GUIStr text = GetText();
    for (int i = 0; i < times; ++i) AddMessage(text, 1, GetColor(), 0, 100.0f, false);
}

// Doesn't delete the message, which may be in either queue; it just marks its time as used up, and
// RetireHead removes it when it heads the active queue. Without the loop bit it also counts as a
// timed message in IsFull and StartNext.
void MTicker::EndMessage(uint32_t id) {
    MTickerMessage* message = MTickerMessage::Find(id);
    if (!message) return;
    message->mStyle &= ~uint32_t(MTS_LOOP);
    message->mElapsed = message->mDuration;
}

// A layout without a key gets 0, not the constructor's value.
int MTicker::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "MTicker.mMaxMessages", mMaxMessages, 0);
    GUI_ReadInt(file, "MTicker.mSpacing", mSpacing, 0);
    GUI_ReadFloat(file, "MTicker.mSpeed", mSpeed, 0.0f);
    return GWidget::LoadMembers(file);
}

// The defaults passed here match those in LoadMembers; change them together.
int MTicker::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "MTicker.mMaxMessages", mMaxMessages, 0);
    GUI_WriteInt(file, "MTicker.mSpacing", mSpacing, 0);
    GUI_WriteFloat(file, "MTicker.mSpeed", mSpeed, 2, 0.0f);
    return GWidget::SaveMembers(file);
}

void MTicker::AddSamples() {
    for (const Sample& s : kSamples) AddMessage(GUIStr(s.text), s.style, GColor(s.colour), 0, s.seconds, s.priority);
}

void MTicker::OnBegin() {
    if (IsDesignMode()) AddSamples();
    GWidget::OnBegin();
}

void MTicker::OnTimer(uint32_t id) {
    // Each timer tick earns a thirtieth of a second of movement, which OnIdle then spends.
    if (id == mTimer) mTimeBudget += kTimerPeriod;
    GWidget::OnTimer(id);
}

// The step is at least 1 whenever scrolling time is owed; the upper limit is kept at 1 or more
// too, or a slow frame (3 ticks or more at speed 1.0) would stop the ticker altogether.
int32_t MTicker::StepFor(float seconds) const {
    // The speed is the step per timer period. At speed 4.0 a thirtieth of a second gives q = 4,
    // but the limit is half the speed, so the step is 2.
    const float q = seconds * mSpeed / kTimerPeriod;
    const int32_t step = int32_t(std::nearbyint(q));
    const int32_t most = std::max(int32_t(std::nearbyint(mSpeed * 0.5f)), int32_t(1));
    return std::clamp(step, int32_t(1), most);
}

// The budget may go below zero after a long frame; movement then pauses until timer ticks have
// made up the debt. Starting and retiring go on regardless, after the move, so they see the new
// positions.
void MTicker::OnIdle(uint32_t elapsed) {
    if (mTimeBudget > 0.0f) {
        const float dt = float(GUI_TicksToSeconds(int32_t(elapsed)));
        mTimeBudget -= dt;
        const int32_t step = StepFor(dt);
        const GRect client = GetClientRect();
        for (uint32_t i = 0; i < mActive.GetCount(); ++i) GetActive(i)->Update(step, client.width, client.height);
    }
    StartNext();
    RetireHead();
    GWidget::OnIdle(elapsed);
}

void MTicker::StartNext() {
    const auto* last = static_cast<const MTickerMessage*>(mActive.PeekBack());
    auto* next = static_cast<MTickerMessage*>(mPending.Pop());
    if (!next) return;
    // Timed messages go before looping ones.
    if (next->Has(MTS_LOOP))
        for (uint32_t i = 0; i < mPending.GetCount(); ++i) {
            MTickerMessage* timed = GetPending(i);
            if (timed->Has(MTS_LOOP)) continue;
            // The first timed message takes the looping one's place, which returns to the front:
            // from L1, L2, T the choice is T, leaving L1, L2.
            mPending.Remove(timed);
            mPending.PushFront(next, ReleaseMessage);
            next = timed;
            break;
        }
    if (!next->CanFollow(last, mSpacing)) {
        // Put back at the front, so the same message is tried again on the next idle call.
        mPending.PushFront(next, ReleaseMessage);
        return;
    }
    mActive.Push(next, ReleaseMessage);
    if (GDC* dc = GUI_GetDC()) {
        dc->SelectFont(GetFont());
        next->Start(dc, GetClientRect());
    }
}

// Looks at the head alone and retires at most one message per call, so a later message that is
// finished waits for those ahead of it.
void MTicker::RetireHead() {
    auto* head = static_cast<MTickerMessage*>(mActive.PeekFront());
    if (!head) return;
    const GRect client = GetClientRect();
    const bool expired = head->IsExpired();
    if (!expired && !head->IsOffScreen(client.width, client.height)) return;
    // Taken out of the queue before the delete, so the queue isn't left with a dead pointer. A
    // message that survives joins the back of the pending queue and is reset by Start when its
    // turn comes.
    mActive.Remove(head);
    if (expired || head->Has(MTS_ONCE))
        delete head;
    else
        mPending.Push(head, ReleaseMessage);
}

void MTicker::BeginDraw(GDC* dc) {
    GWidget::BeginDraw(dc);
    // Texts enter and leave across the widget's edges, so drawing is limited to its view. The clip
    // pushed here is popped in EndDraw, and the two calls must stay paired.
    GRect clip = dc->GetClipRect();
    clip.Intersect(dc->GetViewRect());
    dc->PushClip(clip);
}

void MTicker::EndDraw(GDC* dc) {
    dc->PopClip();
    GWidget::EndDraw(dc);
}

void MTicker::OnDraw(GDC* dc) {
    dc->SelectFont(GetFont());
    const GRect view = dc->GetViewRect();
    // Flashing texts are hidden in the first half of each second: at 1000 ticks a second, tick
    // 2300 hides them and 2700 shows them. The test for a positive rate comes first to avoid a
    // modulo by zero.
    const bool flashHidden = TIMERhz > 0 && TIMER_ticks() % TIMERhz < TIMERhz / 2;
    for (uint32_t i = 0; i < mActive.GetCount(); ++i) {
        const MTickerMessage* message = GetActive(i);
        if (message->Has(MTS_FLASH) && flashHidden) continue;
        // The position is subtracted from the right edge, so at x = 0 the text begins just outside
        // the view and moves left as x grows.
        dc->DrawText(message->mText, view.x + view.width - message->mPosition.x, view.y + message->mPosition.y,
                     message->mColor, 0);
    }
    GWidget::OnDraw(dc);
}
