// The sound output interface in the shape the sound library calls it: a device object for the
// default device, a primary buffer that carries the output format, and one looping secondary
// buffer whose play cursor the device moves while the library writes ahead of it. The numbers
// the library stores or compares (result codes, flags, status bits, format tags, channel masks,
// record sizes) are the platform's published values.
//
// The device plays through SDL2 audio, or through a null sink (headless, tests, or when SDL2
// cannot open a device) whose play cursor follows port/win's clock, so that it moves with
// virtual time. TZ2_SOUND=sdl|null picks the backend (default: null when headless, else SDL2);
// TZ2_SOUND_WAV=file makes the null sink write everything it plays to a WAV file.
//
// The default device has no hardware voices: the capabilities report no hardware 3-D buffers,
// and 3-D, hardware-location and duplicated buffers, the 3-D and property-set interfaces and
// capture fail. A capable device (hardware 3-D buffers, the reverb property sets, capture) is
// made only when the test seam asks for one; its hardware buffers play nowhere and their cursors
// stand where the test places them.
#pragma once

#include <cstdint>

#include "port/win/hresult.h"
#include "port/win/win.h"

typedef uint32_t ULONG;

enum : HRESULT {
    DS_OK = 0,
    DSERR_ALLOCATED = (HRESULT)0x8878000Au,
    DSERR_CONTROLUNAVAIL = (HRESULT)0x8878001Eu,
    DSERR_INVALIDCALL = (HRESULT)0x88780032u,
    DSERR_BADFORMAT = (HRESULT)0x88780064u,
    DSERR_NODRIVER = (HRESULT)0x88780078u,
    DSERR_BUFFERLOST = (HRESULT)0x88780096u,
    DSERR_INVALIDPARAM = (HRESULT)0x80070057u,
    DSERR_OUTOFMEMORY = (HRESULT)0x8007000Eu,
    DSERR_UNSUPPORTED = (HRESULT)0x80004001u,
    DSERR_NOINTERFACE = (HRESULT)0x80004002u,
    DSERR_GENERIC = (HRESULT)0x80004005u,
};

struct GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
extern const GUID IID_IDirectSound3DBuffer;
extern const GUID IID_IKsPropertySet;
// The listener and per-buffer reverb property sets of the sound card's environmental extension.
extern const GUID DSPROPSETID_EAX_ReverbProperties;
extern const GUID DSPROPSETID_EAXBUFFER_ReverbProperties;
enum : ULONG { KSPROPERTY_SUPPORT_GET = 1, KSPROPERTY_SUPPORT_SET = 2 };
// Listener properties: 1 environment (DWORD), 2 volume, 3 decay time, 4 damping (floats).
// Buffer property 1: the reverb mix (float).
enum : ULONG {
    DSPROPERTY_EAX_ENVIRONMENT = 1, DSPROPERTY_EAX_VOLUME = 2, DSPROPERTY_EAX_DECAYTIME = 3,
    DSPROPERTY_EAX_DAMPING = 4, DSPROPERTY_EAXBUFFER_REVERBMIX = 1,
};
extern const GUID KSDATAFORMAT_SUBTYPE_PCM;

// ---- formats --------------------------------------------------------------------------------
enum : WORD { WAVE_FORMAT_PCM = 1, WAVE_FORMAT_EXTENSIBLE = 0xFFFE };
enum : DWORD {
    SPEAKER_FRONT_LEFT = 0x1, SPEAKER_FRONT_RIGHT = 0x2, SPEAKER_FRONT_CENTER = 0x4,
    SPEAKER_LOW_FREQUENCY = 0x8, SPEAKER_BACK_LEFT = 0x10, SPEAKER_BACK_RIGHT = 0x20,
};

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;  // bytes of the extension that follows
};
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    WORD wValidBitsPerSample;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

// ---- device and buffer records ---------------------------------------------------------------
struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers;
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
static_assert(sizeof(DSCAPS) == 96);

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};
static_assert(sizeof(DSBUFFERDESC) == 36, "the description is a 32-bit record");

enum : DWORD {
    DSCAPS_PRIMARYMONO = 0x1, DSCAPS_PRIMARYSTEREO = 0x2, DSCAPS_PRIMARY16BIT = 0x8,
    DSCAPS_CONTINUOUSRATE = 0x10, DSCAPS_SECONDARYMONO = 0x100, DSCAPS_SECONDARYSTEREO = 0x200,
    DSCAPS_SECONDARY16BIT = 0x800,
};
enum : DWORD {
    DSBCAPS_PRIMARYBUFFER = 0x1, DSBCAPS_STATIC = 0x2, DSBCAPS_LOCHARDWARE = 0x4, DSBCAPS_LOCSOFTWARE = 0x8,
    DSBCAPS_CTRL3D = 0x10, DSBCAPS_CTRLFREQUENCY = 0x20, DSBCAPS_CTRLPAN = 0x40, DSBCAPS_CTRLVOLUME = 0x80,
    DSBCAPS_GLOBALFOCUS = 0x8000, DSBCAPS_GETCURRENTPOSITION2 = 0x10000, DSBCAPS_LOCDEFER = 0x40000,
};
enum : DWORD { DSBSTATUS_PLAYING = 0x1, DSBSTATUS_BUFFERLOST = 0x2, DSBSTATUS_LOOPING = 0x4 };
enum : DWORD { DSBPLAY_LOOPING = 0x1, DSBPLAY_LOCHARDWARE = 0x2 };
enum : DWORD { DSBLOCK_FROMWRITECURSOR = 0x1, DSBLOCK_ENTIREBUFFER = 0x2 };
enum : DWORD { DSSCL_NORMAL = 1, DSSCL_PRIORITY = 2, DSSCL_EXCLUSIVE = 3, DSSCL_WRITEPRIMARY = 4 };

struct DSCBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    DWORD dwFXCount;
    void* lpDSCFXDesc;
};
static_assert(sizeof(DSCBUFFERDESC) == 28, "the capture description is a 32-bit record");
enum : DWORD { DSCBSTART_LOOPING = 1 };
enum : DWORD { DS3D_IMMEDIATE = 0, DS3D_DEFERRED = 1 };

// ---- interfaces ------------------------------------------------------------------------------
class IDirectSound3DBuffer {
public:
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirectSound3DBuffer() = default;
};

class IKsPropertySet {
public:
    virtual HRESULT Get(const GUID& set, ULONG id, void* instance, ULONG instanceBytes, void* data, ULONG dataBytes,
                        ULONG* returned) = 0;
    virtual HRESULT Set(const GUID& set, ULONG id, void* instance, ULONG instanceBytes, void* data,
                        ULONG dataBytes) = 0;
    virtual HRESULT QuerySupport(const GUID& set, ULONG id, ULONG* support) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IKsPropertySet() = default;
};

class IDirectSoundCaptureBuffer {
public:
    // Byte offsets: the capture cursor leads, the read cursor trails it (data before it is whole).
    virtual HRESULT GetCurrentPosition(DWORD* capture, DWORD* read) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) = 0;
    virtual HRESULT Start(DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirectSoundCaptureBuffer() = default;
};

class IDirectSoundCapture {
public:
    virtual HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** out, void* outer) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirectSoundCapture() = default;
};

class IDirectSoundBuffer {
public:
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    // Byte offsets in the buffer; the write cursor runs ahead of the play cursor.
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    // A range that runs past the end comes back in two regions, the second from the start.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) = 0;
    // The primary buffer's format is the device's output format.
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    // Copies at most bytes of the format (the extensible form for more than two channels).
    virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD bytes, DWORD* written) = 0;
    virtual HRESULT SetFrequency(DWORD hz) = 0;
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirectSoundBuffer() = default;
};

class IDirectSound {
public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT GetCaps(DSCAPS* caps) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) = 0;
    // Releasing the device ends its buffers: their interfaces must not be used afterwards.
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirectSound() = default;
};

// The default device (device must be null).
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, void* outer);
// The default capture device: DSERR_NODRIVER unless the test seam gives one.
HRESULT DirectSoundCaptureCreate(const GUID* device, IDirectSoundCapture** out, void* outer);

// ---- test seam -------------------------------------------------------------------------------
// The backend a new device plays through: "null" or "sdl" (as TZ2_SOUND); null: the setting's.
void DSound_SetBackend(const char* name);
// The backend the last device created plays through: "null" or "sdl"; "" with none.
const char* DSound_Backend(void);
// The WAV file the null sink writes (as TZ2_SOUND_WAV); null: the setting's, "" none. A new file
// starts with the next buffer that plays.
void DSound_SetWavFile(const char* path);
// Frames the null sink has written to its WAV file so far.
uint32_t DSound_WavFrames(void);
// The next count device creations fail with code.
void DSound_FailCreate(HRESULT code, int count);
// Channel counts the null sink accepts, a bit per count (bit 1 = one channel); default 1, 2, 4, 6.
void DSound_SetNullChannels(uint32_t mask);
// The highest secondary rate the capabilities report (default 100000).
void DSound_SetMaxRate(DWORD hz);
// Holds the output buffer's cursors at these byte offsets until the next call (the frames
// between the old and the new play cursor count as played); DSound_FreeCursors lets them run.
void DSound_PlaceCursors(DWORD play, DWORD write);
void DSound_FreeCursors(void);
// The output buffer is lost (until Restore) or stopped.
void DSound_LoseBuffer(void);
void DSound_StopBuffer(void);
// The next count cursor queries or locks of the output buffer fail.
void DSound_FailPositions(int count);
void DSound_FailLocks(int count);
// Devices made from now on are capable: hw3dbuffers hardware 3-D buffers playing at rates from
// minrate to the highest secondary rate, with the reverb property sets when reverb is set, and
// a capture device. DSound_SetHardware(0, 0, 0) goes back to the plain device.
void DSound_SetHardware(DWORD hw3dbuffers, DWORD minrate, int reverb);
// The next count hardware buffer creations, duplications, locks, frequency changes or property
// sets fail.
void DSound_FailHardwareBuffers(int count);
void DSound_FailHardwareLocks(int count);
void DSound_FailFrequency(int count);
void DSound_FailPropertySets(int count);
// What a hardware buffer of the capable device is doing; false for any other buffer.
struct DSOUND_HWSTATE {
    DWORD frequency;
    DWORD bytes;
    DWORD flags;
    bool playing;
    bool looping;
    bool duplicate;
    float position[3];
    float reverbmix;
};
bool DSound_HardwareState(IDirectSoundBuffer* buffer, DSOUND_HWSTATE* out);
// A hardware buffer's bytes (shared with its duplicates).
const uint8_t* DSound_HardwareData(IDirectSoundBuffer* buffer, DWORD* bytes);
// Places a hardware buffer's cursors (bytes), or stops it as if it had played out.
void DSound_PlaceHardwareCursors(IDirectSoundBuffer* buffer, DWORD play, DWORD write);
void DSound_StopHardware(IDirectSoundBuffer* buffer);
// The listener reverb as last set, and how many properties were set on it.
struct DSOUND_LISTENERREVERB {
    DWORD environment;
    float volume, decay, damping;
    int sets;
};
DSOUND_LISTENERREVERB DSound_ListenerReverb(void);
// Bytes arriving at the capture device: written at its capture cursor, which moves past them.
void DSound_CaptureWrite(const void* data, DWORD bytes);
// Back to the settings' backend and every default above.
void DSound_Reset(void);
