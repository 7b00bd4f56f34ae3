// SPCH, the speech player: game events in, sentences chosen from the event data and one sample
// request per phrase out. Plain functions over fixed tables; every image is read in place and
// checked against its size when it is bound or added.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SPCH_MAXCHANNELS = 8;
constexpr int SPCH_MAXEVENTS = 16;
constexpr int SPCH_MAXDATS = 8;
constexpr int SPCH_MAXSENTENCES = 8;
constexpr int SPCH_MAXPHRASES = 48;
constexpr int SPCH_MAXPARMS = 19;

// The sample request handed to the game, seven words.
struct SPCH_REQUEST {
    uint32_t bank;     // index in the bank table
    uint32_t offset;   // bytes into the bank's data
    uint32_t size;     // bytes
    uint32_t key;      // event key
    uint32_t channel;  // channel of the event's binding
    uint32_t secondId; // the bank's second identifier
    uint32_t datId;    // byte 9 of the event data
};

typedef int32_t (*SPCH_ERRORFN)(const char* message);
typedef void (*SPCH_DEBUGFN)(const char* message);
typedef uint32_t (*SPCH_TICKFN)();
typedef void (*SPCH_REQUESTFN)(const SPCH_REQUEST* request);
// 1 true, 0 false, negative unknown.
typedef int32_t (*SPCH_RULETESTFN)(uint32_t key, int32_t ruleId, int32_t value, int32_t binding);
typedef void (*SPCH_RULENOTIFYFN)(uint32_t key, int32_t ruleId, int32_t value, int32_t binding);
// Negative skip, 0 last try, positive try again. May change the parameter record.
typedef int32_t (*SPCH_REPARMFN)(int32_t attempt, int32_t* record);
// 1 accepts the event.
typedef int32_t (*SPCH_EVENTRULEFN)(uint32_t key);
typedef void (*SPCH_FLUSHFN)(const uint8_t* buffer, uint32_t used);
typedef int32_t (*SPCH_POSTFN)(uint32_t key, int32_t count, ...);

// The game fills the first three words.
struct SPCH_CALLBACKS {
    SPCH_ERRORFN error;
    SPCH_DEBUGFN debug;
    SPCH_TICKFN gettick;
    uint32_t tickOffset;
};

// Set-up.
int32_t SPCH_Init(SPCH_REQUESTFN request, uint32_t cycle, uint32_t dataRate);
void SPCH_Deinit();
int32_t SPCH_Reinit(uint32_t cycle);
SPCH_CALLBACKS* SPCH_GetCallbacks();
void SPCH_InitRuleCallbacks(SPCH_RULETESTFN test, SPCH_RULENOTIFYFN notify);
void SPCH_InitReparmCallback(SPCH_REPARMFN reparm);
void SPCH_InitEventRuleCallback(SPCH_EVENTRULEFN rule);
void SPCH_InitEvlog(uint8_t* buffer, uint32_t size, SPCH_FLUSHFN flush);
void SPCH_SetFilter(int32_t setting, uint32_t channel);
uint32_t SPCH_MakeEventKey(uint32_t firstId, uint32_t secondId, uint32_t eventId);

// Events.
extern SPCH_POSTFN SPCH_PostEvent;  // the posting pointer; SPCH_AddEvent after SPCH_Init
int32_t SPCH_AddEvent(uint32_t key, int32_t count, ...);
void SPCH_ClearEventQueue();
int32_t SPCH_Play(uint32_t channel);
int32_t SPCH_PlayLast(uint32_t channel);

// Event data and banks. Images stay owned by the caller and must outlive their binding; bank
// images are written (cycle bits, repeat queue).
int32_t SPCH_BindData(const void* image, uint32_t size, int32_t channel);
int32_t SPCH_UnbindData(const void* image, int32_t channel);
uint32_t SPCH_DataRate(uint32_t sampleRate, uint32_t bits, uint32_t compression);
uint32_t SPCH_BankMemSize(uint32_t count);
void SPCH_InitBankMem(uint32_t count, void* memory);
int32_t SPCH_AddBank(void* image, uint32_t size);
void* SPCH_GetBank(int32_t index);
void iSPCH_FreeBank(int32_t index);
// 0xFFFF as second identifier matches any; -1 when absent.
int32_t iSPCH_FindBank(uint32_t bankId, uint32_t secondId);
