#include "snd/sndstrm.h"

#include <cstring>

namespace {

struct Place {
    int32_t count;
    int32_t flag;
    const void* data[SNDI_MAXCHANNELS];
    int32_t channels;
};
struct Feeder {
    int32_t voice = -1;
    Place ring[SNDI_FEEDERPLACES];
    int32_t write;
    int32_t read[SNDI_MAXCHANNELS];
    int32_t consumed[SNDI_MAXCHANNELS];
};

SNDI_STREAM* gStreams[SNDI_MAXSTREAMS];
Feeder gFeeders[SNDI_MAXSTREAMS];

Feeder* FeederAt(int32_t slot) { return slot >= 0 && slot < SNDI_MAXSTREAMS ? &gFeeders[slot] : nullptr; }

}  // namespace

SNDI_STREAM* SNDI_stream(int32_t slot) { return slot >= 0 && slot < SNDI_MAXSTREAMS ? gStreams[slot] : nullptr; }

void SNDI_setstream(int32_t slot, SNDI_STREAM* stream) {
    if (slot >= 0 && slot < SNDI_MAXSTREAMS) gStreams[slot] = stream;
}

void SNDI_feederbind(int32_t slot, int32_t voice) {
    if (Feeder* f = FeederAt(slot)) f->voice = voice;
}

int32_t SNDI_feedervoice(int32_t slot) {
    Feeder* f = FeederAt(slot);
    return f ? f->voice : -1;
}

int SNDI_feederput(int32_t slot, int32_t count, int32_t flag, const void* const* data, int32_t channels) {
    Feeder* f = FeederAt(slot);
    if (!f || channels < 1 || channels > SNDI_MAXCHANNELS) return -8;
    if (f->write - f->read[0] >= SNDI_FEEDERPLACES) return -13;
    Place& p = f->ring[f->write % SNDI_FEEDERPLACES];
    p.count = count;
    p.flag = flag;
    p.channels = channels;
    for (int32_t c = 0; c < channels; ++c) p.data[c] = data[c];
    f->write += 1;
    return 0;
}

const void* SNDI_feederget(int32_t slot, int32_t channel, int32_t* length, int32_t* flag) {
    Feeder* f = FeederAt(slot);
    if (!f || channel < 0 || channel >= SNDI_MAXCHANNELS || f->read[channel] >= f->write) return nullptr;
    const Place& p = f->ring[f->read[channel] % SNDI_FEEDERPLACES];
    f->read[channel] += 1;
    *length = p.count;
    if (flag) *flag = p.flag;
    return channel < p.channels ? p.data[channel] : reinterpret_cast<const void*>(intptr_t(-1));
}

void SNDI_feederconsumed(int32_t slot, int32_t channel, int32_t samples) {
    Feeder* f = FeederAt(slot);
    if (f && channel >= 0 && channel < SNDI_MAXCHANNELS) f->consumed[channel] += samples;
}

int32_t SNDI_feederqueued(int32_t slot) {
    Feeder* f = FeederAt(slot);
    if (!f) return 0;
    int32_t n = 0;
    for (int32_t i = f->read[0]; i < f->write; ++i) n += f->ring[i % SNDI_FEEDERPLACES].count;
    return n;
}

int32_t SNDI_feederconsumedtotal(int32_t slot, int32_t channel) {
    Feeder* f = FeederAt(slot);
    return f && channel >= 0 && channel < SNDI_MAXCHANNELS ? f->consumed[channel] : 0;
}

void SNDI_feederreset(int32_t slot) {
    if (Feeder* f = FeederAt(slot)) *f = Feeder{};
}

int32_t SNDI_faderphase;

void SNDI_runfaders(void) {}

void SNDI_feedernotify(void) {}
