// The animation controller: channels that each play an animation (or a blend of two) at a time
// set by the owner, evaluated into a pose. The base of the objects that animate.
#pragma once

namespace VexlAnim {
class FnAnim;
}

class SSAnimationController {
public:
    SSAnimationController() = default;
    virtual ~SSAnimationController();
    SSAnimationController(const SSAnimationController&) = delete;
    SSAnimationController& operator=(const SSAnimationController&) = delete;

    // The number of channels the owner will allocate.
    void Init(int channelCount, const char* comment, int memClass);
    // False when already allocated or out of memory.
    bool AllocateChannels(const char* tag, int count, int memClass);
    void FreeChannels();
    int GetChannelCount() const { return m_channels ? m_allocated : 0; }

    // The controller does not own the animations it plays.
    void SetChannelAnim(int channel, VexlAnim::FnAnim* anim, float rate);
    void SetChannelBlend(int channel, VexlAnim::FnAnim* anim, VexlAnim::FnAnim* blend, float rate);
    void SetChannelTime(int channel, float time);
    float GetChannelTime(int channel) const;
    // Into the pose; nothing without an animation or a pose.
    void EvaluateChannel(int channel, void* pose);
    // The length of the channel's animation; 0 without one.
    float GetChannelLength(int channel) const;

protected:
    struct Channel {
        VexlAnim::FnAnim* anim = nullptr;
        VexlAnim::FnAnim* blend = nullptr;
        float rate = 1.0f;
        float time = 0.0f;
    };
    Channel* GetChannel(int channel) const;

    Channel* m_channels = nullptr;
    int m_allocated = 0;
    int m_channelCount = 0;
    const char* m_comment = "";
    int m_memClass = -1;
};
