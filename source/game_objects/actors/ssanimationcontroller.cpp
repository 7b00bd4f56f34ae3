#include "source/game_objects/actors/ssanimationcontroller.h"

#include "cmn/vexl/anim/fnanim.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"

SSAnimationController::~SSAnimationController() { FreeChannels(); }

void SSAnimationController::Init(int channelCount, const char* comment, int memClass) {
    m_channelCount = channelCount;
    m_comment = comment ? comment : "";
    m_memClass = memClass;
}

bool SSAnimationController::AllocateChannels(const char* tag, int count, int memClass) {
    SSASSERT(!m_channels, "%s: channels allocated twice", m_comment);
    if (m_channels || count <= 0) return false;
    m_channels = new (tag, memClass) Channel[count];
    m_allocated = m_channels ? count : 0;
    return m_channels != nullptr;
}

void SSAnimationController::FreeChannels() {
    delete[] m_channels;
    m_channels = nullptr;
    m_allocated = 0;
}

SSAnimationController::Channel* SSAnimationController::GetChannel(int channel) const {
    return m_channels && channel >= 0 && channel < m_allocated ? &m_channels[channel] : nullptr;
}

void SSAnimationController::SetChannelAnim(int channel, VexlAnim::FnAnim* anim, float rate) {
    SetChannelBlend(channel, anim, nullptr, rate);
}

void SSAnimationController::SetChannelBlend(int channel, VexlAnim::FnAnim* anim, VexlAnim::FnAnim* blend,
                                            float rate) {
    if (Channel* c = GetChannel(channel)) *c = Channel{anim, blend, rate, 0.0f};
}

void SSAnimationController::SetChannelTime(int channel, float time) {
    if (Channel* c = GetChannel(channel)) c->time = time;
}

float SSAnimationController::GetChannelTime(int channel) const {
    const Channel* c = GetChannel(channel);
    return c ? c->time : 0.0f;
}

void SSAnimationController::EvaluateChannel(int channel, void* pose) {
    Channel* c = GetChannel(channel);
    if (!c || !c->anim || !pose) return;
    c->anim->Eval(c->time, 1.0f, pose);
}

float SSAnimationController::GetChannelLength(int channel) const {
    const Channel* c = GetChannel(channel);
    float length = 0.0f;
    if (!c || !c->anim || !c->anim->GetLength(&length)) return 0.0f;
    return length;
}
