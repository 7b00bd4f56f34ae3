// The music: tunes streamed from music files (or the audio CD's tracks) in a fixed rotation,
// faded at race end and ducked under the front end's speech.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/win/win.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/cdaudio.h"
#include "source/utilities/audio/fft/fft.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/sound/audioeng.h"
#include "source/utilities/audio/audioamb.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// The track's own tune, by track number.
const int kTrackTunes[18] = {0, 9, 7, 13, 4, 2, 1, 3, 12, 5, 6, 14, 11, 8, 10, 0, 0, 0};
enum { kStreamRequests = 20, kStreamChunks = 300, kStreamExtraBytes = 204800 };

bool NoMusic() { return ArgManager::IsSet(ARG_NOMUSIC) != 0; }

// Mode -1, set by PlayMenuMusic, takes volume group 4. Every other mode, the race's -2 among them,
// takes group 5.
int MusicGroup(int mode) { return mode == -1 ? 4 : 5; }

// The rotation has 15 places; a shorter table wraps at its own length.
int RotationPlaces() { return gAudioNumTunes < NUM_MUSIC_TRACKS ? gAudioNumTunes : NUM_MUSIC_TRACKS; }

// Longer text is cut to kTuneTextSize - 1 characters and still ends in a zero, so out must have
// room for kTuneTextSize bytes.
void CopyText(char* out, const char* text) { std::snprintf(out, kTuneTextSize, "%s", text); }

// The spectrum tap's instances by tap type; two types are known.
struct MusicTap {
    // Must stay the first member: the callbacks get an SNDUNIT pointer and cast it straight to
    // MusicTap.
    SNDUNIT unit;
    int32_t type;
    // The tap's index in its type's slots, or -1 if they were all taken when it was created.
    int32_t slot;
    int32_t level;
};
// kMusicTap passes kMusicTapSize on as the unit's size, so a new member here means changing that
// constant too.
static_assert(sizeof(MusicTap) == kMusicTapSize);
struct TapType {
    int32_t type;
    MusicTap* slots[kMusicTapSlots];
};
TapType gTapTypes[2] = {{kMusicTapType, {}}, {0, {}}};
float gAnalysis[kSpectrumSize];
// Samples gathered so far in gAnalysis. It is below kSpectrumSize between calls, since
// MusicTap_Process sets it back to 0 as soon as a block is full.
int gAnalysisCount = 0;
// The last full block of samples and how many blocks the tap has filled; the spectrum is made
// from it when read, as the tap fills many more blocks than are ever drawn.
float gAnalysisLast[kSpectrumSize];
std::atomic<uint32_t> gAnalysisBlocks{0};
uint32_t gSpectrumBlocks = 0;  // the blocks filled when the spectrum was last made
// The half of gMusicTapDisplay that the next pass writes.
int gDisplayBuffer = 0;

// Gives null for an unknown type, which callers have to test for.
TapType* TapTypeOf(int type) {
    for (TapType& t : gTapTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// Takes the first free slot. When none is free the tap keeps slot -1: it still passes music on,
// but MusicTap_SetLevel cannot reach it.
void MusicTap_Create(SNDUNIT* unit, int32_t, int32_t) {
    MusicTap* tap = reinterpret_cast<MusicTap*>(unit);
    tap->type = kMusicTapType;
    tap->slot = -1;
    tap->level = 0;
    TapType* t = TapTypeOf(kMusicTapType);
    for (int i = 0; t && i < kMusicTapSlots; ++i)
        if (!t->slots[i]) {
            t->slots[i] = tap;
            tap->slot = i;
            break;
        }
}

void MusicTap_Destroy(SNDUNIT* unit) {
    MusicTap* tap = reinterpret_cast<MusicTap*>(unit);
    TapType* t = TapTypeOf(tap->type);
    // The slot is cleared only if it still holds this tap, so a tap that never got a slot leaves
    // the table alone.
    if (t && tap->slot >= 0 && tap->slot < kMusicTapSlots && t->slots[tap->slot] == tap) t->slots[tap->slot] = nullptr;
}

// Pulls the music from the chain into in, then passes it on and keeps a copy for the analyser.
int32_t MusicTap_Process(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    if (unit->source) {
        // The two buffers are swapped in this call, so the source's output lands in in, where the
        // copies below read it. The source may return fewer samples than asked for, and its count
        // then replaces ours; a result below 1 goes back before any buffer is touched.
        const int32_t r = unit->source->process(unit->source, count, out, in, unit->tag);
        if (r < 1) return r;
        count = r;
    }
    float* display = gMusicTapDisplay[gDisplayBuffer];
    gDisplayBuffer ^= 1;
    if (count < 1) return count;
    std::memmove(out, in, sizeof(float) * size_t(count));
    // The display keeps at most the first kSpectrumSize samples of a pass. A shorter pass
    // overwrites only the front and leaves older samples behind it.
    std::memcpy(display, in, sizeof(float) * size_t(count < kSpectrumSize ? count : kSpectrumSize));
    // The analyser's blocks are filled a piece at a time, each full one kept as the last.
    for (int32_t done = 0; done < count;) {
        const int32_t room = kSpectrumSize - gAnalysisCount, left = count - done;
        // With 100 places free and 130 samples left, the first turn copies 100 and completes the
        // block, and the second puts the other 30 at the start of the next one.
        const int32_t n = left < room ? left : room;
        std::memcpy(gAnalysis + gAnalysisCount, in + done, sizeof(float) * size_t(n));
        gAnalysisCount += n;
        done += n;
        if (gAnalysisCount >= kSpectrumSize) {
            std::memcpy(gAnalysisLast, gAnalysis, sizeof gAnalysisLast);
            // Counted only after the copy, with release order, so that a reader who sees the new
            // count through its acquire load also sees the samples copied before it.
            gAnalysisBlocks.fetch_add(1, std::memory_order_release);
            gAnalysisCount = 0;
        }
    }
    return count;
}

const SNDMIX_USERUNIT kMusicTap = {kMusicTapType, kMusicTapSize, kMusicTapKey, MusicTap_Create, MusicTap_Process,
                                   MusicTap_Destroy};

// 24 words the debug keys may set.
int32_t gDebugSlots[24];

}  // namespace

AudioTune gAudioTunes[kMaxTunes];
int gAudioNumTunes = 0, gAudioNumVocalTunes = 8, gAudioNumInstTunes = 15, gAudioFirstInst = 8;
int gAudioNumPlaylists = 0, gAudioPlaylist = 0;
bool gAudioMusicPlaying = false;
bool gAudioMusicDucked = false;
int gAudioCurrentTune = 0;
// The last number given to PlayMusicTrack: -2 for race music, -1 for menu music, 0 or more for a
// track.
int gAudioMusicTrack = -1;
// Set by the first ChooseTune call. From then on the rotation only steps forward from
// gAudioCurrentTune.
bool gAudioTuneChosen = false;
int gAudioEngineType = 2;
char gAudioNowName[kTuneTextSize], gAudioNowArtist[kTuneTextSize], gAudioNowAlbum[kTuneTextSize];
bool gAudioAnnounce = false;
float gMusicSpectrumRe[kSpectrumSize], gMusicSpectrumIm[kSpectrumSize];
float gMusicTapDisplay[2][kSpectrumSize];

// Works only when the tap has completed another block since the last call; otherwise the previous
// spectrum stays as it is. This makes it cheap to call on every draw.
void Music_UpdateSpectrum() {
    const uint32_t blocks = gAnalysisBlocks.load(std::memory_order_acquire);
    if (blocks == gSpectrumBlocks) return;
    gSpectrumBlocks = blocks;
    // The samples are real numbers, so the imaginary input of the transform is all zeros.
    static const float kZero[kSpectrumSize] = {};
    fft(kSpectrumSize, 1, gAnalysisLast, kZero, gMusicSpectrumRe, gMusicSpectrumIm);
}

void MusicTap_SetLevel(int type, int32_t level) {
    TapType* t = TapTypeOf(type);
    if (!t) return;
    for (MusicTap* tap : t->slots)
        if (tap) tap->level = level;
}

bool AudioDebug_SetSlot(int index, int value) {
    if (index < 0 || index >= 24) return false;
    gDebugSlots[index] = value;
    return true;
}

// Returns the index of the tune to play and marks it as played, or -1 when the table is empty. The
// first call takes the tune from the command line or, failing that, from the track; each later
// call moves one place on, so with 15 places tune 14 is followed by tune 0.
int Audio::ChooseTune() {
    if (gAudioNumTunes < 1) return -1;
    if (!gAudioTuneChosen) {
        gAudioTuneChosen = true;
        int tune = -1;
        if (ArgManager::IsSet(ARG_MUSICTRACK)) {
            // atoi turns text that is not a number into 0, so such an argument picks tune 0.
            tune = std::atoi(ArgManager::GetValue(ARG_MUSICTRACK));
            if (tune < 0 || tune > NUM_MUSIC_TRACKS) {
                SSASSERT_EXPR(false, "iTune >= 0 && iTune <= NUM_MUSIC_TRACKS", "Bad tune %d", tune);
                tune = -1;
            }
        }
        if (tune < 0) {
            // Track 3 has tune 13; with only 10 tunes in the table it becomes 13 % 10 = 3. Without
            // game rules, or with a track outside 0 to 17, the choice is tune 0.
            const int track = gameRules() ? gameRules()->GetData(kTrack) : 0;
            // A shorter table than the track's tune takes its place within the table.
            tune = (track >= 0 && track < 18 ? kTrackTunes[track] : 0) % RotationPlaces();
        }
        gAudioCurrentTune = tune;
    } else {
        gAudioCurrentTune = gAudioCurrentTune + 1 >= RotationPlaces() ? 0 : gAudioCurrentTune + 1;
    }
    if (gAudioCurrentTune >= 0 && gAudioCurrentTune < kMaxTunes) gAudioTunes[gAudioCurrentTune].played = true;
    return gAudioCurrentTune;
}

// Returns false, with the names and the stream unchanged, when the index is out of range, the tune
// has no path or its file does not exist.
bool Audio::QueueTune(int tune, int volume) {
    if (tune < 0 || tune >= kMaxTunes) return false;
    const AudioTune& t = gAudioTunes[tune];
    if (!t.path[0] || !FILE_exists(t.path)) return false;
    // With a playlist selected, the file's path stands in for the name, artist and album alike.
    if (gAudioPlaylist > 0) {
        CopyText(gAudioNowName, t.path);
        CopyText(gAudioNowArtist, t.path);
        CopyText(gAudioNowAlbum, t.path);
    } else {
        CopyText(gAudioNowName, t.name);
        CopyText(gAudioNowArtist, t.artist);
        CopyText(gAudioNowAlbum, t.album);
    }
    // A tune queued at volume 0 is not announced yet; UpdateMusic does that once the volume rises.
    if (volume) gAudioAnnounce = true;
    SNDSYS_mastervolume(0);
    m_request = SNDSTRM_queuefile(m_stream, 0, t.path, 0);
    // A tune queued while the race is paused leaves it silent.
    SNDSYS_mastervolume(AudioClc_MasterLevel());
    DEBUGPRINTF("Audio: tune %d \"%s\" at sound tick %u\n", tune, gAudioNowName, unsigned(SNDI_tick));
    SNDSYS_lock();
    SNDSTRM_volume(m_stream, volume);
    SNDSYS_unlock();
    return true;
}

// Needs StartMusicStream to have run, as it gives up without a stream. The track number is not
// used, because ChooseTune decides. While music is playing the call does nothing, so repeating it
// does not restart the tune.
void Audio::PlayTrack(int track) {
    (void)track;
    if (!gAudioActive || NoMusic() || gAudioMusicPlaying) return;
    const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], MusicGroup(gAudioMusicMode), 127);
    const int tune = ChooseTune();
    if (tune < 0 || m_stream < 0) return;
    if (!QueueTune(tune, v)) return;
    gAudioMusicPlaying = true;
    gMusicSource = -4;
    m_lastVolume = v;
}

void Audio::StartMusicStream() {
    // The memory pointer doubles as the sign that a stream exists, which makes a second start
    // harmless to the one already running.
    if (NoMusic() || m_streamMemory) return;
    // The stream gets what the library asks for plus 200 KB.
    const uint32_t size = SNDSTRM_memsize(1, kStreamChunks) + kStreamExtraBytes;
    m_streamMemory = MEM_alloc("sndstream", int32_t(size), Audio_MemFlags());
    if (!m_streamMemory) return;
    SND_PLAYPARAMS play;
    SND_defaultplayparams(&play);
    play.azimuth = 49152;
    m_stream = SNDSTRM_create(&play, kStreamRequests, kStreamChunks, m_streamMemory, size);
    // The pointer has to go back to null here, or the next start would return early and
    // StopMusicStream would destroy a stream that was never made.
    if (m_stream < 0) {
        MEM_free(m_streamMemory);
        m_streamMemory = nullptr;
        m_stream = -1;
        return;
    }
    SNDSYS_lock();
    SNDSTRM_addtap(m_stream, &kMusicTap);
    SNDSYS_unlock();
}

// The order matters: the tap comes off while the stream exists, and the memory is freed only after
// the stream that lives in it has been destroyed.
void Audio::StopMusicStream() {
    if (NoMusic() || !m_streamMemory) return;
    SNDSYS_lock();
    SNDSTRM_removetap(m_stream, kMusicTapKey);
    SNDSYS_unlock();
    SNDSTRM_destroy(m_stream);
    MEM_free(m_streamMemory);
    m_streamMemory = nullptr;
    m_stream = -1;
    m_request = -1;
}

// Numbers from 0 up start a track's music, -1 the menu's and -2 the race's; a lower number is
// recorded in gAudioMusicTrack but starts nothing. The task is added even if no tune could start,
// and UpdateMusic then returns at once because gAudioMusicPlaying is false.
void Audio::PlayMusicTrack(int n) {
    CallTrace_Note("Audio::PlayMusicTrack", n);
    if (!gAudioActive) return;
    gAudioMusicTrack = n;
    if (n >= 0) {
        StartMusicStream();
        PlayTrack(n);
        GUI_AddTask(Audio_MusicTask);
        return;
    }
    if (gMusicSource == kMusicFromCD) return;
    if (n == -2)
        PlayRaceMusic();
    else if (n == -1)
        PlayMenuMusic();
    else
        return;
    GUI_AddTask(Audio_MusicTask);
}

void Audio::PlayMenuMusic() {
    if (NoMusic()) return;
    StartMusicStream();
    // Set before PlayTrack, which reads the mode to choose the volume group.
    gAudioMusicMode = -1;
    PlayTrack(0);
}

void Audio::PlayRaceMusic() {
    if (NoMusic()) return;
    StartMusicStream();
    gAudioMusicMode = -2;
    PlayTrack(0);
}

void Audio::RestartRaceMusic() { PlayMusicTrack(-2); }

// Blocks the caller until the fade is done, then closes the stream. A fade of 1000 ms holds it for
// about 1500 ms at most, and a negative time counts as 0 for that limit.
void Audio::StopMusic(int ms) {
    CallTrace_Note("Audio::StopMusic", ms);
    if (gMusicSource == kMusicFromCD) return;
    if (gAudioMusicPlaying && m_stream >= 0) {
        SNDSTRM_fade(m_stream, ms, 0);
        // The fade runs on the output's clock; a stalled output must not hold the game.
        const DWORD deadline = timeGetTime() + DWORD(ms < 0 ? 0 : ms) + 500;
        for (;;) {
            SNDSYS_lock();
            const int volume = SNDSTRM_getvolume(m_stream);
            SNDSYS_unlock();
            // The signed difference stays right when timeGetTime wraps to 0: at time 0xFFFFFFF0
            // with a deadline of 0x10 it is -32, so the wait goes on.
            if (volume <= 0 || int32_t(timeGetTime() - deadline) >= 0) break;
            Sleep(1);
        }
    }
    GUI_RemoveTask(Audio_MusicTask);
    StopMusicStream();
    gAudioMusicPlaying = false;
}

// Cuts the music without a fade or a wait.
void Audio::StopMusicNow() {
    if (gMusicSource == kMusicFromCD) return;
    StopMusicStream();
    GUI_RemoveTask(Audio_MusicTask);
    gAudioMusicPlaying = false;
}

// The layer keeps no extra bank block here: removing the banks is all.
void Audio::FreeBanks() { SNDBANK_remove(-1); }

// Run by Audio_MusicTask. It sets the volume for the race's end or the menu's speech first, then
// looks at the stream and queues the next tune once nothing is left in it.
void Audio::UpdateMusic(int mode) {
    if (!gAudioActive || !gAudioMusicPlaying) return;
    RaceManager* races = raceManager();
    // The menus have no race, and their tunes follow one another too.
    const bool racing = races && races->HasRace();
    if (!racing && mode != -1) return;
    Speech* talk = speech();
    if (talk) talk->Update();
    const bool speaking = talk && talk->IsPlaying();

    int v;
    Race* race = racing ? races->GetRace() : nullptr;
    const int32_t endTick = race ? race->GetMusicEndTick() : 0;
    // An end tick of 0 means that no end has been set, and the music keeps its full scale.
    if (endTick) {
        const int t = endTick - SimClock::Get().GetTicks();
        // The music fades over the last 60 ticks: with 60 left the scale is 127, with 30 left 63,
        // and at the end 0. The clamp holds it at 127 before that span and at 0 after it.
        int scale = t * 127 / 60;
        scale = scale < 0 ? 0 : scale > 127 ? 127 : scale;
        v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 5, scale);
        SNDSTRM_volume(m_stream, v);
    } else {
        v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], MusicGroup(mode), 127);
    }

    // The flag makes each fade start once, when speech begins or ends, instead of at every update.
    // A volume of 100 drops to 25 within 50 ms and takes 500 ms to return.
    if (mode == -1) {
        if (speaking && !gAudioMusicDucked) {
            SNDSTRM_fade(m_stream, 50, v / 4);
            gAudioMusicDucked = true;
        } else if (!speaking && gAudioMusicDucked) {
            SNDSTRM_fade(m_stream, 500, v);
            gAudioMusicDucked = false;
        }
    }

    SNDSTRM_REQUESTSTATUS request = {};
    SNDSTRM_STATUS status = {};
    SNDSYS_lock();
    SNDSTRM_requeststatus(m_request, &request);
    SNDSTRM_status(m_stream, &status);
    SNDSYS_unlock();
    SNDSYS_update();

    if (status.queued >= 1) {
        // Leaving before m_lastVolume is stored means that a rise from 0 during a pause is still
        // noticed afterwards.
        if (gAudioPaused) return;
        // A tune that started silent is announced when it first becomes audible.
        if (m_lastVolume == 0 && v != 0) gAudioAnnounce = true;
        m_lastVolume = v;
        return;
    }
    // The tune has ended: on to the next one.
    const int tune = ChooseTune();
    if (tune < 0) return;
    // If the file is missing nothing is queued, and the next update tries the following place in
    // the rotation.
    QueueTune(tune, v);
}

// Mode -3 is served by the CD code; all other modes go to the stream.
void Audio_MusicTask(uint32_t) {
    if (gAudioMusicMode == -3) {
        CDAudio_Update();
        return;
    }
    if (Audio* a = audio()) a->UpdateMusic(gAudioMusicMode);
}

// Applies the music setting at once, to the CD or to the stream, whichever is the source.
void Audio_UpdateMusicVolume() {
    CallTrace_Note("Audio_UpdateMusicVolume");
    if (!gAudioMusicPlaying) return;
    const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 5, 127);
    if (gMusicSource == kMusicFromCD) {
        CDAudio_SetVolume(v);
        return;
    }
    Audio* a = audio();
    if (!a || a->GetStream() < 0) return;
    SNDSYS_lock();
    SNDSTRM_volume(a->GetStream(), v);
    SNDSYS_unlock();
}

// Unlike Audio_UpdateMusicVolume, this lets the caller choose the volume group and works on an
// open stream even when no music is marked as playing. A ramp of 0 or less sets the level at once,
// and for the CD the ramp is ignored.
void Audio_SetMusicLevel(int volumeGroup, int rampMs) {
    if (!gAudioActive) return;
    const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], volumeGroup, 127);
    CallTrace_Note("Audio_SetMusicLevel", v);
    if (gMusicSource == kMusicFromCD) {
        CDAudio_SetVolume(v);
        return;
    }
    Audio* a = audio();
    if (!a || a->GetStream() < 0) return;
    if (rampMs > 0) CallTrace_Note("Audio_RampMusicLevel", rampMs);
    SNDSYS_lock();
    if (rampMs > 0)
        SNDSTRM_fade(a->GetStream(), rampMs, v);
    else
        SNDSTRM_volume(a->GetStream(), v);
    SNDSYS_unlock();
}

namespace {
bool gShowCameraPosition = false;
}  // namespace

// A developer's keys, each on its press: 1 shows the camera's position, 2 turns the music off
// or on, 3 plays the next tune, 4 asks for a speech call, 5 turns the track's ambience off or on,
// 6 and 7 step the player's engine up or down the car sound table and load its sounds again.
void Audio::DebugKeys() {
    auto pressed = [](int key) { return CInputMediator::IsKeyDown(key, true); };
    if (pressed(kDebugKey1)) gShowCameraPosition = !gShowCameraPosition;
    if (pressed(kDebugKey1 + 1)) {
        // Stopping leaves gAudioMusicMode as it was, so the same key brings back race music after
        // race music and menu music otherwise.
        if (gAudioMusicPlaying)
            StopMusicNow();
        else
            PlayMusicTrack(gAudioMusicMode == -2 ? -2 : -1);
    }
    if (pressed(kDebugKey1 + 2)) {
        const int tune = ChooseTune();
        if (tune >= 0) {
            StopMusicNow();
            PlayMusicTrack(tune);
        }
    }
    if (pressed(kDebugKey1 + 3))
        if (Speech* voice = speech()) voice->SayLapCall(1);
    if (pressed(kDebugKey1 + 4)) gAudioAmbienceOff = !gAudioAmbienceOff;
    const bool up = pressed(kDebugKey1 + 5), down = pressed(kDebugKey1 + 6);
    // If both keys go down together, the step is up.
    if ((up || down) && gAudioNumCars > 0) {
        const int cars = gAudioNumCars < kMaxEngineTypes ? gAudioNumCars : kMaxEngineTypes;
        // Adding cars before the second remainder keeps the index from going negative: with 10
        // cars, stepping down from 0 gives (-1 + 10) % 10 = 9, and stepping up from 9 gives 0.
        gAudioEngineType = ((gAudioEngineType + (up ? 1 : -1)) % cars + cars) % cars;
        AudioEng_Shutdown();
        AudioEng_Init(gAudioEngineType, 0);
    }
}

// Returns false and leaves text alone when the display is off, there is no first camera director
// or there is no buffer to write to.
bool Audio::GetDebugOverlay(char* text, size_t size) {
    if (!gShowCameraPosition || !gCameraDirectors[0] || !text || !size) return false;
    Vec3 at;
    gCameraDirectors[0]->GetActiveCameraPosition(at);
    std::snprintf(text, size, "Camera Pos X: %f Y: %f Z: %f", double(at.x), double(at.y), double(at.z));
    return true;
}
