// The game's sound-effect layer over the sound library: two tables of voice slots (one per
// listener view) through which every effect plays, the table of loaded sound banks, the volume
// groups that apply the player's option volumes, the twelve mix channels and the per-frame
// audio update. All state is module-level; every operation does nothing while audio is off.
//
// A sound id is table x 256 + slot: table 0 is the first listener view, table 1 the second;
// slots 0..111 are game slots, kept alive frame by frame; 112..123 are fire-and-forget.
#pragma once

#include <cstdint>

class Car_tObj;

enum {
    kSoundTables = 2,
    kSoundSlots = 124,
    kGameSoundSlots = 112,
    kSoundBanks = 50,
    kMixChannels = 12,
};

// Second sound ids of the world: a landing and a ground contact.
enum { kSoundLanding = 19, kSoundGroundContact = 20 };

// Banks with fixed numbers.
enum {
    kBankGenCar = 1,
    kBankGen = 2,
    kBankTrack = 3,
    kBankSiren = 5,
    kBankFirstHorn = 13,
    kBankPlayerHorn = 29,
    kBankFirstEngine = 32,
    kBankFESfx = 48,
    kBankQxm = 49,
};

struct SoundSlot {
    int32_t voice;  // the library's voice handle, -1 none
    int32_t patch;  // the patch last started here, -1 none
    uint8_t bank;
    int32_t baseVolume;
    int32_t group;
};

struct AudioBank {
    int32_t handle;      // -1: not loaded
    void* memory;        // null when the entry shares another entry's bank
    int32_t engineType;  // of an opponent engine bank, -1 generic
};

// The mix channels, in index order.
enum MixChannelId {
    kChannelPlayer = 0,
    kChannelPlayer2 = 1,
    kChannelOpponent = 2,
    kChannelPlayerSkid = 3,
    kChannelBoomCol = 4,
    kChannelBoomLoop = 5,
    kChannelCarCol = 6,
    kChannelTrack = 7,
    kChannelTraffic = 8,
    kChannelSpeech = 9,
    kChannelMusic = 10,
    kChannelBoomOneShot = 11,
};

struct MixChannel {
    float saved;    // the level volumes.ini gave
    float current;
    float target;   // 0..127
    float rate;     // level change per simulation tick
    int32_t lastTick;
    int32_t restoreTick;  // after it the target returns to the saved level; 0 none
    uint8_t muted;
};

extern SoundSlot gSoundSlots[kSoundTables][kSoundSlots];
extern AudioBank gAudioBanks[kSoundBanks];
extern MixChannel gMixChannels[kMixChannels];
extern int gMixRestoreDelay;  // ticks; 0: channels do not return by themselves
// 0 idle, 1 requested this frame, 2 requested last frame only.
extern uint8_t gSoundKeepAlive[kSoundTables][kSoundSlots];
extern uint8_t gSoundBendMemory[kSoundTables][kSoundSlots];
// The player cars' engine level may not rise above it.
extern int gAudioPlayerLevelCap;
// The listener of the view being updated: position and orientation rows (right, up, forward).
struct AudioListener {
    float position[3];
    float orientation[9];
};
extern AudioListener gAudioListener;
// Where the music plays from; kMusicFromCD while it plays from the audio CD.
enum { kMusicFromCD = -3 };
extern int gMusicSource;

class Car_tObj;
// Each AI car's tick offers its car, with its entity type, for the close-car sounds.
void AudioClc_AddCloseCarCandidate(Car_tObj* car, int kind);
// The bank table entry `bank` takes a loaded bank (handle -1 and null: empty).
void AudioClc_SetBank(int bank, int32_t handle, void* memory);

// Starts or adjusts the slot's voice. bend 0..127 (64 unchanged pitch), volume 0..127,
// azimuth a 16-bit turn (0 ahead, 0x4000 right); with `full` the slot's base volume plays unscaled.
void AudioClc_PlaySound(int id, int patch, int bend, int volume, int azimuth, uint8_t full);
// Test seam: sees every sound asked for, with audio on or off; null removes it.
typedef void (*AudioClcPlaySoundHook)(int id, int patch, int bend, int volume);
void AudioClc_SetPlaySoundHook(AudioClcPlaySoundHook hook);
// The voice handle; -1 with audio off, 0 for bank handle -1.
int AudioClc_PlayBankPatch(int32_t bank, int patch, int azimuth, int volume, int bend);
void AudioClc_PlayFESound(int patch, int scale);
// volume x the group's option volume x scale >> 14; 0 for a group outside 1..8.
int AudioClc_ScaleVolume(int volume, int group, int scale);
// Fades the slot's voice out over 5 library ticks and frees the slot.
void AudioClc_StopSound(int id);
// A sound whose volume falls with the squared distance d2 from maxVol to minVol at r2; pitch is a
// 16.16 ratio applied to the bend.
void AudioClc_PlayAttenuated(int id, int patch, int bendBase, int pitch, int d2, int azimuth, int r2, int maxVol,
                             int minVol, int full);
// The slot was requested this frame: it stays alive through the end of the update.
void AudioClc_KeepAlive(int id);
void AudioClc_StopAllSounds();
void AudioClc_PauseAll();
// Called by the simulation's resume after the paused flag was set (true: fade back in) or cleared.
void AudioClc_ResumeAll();
// The master volume the layer wants: 0 while paused, rising while a resume fades in, else 120.
int AudioClc_MasterLevel();
void AudioClc_Restart();

// Mix channels; times in simulation ticks.
void AudioClc_InitChannels();
// level -1: back to the saved level; -2: time becomes the restore delay.
void AudioClc_FadeChannel(int channel, int level, float time);
void AudioClc_MuteChannel(int channel, bool muted);
// mode 0 unmutes all; 1 mutes all but the channel.
void AudioClc_SoloChannel(int channel, int mode);
void AudioClc_UpdateChannels();
void AudioClc_ApplyChannelVolumes();

// The per-frame update, on the simulation steps that run the audio.
void AudioClc_Update();
// The view being updated.
int AudioClc_GetCurrentView();
// Listener views of the race (1 or 2).
int AudioClc_GetListenerCount();
// Whether the view's camera is one of the special cameras (4, 6, 10) the update has entered.
bool AudioClc_IsSpecialCamera(int view);

// Lifecycle.
void AudioClc_Start();
void AudioClc_LevelInit();
void AudioClc_RaceReset();
void AudioClc_Shutdown();
void AudioClc_LoadBanks();
void AudioClc_LoadFESounds();

// ---- the player car's sounds (audioclccar.cpp) ---------------------------------------------------
// Distances here use the squared scale K: 5625 live, 10000 in a replay.
// The current view's car: engine feed, surface tone, requested sounds, tick, siren and horn.
void AudioClc_UpdatePlayerCar();
void AudioClc_UpdatePlayerEngine(Car_tObj* car, int d2, int pitch, int azimuth, int facing, int view);
void AudioClc_UpdateSurfaceTone(Car_tObj* car);
// The patch for a tyre or surface sound class and surface code.
int AudioClc_SurfacePatch(int soundClass, int code);
// A sound the vehicle code asked for: magnitude 16.16 (10.0 full), d2 the squared distance.
void AudioClc_PlaySurfaceRequest(int id, int soundClass, int code, int magnitude, int d2, int azimuth);
void AudioClc_EnterSpecialCamera(int cameraId);
// A player cop's tactic request was refused.
void AudioClc_PlayTacticSound(int player);
void AudioClc_LoadCarBanksIfReady();
void AudioClc_LoadCarBanks();
void AudioClc_UnloadCarBanks();
// Only the first sixteen cars of a race have engine and horn banks of their own.
enum { kCarBankCars = 16 };

// Sirens: items 0..3 belong to the close cars (slots 78..81), item 4 to the view's own car (slot 2).
enum { kSirensPerView = 5 };
struct SirenRecord {
    uint8_t active;
    uint8_t phase;  // 0 or 1
    int32_t phase0Duration;
    int32_t phase1Duration;  // in audio updates
    int32_t patch;
    int32_t counter;
};
extern SirenRecord gSirens[kSoundTables][kSirensPerView];
extern uint8_t gSirenHold;
void AudioClc_StartSiren(int item, int view);
void AudioClc_UpdateSiren(int item, int azimuth, int pitch, int d2, int view);
void AudioClc_UpdateSirenVoice(int item, int volume, int pitch, int azimuth, int view);
void AudioClc_StopSiren(int item, int view);
void AudioClc_StopSirens();
void AudioClc_ResetSirens();
// While held no siren starts or advances.
void AudioClc_MuteSirens(uint8_t hold);
bool AudioClc_IsSirenActive(int item, int view);

// The player cars' smoothed throttle by listener view, 0..255.
extern int gAudioSmoothThrottle[kSoundTables];
// Set while the race's car banks (and the engine sound) are loaded.
extern bool gAudioCarBanksLoaded;
extern int gSurfaceToneLevel;
extern uint8_t gSurfaceToneFalling;
extern int gAudioTickCounter;
// The most laps a player's car has completed; the last lap is called once.
extern int gAudioHighestLap;
extern uint8_t gAudioHornOn[kSoundTables];

// Reverb environments: the body's environment code picks a reverb file; only code 4's switches
// the reverb bus on, and it fades in and out by a sixteenth of the target level per update.
extern bool gAudioReverbInUse;
extern int gReverbFileNumber[8];  // per environment code, set by the ambient start
extern int gReverbTargetLevel;
extern int gReverbConfiguredLevel;
extern int gAudioEnvironment;  // -1 none yet
extern bool gReverbBusActive;
extern int gReverbBusLevel;
void AudioClc_LoadReverbs();
void AudioClc_FreeReverbs();
bool AudioClc_HasReverb(int environment);
int AudioClc_GetEnvironment(const Car_tObj* car);
void AudioClc_SetEnvironment(int environment);
void AudioClc_ResetEffects();

// ---- positional sounds (audioclcpos.cpp) ----------------------------------------------------------
struct SoundPoint;

// Emitter request flags.
enum : uint32_t {
    kEmitterKind1 = 0x001,      // one-shots on slot 113
    kEmitterKind2 = 0x002,      // one-shots on slot 120
    kEmitterKind4 = 0x004,      // one-shots on slot 118
    kEmitterKind8 = 0x008,      // one-shots on slot 117
    kEmitterFirstKind = 0x010,  // looping on slots 82..93 (bank 2), else 94..105 (bank 3)
    kEmitterLooping = 0x100,
    kEmitterOneShot = 0x200,
    kEmitterUnplaced = 0x400,   // azimuth 0
    kEmitterFullVolume = 0x800,
    kEmitterFromCar = 0x1000,   // one-shots: the distance from the view's car
};
// A sound from a place in the world, described once per frame.
struct EmitterRequest {
    float position[3];
    float velocity[3];
    int32_t id;
    uint32_t flags;
    int32_t patch;
    int32_t dist;       // audible distance
    int32_t maxVolume;  // at distance 0
    int32_t minVolume;  // at the audible distance
};
// A sound to play on slot 113 after a delay in ticks; azimuth -1 is taken from the position.
struct DelayedSound {
    int32_t patch;  // -1: empty the queue
    int32_t delay;
    int32_t bend;
    int32_t volume;
    int32_t azimuth;
    float position[3];
};
// Where the listener moves, or null.
extern const float* gAudioListenerVelocity;
// The view's listener: its director's listening position and camera orientation (the current
// listener without a director).
AudioListener AudioClc_ViewListener(int view);
// Whether distances outside 0..10000 assert.
extern bool gAudioDistanceAssert;

// The distance between two points, rounded; outside 0..10000 the camera is wonky.
int AudioClc_Distance(const float* a, const float* b);
// A point's direction from the listener as a 16-bit turn (0 ahead, 0x4000 right).
int AudioClc_Azimuth(const AudioListener& listener, const float* p);
// With two views every sound of the first is heard on the left, of the second on the right.
int AudioClc_SplitScreenAzimuth(int azimuth, int view);
// The Doppler ratio of a source moving relative to the listener, in 16.16, 0..2.
int AudioClc_DopplerPitch(const float* p, const float* sourceVelocity, const float* listenerVelocity);
// Ids count from 1 and are never reused.
int AudioClc_NewEmitterId();
void AudioClc_PlayEmitter(const EmitterRequest& request);
void AudioClc_PlayEmitterAt(uint32_t flags, int32_t id, int32_t patch, int32_t dist, int32_t maxVolume,
                            int32_t minVolume, float vx, float vy, float vz, float x, float y, float z);
// From the set-up records: an animation sound, a particle emitter's and a boom's.
void AudioClc_PlayAnimSound(int record, int32_t id, const float* position, const float* velocity);
void AudioClc_PlayEmitterInfo(int record, int32_t id, const float* position, const float* velocity);
void AudioClc_PlayBoomSfx(int record, int32_t id, const float* position);
// An actor's animation event 2000 + i plays animation event record i at the actor.
class CharacterActor;
void AudioClc_PlayAnimEvent(const CharacterActor* actor, int event);
// The track's sound points heard from the car of the view being updated.
void AudioClc_UpdateSoundPoints(Car_tObj* car);
// The patch a one-shot point plays: never its last one again when it has a choice.
int AudioClc_PickSoundPointSfx(SoundPoint* point);
void AudioClc_QueueDelayed(const DelayedSound& sound);
void AudioClc_UpdateListenerVelocity(int view);
// Plays the view's looping emitter requests of this frame, then clears them.
void AudioClc_UpdateEmitters(int view);
void AudioClc_UpdateDelayed();
void AudioClc_ClearEmitters();

// ---- the audio set-up files (audioclcsetup.cpp) ---------------------------------------------------
// The track's "traudio.ini", "audiopts.ini" and "audtrigs.ini" and the sound folder's
// "boomobj.ini". A key that is absent leaves its field as an earlier load set it.
enum {
    kMaxAnimSounds = 20,
    kMaxAnimEvents = 20,
    kMaxEmitterInfos = 35,
    kMaxSoundPoints = 120,
    kMaxBoomSounds = 30,
    kBuiltInBoomSounds = 10,
    kBoomSections = 20,
};
struct AnimSound {
    int32_t type;  // an actor definition's "soundID"
    int32_t patch;  // of the track bank; -1 none
    int32_t dist;
    int32_t maxVolume;
    int32_t minVolume;
    int32_t oneshot;
    int32_t noMoveSilent;
    uint8_t played;
    int32_t fullVolume;
};
struct AnimEventSound {
    int32_t patch;
    int32_t dist;
    int32_t maxVolume;
    int32_t minVolume;
    int32_t oneshot;
    int32_t fullVolume;
};
struct EmitterInfo {
    char name[40];
    uint32_t flags;  // 0xFFFFFFFF: no sound
    int32_t patch;
    int32_t dist;
    int32_t maxVolume;
    int32_t minVolume;
};
struct SoundPoint {
    int32_t sfxNum;
    int32_t sfxRand;
    int32_t oneshot;
    int32_t density;  // a one-shot point plays in a frame when rand % 1000 > density
    int32_t dist;
    int32_t maxVolume;
    int32_t minVolume;
    int32_t emitterId;
    float position[3];
    int32_t playcode;
    int32_t inside;
    int32_t lastPatch;
};
struct MusicTrigger {
    int32_t intensity;
    int32_t event;
    float corner1[3];
    float corner2[3];
    int32_t word;
    int32_t trigEvent;
};
struct TriggerEvent {
    int32_t type;
    int32_t intParams[6];
    float floatParams[2];
};
struct BoomSound {
    char name[259];
    int32_t material;
    int32_t colPatch, colRand, colDist, colMaxVolume;
    int32_t trigPatch, trigRand, trigDist, trigMaxVolume;
    int32_t sfxPatch, sfxRand, sfxDist, sfxMaxVolume;
};
// One sound of a boom record: patch -1 none.
struct BoomSfx {
    int32_t patch, rand, dist, maxVolume;
};
extern AnimSound gAnimSounds[kMaxAnimSounds];
extern int gNumAnimSounds;
extern AnimEventSound gAnimEventSounds[kMaxAnimEvents];
extern int gNumAnimEventSounds;
extern EmitterInfo gEmitterInfos[kMaxEmitterInfos];
extern int gNumEmitterInfos;
extern SoundPoint gSoundPoints[kMaxSoundPoints];
extern int gNumSoundPoints;
extern MusicTrigger gMusicTrigger;
extern int gNumMusicTriggers;
extern TriggerEvent gTriggerEvent;
extern int gNumTriggerEvents;
// Records 0..9 are built in; the boom set-up finds records by name, ignoring case.
extern BoomSound gBoomSounds[kMaxBoomSounds];
// Entry i: the record boominfo section i created; material 200 + i leads there.
extern int32_t gBoomMaterialMap[kBoomSections];

void AudioClc_ReadAnimSounds();
// "trackvol", then the sound points, the emitter information and the music triggers.
void AudioClc_ReadTrackAudio();
void AudioClc_ReadSoundPoints();
void AudioClc_ReadEmitterInfo();
void AudioClc_ReadMusicTriggers();
void AudioClc_ReadTriggerEvents();
// Boom records 10..29, always all of them.
void AudioClc_ReadBoomObjects();
// The same readers over files named directly, for the fuzz target.
void AudioClc_ReadSetUpFiles(const char* traudio, const char* audiopts, const char* audtrigs, const char* boomobj);
// -1 for type 0 or none.
int AudioClc_FindAnimSound(int type);
// False when the record has no patch.
bool AudioClc_GetAnimSound(int i, AnimSound* out);
bool AudioClc_GetAnimEvent(int i, AnimEventSound* out);
int AudioClc_FindEmitterInfo(const char* name);
void AudioClc_GetBoomSfx(int i, BoomSfx* out);
void AudioClc_GetBoomCollision(int i, BoomSfx* out);

// ---- collisions, close cars and the helicopter (audioclccol.cpp) ---------------------------------
// The impact sound for a pair of sound ids at a position; mass 0 when none is given.
void AudioClc_CollisionSound(const float* position, int32_t id1, int32_t id2, float strength, float mass);
// Test seam: sees every collision sound asked for; null removes it.
typedef void (*AudioClcCollisionHook)(const float* position, int32_t id1, int32_t id2, float strength, float mass);
void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook);
// Materials below 15 are the built-in world objects, from 200 on those of "boomobj.ini".
bool AudioClc_IsObjectMaterial(int material);
int AudioClc_MaterialPatch(int material);
// The impact patch of a car-side material pair: s the strength (1..10), impulse the mass.
int AudioClc_CarImpactPatch(float s, int a, int b, float impulse);
// A scrape to go with an impact, -1 none.
int AudioClc_ScrapePatch(float s);
// In front of the listener; behind it only within distance 10 when allowed.
bool AudioClc_IsAudible(int azimuth, bool closeBehind, int d2);
// Each listener view hears at most four other cars, the nearest active computer cars among the
// ten nearest candidates within distance 75, each kept on its record from frame to frame.
enum { AudioClc_kMaxClosestCars = 4, kMaxCloseCandidates = 10, kCarKindTraffic = 4 };
struct CloseCar {
    Car_tObj* car;  // null: empty
    int32_t distance;
    int32_t distanceSquared;
    int32_t index;  // of the record, 0..3
    uint8_t horn;
    int32_t engineLevel;  // 0..127
    int32_t kind;         // as the AI offered it; 4 traffic
};
struct CloseCarCandidate {
    Car_tObj* car;
    int32_t distance;  // 10000 when cleared
    int32_t kind;
};
struct CloseCarView {
    int32_t closeCount;
    CloseCar records[AudioClc_kMaxClosestCars];
    int32_t candidateCount;
    CloseCarCandidate candidates[kMaxCloseCandidates];
    float heliPosition[3];
    float heliVelocity[3];
    int32_t heliDistance;  // 10000: none this frame
};
extern CloseCarView gCloseCarViews[kSoundTables];
// Picks the current view's close cars from its candidates; n may not exceed 4.
void AudioClc_SelectCloseCars(int n);
void AudioClc_UpdateCloseCar(int record, int view);
void AudioClc_UpdateHelicopter(int view);
void AudioClc_ClearCloseCarCandidates(int view);
void AudioClc_ClearHelicopter(int view);
void AudioClc_SetHelicopter(const float* position, const float* velocity);
// Heard at full level anywhere within the maximum distance of each view.
void AudioClc_PlayExplosion(const float* position, int patch, int maxDistance);
// round(65536 x ((p - listener) . the car's forward axis)).
int AudioClc_FacingOffset(const AudioListener& listener, const Car_tObj* car);
