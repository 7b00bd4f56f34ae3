#include "snd/sndds.h"

#include <cstring>

#include "port/win/window.h"
#include "snd/sndmix.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"

SNDDS_STATE SNDDS_state = [] {
    SNDDS_STATE s{};
    s.baselatency = 30.0f;
    s.jitter = 15.0f;
    s.jitterwhole = 15;
    s.windowmax = 10;
    return s;
}();

namespace {

SNDDS_STATE& D = SNDDS_state;

int CreateFailure(HRESULT hr) {
    if (hr == DSERR_ALLOCATED) return -18;
    if (hr == DSERR_NODRIVER) return -10;
    return -1;
}

DSBUFFERDESC Description(DWORD flags, DWORD bytes, WAVEFORMATEX* format) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = format;
    return d;
}

WAVEFORMATEXTENSIBLE OutputFormat(int32_t channels, int32_t rate) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format.nChannels = WORD(channels);
    f.Format.nSamplesPerSec = DWORD(rate);
    f.Format.wBitsPerSample = 16;
    f.Format.nBlockAlign = WORD(channels * 2);
    f.Format.nAvgBytesPerSec = DWORD(rate) * f.Format.nBlockAlign;
    if (channels <= 2) {
        f.Format.wFormatTag = WAVE_FORMAT_PCM;
        return f;
    }
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.cbSize = 22;
    f.wValidBitsPerSample = 16;
    f.dwChannelMask = channels == 6 ? 0x3F : 0x33;
    f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return f;
}

void ClearOutput() {
    void *p1, *p2;
    DWORD b1, b2;
    if (D.output->Lock(0, D.outputbytes, &p1, &b1, &p2, &b2, 0) != DS_OK) return;
    std::memset(p1, 0, b1);
    D.output->Unlock(p1, b1, p2, b2);
}

int OpenFailed() {
    SNDDS_close();
    return -1;
}

}  // namespace

HWND SNDDS_window(void) {
    HWND w = GetForegroundWindow();
    return w ? w : GetDesktopWindow();
}

int SNDDS_open(void) {
    const SNDSYS_CONFIG* c = SNDI_config();
    const int32_t channels = SNDI_outputchannels();
    SNDMIX_INIT init{c->rate, c->swvoices, uint8_t(channels), uint8_t(channels > 1), SNDI_freevoice};
    if (SNDMIX_init(&init) != 0) return -1;
    D.primary = D.output = nullptr;
    HRESULT hr = DirectSoundCreate(nullptr, &D.ds, nullptr);
    if (hr != DS_OK) {
        D.ds = nullptr;
        SNDDS_close();
        return CreateFailure(hr);
    }
    D.ds->SetCooperativeLevel(SNDDS_window(), DSSCL_PRIORITY);
    DWORD primaryflags = DSBCAPS_PRIMARYBUFFER;
    if (SNDI_hashardware3d()) primaryflags |= DSBCAPS_CTRL3D;
    DSBUFFERDESC pd = Description(primaryflags, 0, nullptr);
    if (D.ds->CreateSoundBuffer(&pd, &D.primary, nullptr) != DS_OK) return OpenFailed();
    if (SNDDS_setformat(channels, c->rate) < 0) return OpenFailed();
    if (SNDI_hashardware3d()) {
        SNDDS_reverbopen(c->hwreverb);
        SNDDS_reverbroom(D.roomcode, D.decay, D.damping);
    }
    ClearOutput();
    if (D.output->Play(0, 0, DSBPLAY_LOOPING) != DS_OK) return OpenFailed();
    return 0;
}

int SNDDS_close(void) {
    SNDDS_reverbclose();
    if (D.ds) D.ds->Release();
    D.ds = nullptr;
    D.primary = D.output = nullptr;
    SNDMIX_shutdown();
    return 0;
}

HRESULT SNDDS_setformat(int32_t channels, int32_t rate) {
    D.framebytes = uint8_t(channels * 2);
    WAVEFORMATEXTENSIBLE f = OutputFormat(channels, rate);
    HRESULT hr = D.primary->SetFormat(&f.Format);
    if (hr != DS_OK) return hr;
    if (D.output) D.output->Release();
    D.output = nullptr;
    D.bufferframes = uint32_t(rate) * 500 / 1000 & ~15u;
    D.maxstep = int32_t(D.bufferframes / 2);
    D.outputbytes = D.bufferframes * D.framebytes;
    D.tickcount = D.emitted = D.tickleft = 0;
    DSBUFFERDESC od = Description(DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2, D.outputbytes, &f.Format);
    return D.ds->CreateSoundBuffer(&od, &D.output, nullptr);
}

int SNDDS_probe(uint32_t* hw3dbuffers, int32_t* hwreverb, uint8_t* layout, uint8_t* support) {
    *hwreverb = 0;
    HRESULT hr = DirectSoundCreate(nullptr, &D.ds, nullptr);
    if (hr != DS_OK) {
        D.ds = nullptr;
        return CreateFailure(hr);
    }
    D.ds->SetCooperativeLevel(SNDDS_window(), DSSCL_PRIORITY);
    int result = 0;
    DSCAPS caps{};
    caps.dwSize = sizeof(caps);
    if (D.ds->GetCaps(&caps) != DS_OK) {
        result = -1;
    } else {
        *hw3dbuffers = caps.dwMaxHw3DAllBuffers;
        DSBUFFERDESC pd = Description(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
        hr = D.ds->CreateSoundBuffer(&pd, &D.primary, nullptr);
        if (hr != DS_OK) {
            result = hr;
        } else {
            int32_t rate = caps.dwMaxSecondarySampleRate == 0 ? 11025
                           : caps.dwMaxSecondarySampleRate > 44100 ? 44100
                                                                   : int32_t(caps.dwMaxSecondarySampleRate);
            *layout = 0;
            const int32_t counts[4] = {1, 2, 4, 6};
            const uint8_t layouts[4] = {1, 2, 4, 5};
            for (int i = 0; i < 4; ++i) {
                if (SNDDS_setformat(counts[i], rate) != DS_OK) continue;
                if (support) support[i] = 1;
                *layout = layouts[i];
            }
            SNDDS_reverbopen(1);
            *hwreverb = D.hwreverb;
            SNDDS_reverbclose();
        }
    }
    // Releasing the device ends the output and primary buffers with it.
    D.ds->Release();
    D.ds = nullptr;
    D.primary = D.output = nullptr;
    return result;
}

// Hardware reverb needs the probe buffer's property set with the listener reverb; this
// output offers neither, so the probe ends here and the reverb stays absent.
void SNDDS_reverbopen(int32_t) {
    SNDDS_reverbclose();
    if (!D.ds) return;
    WAVEFORMATEXTENSIBLE mono = OutputFormat(1, 11025);
    DSBUFFERDESC desc = Description(DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE, 128, &mono.Format);
    if (D.ds->CreateSoundBuffer(&desc, &D.reverbprobe, nullptr) != DS_OK) {
        D.reverbprobe = nullptr;
        return;
    }
    if (D.reverbprobe->QueryInterface(IID_IKsPropertySet, &D.reverbset) != DS_OK) D.reverbset = nullptr;
    SNDDS_reverbclose();
}

int SNDDS_reverbroom(int32_t room, int32_t decay, int32_t damping) {
    D.roomcode = room;
    D.decay = decay;
    D.damping = damping;
    return -1;  // no hardware reverb on this output
}

int SNDDS_reverbclose(void) {
    if (D.reverbprobe && D.ds) D.reverbprobe->Release();
    D.reverbprobe = nullptr;
    D.reverbset = nullptr;
    D.hwreverb = 0;
    return 0;
}
