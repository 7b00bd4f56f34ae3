// Voice output paths. Every voice has an output record whose ten slots a start fills with the
// functions of its path; from then on the voice code calls only the slots. The software path
// plays a voice's channels on the mixer voices of its group.
#pragma once

#include <cstdint>

#include "snd/sndbank.h"
#include "snd/snddec.h"
#include "snd/sndeffect.h"
#include "snd/sndstrm.h"
#include "snd/sndunit.h"

// Every slot takes its instance and one value (ignored where the slot has none).
typedef int32_t (*SNDI_SLOT)(void* instance, int32_t value);
enum {
    SNDI_SLOTRELEASE,
    SNDI_SLOTRATE,      // pitch, 4096 = normal
    SNDI_SLOTSTRETCH,
    SNDI_SLOTSEND,
    SNDI_SLOTLOWPASS,   // Hz
    SNDI_SLOTHIGHPASS,  // Hz
    SNDI_SLOTLEAD,      // ms
    SNDI_SLOTSPACE,     // frames
    SNDI_SLOTPOSITION,
    SNDI_SLOTISDONE,
    SNDI_SLOTS
};

struct IDirectSound;
class IDirectSoundBuffer;
class IDirectSound3DBuffer;
class IKsPropertySet;

// The hardware paths' engine record: a 3-D hardware buffer, either a duplicate of an uploaded
// sample's buffer or a ring of its own that the service pass fills from the stream chain. It is
// the chain's head unit (key 0).
enum { SNDHW_RINGFRAMES = 16384 };
struct SNDHW_VOICE {
    SNDUNIT unit;      // process SNDHW_fill on the streamed path
    float ratefactor;  // sample rate / 4096
    int32_t ownring;
    int32_t looping;
    int32_t rate;        // Hz
    int32_t lead;        // ms
    int32_t leadframes;  // lead at the current rate
    int32_t writepos;    // next ring frame to fill
    int32_t framesleft;  // -1 while the source delivers, then the frames still to play out
    IDirectSoundBuffer* buffer;
    IDirectSound3DBuffer* threed;
    IKsPropertySet* properties;
};

// The software path's engine record: channel k plays on mixer voice k.
struct SNDSW_VOICE {
    uint8_t channels;
    int16_t voice;  // the leading library voice
    int16_t mixervoices[6];
    float ratefactor;  // sample rate x 16 / output rate
};

struct SNDI_OUTPUT {
    float speakergains[6];
    SNDUNIT* streamdecoder;
    SNDUNIT* streamconverter;
    SNDUNIT* streamstretch;
    SNDUNIT* streamlowpass;
    SNDUNIT* streamhighpass;
    SNDSW_VOICE engine;
    SNDHW_VOICE hw;
    struct {
        int16_t voice;
        SNDDEC_POSITIONFN position;
    } stream;
    void* instances[SNDI_SLOTS];
    SNDUNIT* streamhead;
    SNDI_SLOT slots[SNDI_SLOTS];
};

// What a start hands to a path: the sample and where each channel's data lies.
struct SNDI_START {
    uint32_t rate;
    int32_t voice;  // the leading voice
    int32_t channels;
    int32_t codec;
    int32_t subtype;
    int32_t loopstart;
    int32_t loopend;
    int32_t length;  // 0: streamed
    const void* data[6];
    const void* loopdata[6];
    const uint8_t* stretch[6];
};

// The output records, one per voice, made by the engine start.
extern SNDI_OUTPUT* SNDI_outputs;
SNDI_OUTPUT* SNDI_output(int32_t voice);

int32_t SNDSW_create(void* engine, const SNDI_START* start);
int32_t SNDSW_start(void* engine, int32_t);
int32_t SNDSW_release(void* engine, int32_t);
int32_t SNDSW_setrate(void* engine, int32_t pitch);
int32_t SNDSW_setstretch(void* engine, int32_t value);
int32_t SNDSW_setlowpass(void* engine, int32_t hertz);
int32_t SNDSW_sethighpass(void* engine, int32_t hertz);
int32_t SNDSW_position(void* engine, int32_t);
int32_t SNDSW_setsend(void* engine, int32_t);

// From the kind at *index on, the next output kind in use that suits a sample with these needs
// and channels: its matched bits, *index past it; 0 when none is left.
int32_t SNDI_matchkind(int32_t* index, uint16_t need, int32_t channels);
// Channel k's data = base + data offset k; its loop data = base + data offset 0 + loop offset k;
// then the voice is bound with the layer's loop points, filters, stretch list, key and subtype.
int SNDI_bindlayer(const SNDI_LAYER* layer, const uint8_t* base, int32_t voice, int32_t, int32_t,
                   int32_t lowpass, int32_t highpass);
// Stores the stretch in the voice and binds it as a streamed source (no data, no loop).
int SNDI_bindstream(int32_t, int32_t voice, int32_t stretch, int32_t, int32_t lowpass, int32_t highpass, int32_t,
                    const SNDI_STREAMFORMAT* format);
// Software voices only: per channel row of six levels (-127..127), one per speaker.
int SNDI_setspeakergains(int32_t voice, const int8_t (*levels)[6]);
// Software voices: the tap unit on every channel's mixer voice; -7 for a voice of another path.
int SNDI_voiceaddtap(int32_t voice, const SNDMIX_USERUNIT* descriptor);
int SNDI_voiceremovetap(int32_t voice, int32_t key);
// The three operations of the platform interface that do nothing here.
int32_t SNDI_zero(void* instance, int32_t value);
