/*
 * Plays several animations side by side on the simulation clock. Update measures the ticks since
 * the last advance and moves each channel that has an animation; the Evaluate calls then hand a
 * channel's previous and current time to its animation, so they belong after Update. A new
 * controller has no channels and is paused: AllocateChannels, SetChannel and Resume have to come
 * before anything moves. Calls that take a channel number go through GetChannel, so a bad number
 * changes nothing and reads as zero or null.
 */
#include "source/game_objects/actors/ssanimationcontroller.h"

#include "cmn/vexl/anim/fnanim.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"

namespace {

// About one frame every three ticks: 30 ticks move a channel by just under 10 frames.
const float kDefaultRate = 0.33333f;

uint32_t Now() { return uint32_t(SimClock::Get().GetTicks()); }

// Zero stands for both a missing animation and one that cannot tell its length.
float LengthOf(VexlAnim::FnAnim* anim) {
    float length = 0.0f;
    if (!anim || !anim->GetLength(&length)) return 0.0f;
    return length;
}

}  // namespace

SSAnimationController::SSAnimationController()
    : m_lastTick(Now()),
      m_deltaTicks(0),
      m_paused(true),
      m_looping(true),
      m_wrapped(false),
      m_animChannelArray(nullptr),
      m_numChannels(0) {}

SSAnimationController::~SSAnimationController() { FreeChannels(); }

bool SSAnimationController::AllocateChannels(const char* comment, int count, int memClass) {
    SSASSERT(comment, "Must have a comment!");
    SSASSERT(!m_animChannelArray, "animation channel array already allocated");
    if (m_animChannelArray || count <= 0) return false;
    // The count, then the records.
    const int words = 1 + count * int(sizeof(SSAnimChannel) / 4);
    uint32_t* block = new (comment ? comment : "SSAnimationController", memClass) uint32_t[words];
    if (!block) return false;
    block[0] = uint32_t(count);
    // The array starts one word into the block, so this pointer is not the one to delete.
    m_animChannelArray = reinterpret_cast<SSAnimChannel*>(block + 1);
    m_numChannels = count;
    for (int i = 0; i < count; ++i) m_animChannelArray[i] = SSAnimChannel{kDefaultRate, 0.0f, 0.0f, 0.0f, nullptr};
    return true;
}

void SSAnimationController::FreeChannels() {
    // Steps back over the count word to the address that new returned.
    if (m_animChannelArray) delete[] (reinterpret_cast<uint32_t*>(m_animChannelArray) - 1);
    m_animChannelArray = nullptr;
    m_numChannels = 0;
}

SSAnimChannel* SSAnimationController::GetChannel(int channel) const {
    return m_animChannelArray && channel >= 0 && channel < m_numChannels ? &m_animChannelArray[channel] : nullptr;
}

void SSAnimationController::SetChannel(int channel, VexlAnim::FnAnim* anim, float rate, float startTime) {
    SetChannelWithLength(channel, anim, anim, rate, startTime);
}

void SSAnimationController::SetChannelWithLength(int channel, VexlAnim::FnAnim* anim, VexlAnim::FnAnim* lengthFrom,
                                                 float rate, float startTime) {
    SSAnimChannel* c = GetChannel(channel);
    SSASSERT(c, "animation channel %d out of range", channel);
    if (!c) return;
    // Clearing a channel that is already empty passes quietly; the assert is for a null that
    // replaces a set animation.
    SSASSERT(anim || !c->anim, "anim pointer is NULL");
    c->anim = anim;
    c->rate = rate;
    // Equal times make the next evaluation cover no span, so the jump to startTime is not played
    // as if it were elapsed time.
    c->time = c->previous = startTime;
    c->length = anim ? LengthOf(lengthFrom) : 0.0f;
}

void SSAnimationController::SetChannelRate(int channel, float rate) {
    if (SSAnimChannel* c = GetChannel(channel)) c->rate = rate;
}

void SSAnimationController::SetChannelTime(int channel, float time) {
    if (SSAnimChannel* c = GetChannel(channel)) c->time = c->previous = time;
}

float SSAnimationController::GetChannelLength(int channel) const {
    const SSAnimChannel* c = GetChannel(channel);
    return c ? c->length : 0.0f;
}

VexlAnim::FnAnim* SSAnimationController::GetChannelAnim(int channel) const {
    const SSAnimChannel* c = GetChannel(channel);
    return c ? c->anim : nullptr;
}

float SSAnimationController::GetChannelRate(int channel) const {
    const SSAnimChannel* c = GetChannel(channel);
    return c ? c->rate : 0.0f;
}

float SSAnimationController::GetChannelTime(int channel) const {
    const SSAnimChannel* c = GetChannel(channel);
    return c ? c->time : 0.0f;
}

float SSAnimationController::GetChannelPrevious(int channel) const {
    const SSAnimChannel* c = GetChannel(channel);
    return c ? c->previous : 0.0f;
}

void SSAnimationController::EvaluateChannel(int channel, void* out) {
    const SSAnimChannel* c = GetChannel(channel);
    if (c && c->anim) c->anim->Eval(c->previous, c->time, out);
}

void SSAnimationController::EvaluateChannelPrevious(int channel, void* out) {
    const SSAnimChannel* c = GetChannel(channel);
    if (c && c->anim) c->anim->Eval(c->previous, c->previous, out);
}

void SSAnimationController::EvaluateAll(void* out) {
    for (int i = 0; i < m_numChannels; ++i) EvaluateChannel(i, out);
}

void SSAnimationController::EvaluateAllPrevious(void* out) {
    for (int i = 0; i < m_numChannels; ++i) EvaluateChannelPrevious(i, out);
}

// Uses the given time for both ends and leaves the record's own times alone, so a pose can be
// sampled without disturbing playback.
void SSAnimationController::EvaluateChannelAt(const SSAnimChannel* record, void* out, float time) {
    if (record && record->anim) record->anim->Eval(time, time, out);
}

bool SSAnimationController::Advance(SSAnimChannel* c, int32_t ticks) {
    if (ticks == 0 || !c->anim) return false;
    c->previous = c->time;
    c->time = c->time + float(ticks) * c->rate;
    // With length 10, time 9.5 and rate 0.5, two ticks reach 10.5, so time becomes 0 while
    // previous stays 9.5. After a wrap, previous is thus above time. Reaching exactly 10 does not
    // wrap.
    if (c->time > c->length) {
        // What ran past the end is dropped.
        c->time = 0.0f;
        return true;
    }
    return false;
}

bool SSAnimationController::Update() {
    if (m_paused) {
        m_deltaTicks = 0;
        return false;
    }
    const uint32_t now = Now();
    // Unsigned subtraction stays right when the 32-bit tick count rolls over: from 0xFFFFFFFE to 3
    // is 5 ticks.
    m_deltaTicks = int32_t(now - m_lastTick);
    // A second call within the same tick returns false but leaves m_wrapped from the last advance,
    // so HasWrapped can still be true.
    if (m_deltaTicks == 0) return false;
    m_lastTick = now;
    bool wrapped = false;
    // Advance stands left of the || so that it runs for every channel; the other way round, the
    // first wrap would stop the rest from moving.
    for (int i = 0; i < m_numChannels; ++i) wrapped = Advance(&m_animChannelArray[i], m_deltaTicks) || wrapped;
    m_wrapped = wrapped;
    return m_wrapped;
}

void SSAnimationController::Resume() {
    m_paused = false;
    // Update does not touch m_lastTick while paused, so without this the whole pause would count
    // as elapsed ticks.
    m_lastTick = Now();
}

void SSAnimationController::PauseAtStart() {
    m_paused = true;
    for (int i = 0; i < m_numChannels; ++i) m_animChannelArray[i].time = m_animChannelArray[i].previous = 0.0f;
}
