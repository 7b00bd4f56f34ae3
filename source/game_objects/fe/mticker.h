// The news ticker: messages enter at the right edge, scroll left one behind the other at a fixed
// spacing and leave at the left edge. A message's style adds effects (flashing, colour cycling, a
// stop at the centre followed by a drop or a fade, or a drop or fade in at the centre), it expires
// after its duration, and a looping one comes back after it leaves. Timed messages go before
// looping ones; priority messages jump the queue and are taken even when the ticker is full.
//
// With the option "useled" the first ten messages added after the LED sign was prepared are also
// written, cut to 26 characters, into the sign's text files 'B' to 'K' (slots shared by every
// ticker).
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

enum : uint32_t {
    MTS_LOOP = 0x1,      // never expires; goes back to the pending queue after leaving
    MTS_FLASH = 0x2,     // hidden in the first half of every second
    MTS_CYCLE = 0x4,     // the hue moves with the scrolling
    MTS_STALL = 0x8,     // stops at the centre for five seconds
    MTS_DROPOUT = 0x10,  // with MTS_STALL: then falls out of the ticker
    MTS_FADEOUT = 0x20,  // with MTS_STALL: then fades out
    MTS_FADEIN = 0x40,   // with MTS_STALL: starts at the centre, invisible, and fades in
    MTS_DROPIN = 0x80,   // with MTS_STALL: starts at the centre above the ticker and falls in
    MTS_ONCE = 0x100,    // deleted after leaving, expired or not
};

class MTickerMessage : public GObject {
public:
    // duration in GUI timer ticks; the id comes from a process-wide counter (first 1).
    MTickerMessage(const GUIStr& text, uint32_t style, GColor colour, uint32_t spare, int32_t duration);
    ~MTickerMessage() override;

    // The message with the id, wherever it is queued; null when none.
    static MTickerMessage* Find(uint32_t id);

    // Both bits set: the drop and fade effects count only together with MTS_STALL.
    bool Has(uint32_t bits) const { return (mStyle & bits) == bits; }
    bool IsExpired() const { return !Has(MTS_LOOP) && mElapsed >= mDuration; }
    // Gone from a ticker of the size: faded, dropped or scrolled out.
    bool IsOffScreen(int32_t width, int32_t height) const;
    // Whether this message may enter behind last (null: an empty ticker).
    bool CanFollow(const MTickerMessage* last, int32_t spacing) const;
    // Places it at the right edge (or the centre) with its text measured in the current font.
    void Start(GDC* dc, const GRect& client);
    // One scrolling step on a ticker of the size.
    void Update(int32_t step, int32_t width, int32_t height);

    GPoint mPosition;  // x: distance from the right edge; y: below the ticker's top
    int32_t mElapsed = 0;
    int32_t mDuration;
    GUIStr mText;
    uint32_t mStyle;
    uint32_t mSpare;  // the caller's word, kept
    GColor mBaseColor;
    GColor mColor;  // as drawn: alpha faded, hue cycled
    uint32_t mId;
    GRect mExtent;
    int32_t mStall = 0;
};

class MTicker : public GWidget {
public:
    FE_DECLARE_CLASS(MTicker, GWidget)
    explicit MTicker(GUI* parent = nullptr);
    ~MTicker() override;

    // The message's id, or 0 when refused (full and not priority) or not queued.
    uint32_t AddMessage(const GUIStr& text, uint32_t style, GColor colour, uint32_t spare, float seconds,
                        bool priority);
    // Deletes every message; the sign's slots stay taken.
    void Clear();
    // The screens' focus line: the queue emptied and the ticker's own text queued `times` times,
    // each for 100 seconds in the ticker's colour.
    void RepeatText(int times);
    bool HasMessage(uint32_t id) const { return MTickerMessage::Find(id) != nullptr; }
    // The message stops looping and expires: it goes when it is next the oldest on the ticker.
    void EndMessage(uint32_t id);
    // The timed messages, pending and active, number mMaxMessages or more.
    bool IsFull() const;
    // With the option "useled": opens the sign, blanks the ticker's files and frees their slots.
    void InitLEDSign();

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnTimer(uint32_t id) override;
    void OnIdle(uint32_t elapsed) override;
    void BeginDraw(GDC* dc) override;
    void OnDraw(GDC* dc) override;
    void EndDraw(GDC* dc) override;

    // The queues, oldest first.
    uint32_t GetPendingCount() const { return mPending.GetCount(); }
    uint32_t GetActiveCount() const { return mActive.GetCount(); }
    MTickerMessage* GetPending(uint32_t index) const { return static_cast<MTickerMessage*>(mPending.GetAt(index)); }
    MTickerMessage* GetActive(uint32_t index) const { return static_cast<MTickerMessage*>(mActive.GetAt(index)); }
    uint32_t GetTimer() const { return mTimer; }
    float GetTimeBudget() const { return mTimeBudget; }
    // The scrolling step for an idle pass of this many seconds.
    int32_t StepFor(float seconds) const;

    int32_t mMaxMessages = 10;
    int32_t mSpacing = 60;
    float mSpeed = 1.0f;

private:
    void StartNext();
    void RetireHead();
    void AddSamples();

    GQueue mPending;
    GQueue mActive;
    float mTimeBudget = 0.0f;
    uint32_t mTimer = 0;
};
