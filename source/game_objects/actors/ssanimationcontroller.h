// The animation controller: a few channels, each playing one animation at its own rate, advanced
// together by the simulation's ticks. A channel that runs past its animation's end wraps to 0.
// Character actors carry one with three channels; vehicles play their damage on one.
#pragma once

#include <cstdint>

namespace VexlAnim {
class FnAnim;
}

struct SSAnimChannel {
    float rate;      // frames per simulation tick
    float time;      // frames
    float previous;  // the time before the last advance
    float length;    // frames; 0 without an anim
    VexlAnim::FnAnim* anim;
};
static_assert(sizeof(SSAnimChannel) == 20);

class SSAnimationController {
public:
    SSAnimationController();
    virtual ~SSAnimationController();
    SSAnimationController(const SSAnimationController&) = delete;
    SSAnimationController& operator=(const SSAnimationController&) = delete;

    // Once: a second allocation is refused. Each channel starts at 20 frames a second.
    bool AllocateChannels(const char* comment, int count, int memClass);
    // The channels go; the destructor does this.
    void FreeChannels();

    void SetChannel(int channel, VexlAnim::FnAnim* anim, float rate, float startTime);
    // The length comes from a second anim (an event channel as long as the pose channel).
    void SetChannelWithLength(int channel, VexlAnim::FnAnim* anim, VexlAnim::FnAnim* lengthFrom, float rate,
                              float startTime);
    void SetChannelRate(int channel, float rate);
    // Time and previous both.
    void SetChannelTime(int channel, float time);
    float GetChannelLength(int channel) const;

    void EvaluateChannel(int channel, void* out);
    void EvaluateChannelPrevious(int channel, void* out);
    void EvaluateAll(void* out);
    void EvaluateAllPrevious(void* out);
    static void EvaluateChannelAt(const SSAnimChannel* record, void* out, float time);

    // Advances every channel by the ticks since the last advance; true when one wrapped.
    bool Update();
    // Playback goes on from where it paused, without a jump over the paused time.
    void Resume();
    void PauseAtStart();
    void SetLooping(bool looping) { m_looping = looping; }

    bool IsPaused() const { return m_paused; }
    bool IsLooping() const { return m_looping; }
    bool HasWrapped() const { return m_wrapped; }
    int32_t GetDeltaTicks() const { return m_deltaTicks; }
    int32_t GetNumChannels() const { return m_numChannels; }
    // Null outside the channels.
    SSAnimChannel* GetChannel(int channel) const;
    VexlAnim::FnAnim* GetChannelAnim(int channel) const;
    float GetChannelRate(int channel) const;
    float GetChannelTime(int channel) const;
    float GetChannelPrevious(int channel) const;

protected:
    // True when the channel wrapped.
    static bool Advance(SSAnimChannel* channel, int32_t ticks);

    uint32_t m_lastTick;
    int32_t m_deltaTicks;
    bool m_paused;
    bool m_looping;
    bool m_wrapped;
    SSAnimChannel* m_animChannelArray;
    int32_t m_numChannels;
};
