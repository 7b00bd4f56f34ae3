/*
 * Samples the first local human car's race into slice times, speeds and poses, compares the run
 * with a stored record and moves such data between memory and disk. Track takes a slice as the car
 * passes each distance mark and keeps the slice counts of run and record equal, which lets IsAhead
 * compare the same stretch. RecordState appends one pose a call, and PlayState finds poses again
 * by race tick. Serialise and Deserialise share one fixed byte layout and have to change together.
 * ResetSlices belongs before each new race.
 */
#include "source/sim/race/carrecordtracking.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/vecmath.h"
#include "port/fs/path.h"
#include "port/win/file.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netpos.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/bytes.h"

namespace {

// Set once the first local human car's finish went into the run; cleared for each race.
bool gFinishTaken = false;

VehicleId* VehicleTable() {
    VehicleManager* manager = systemManager() ? vehicleManager() : nullptr;
    return manager ? manager->GetVehicleIdTable() : nullptr;
}


// Little-endian fields, one byte at a time.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

// Reads fields in order while the data lasts.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool Has(size_t n) const { return pos + n <= size; }
    // On failure neither pos nor the output changes, so a caller can stop at the first missing
    // field and keep what came before.
    bool U32(uint32_t* v) {
        if (!Has(4)) return false;
        *v = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
             uint32_t(data[pos + 3]) << 24;
        pos += 4;
        return true;
    }
    bool Float(float* f) {
        uint32_t v;
        if (!U32(&v)) return false;
        std::memcpy(f, &v, 4);
        return true;
    }
};

int16_t QuatWord(float q) {
    // The stored unit is 1/16384: 1.0 becomes 65536, then 16384, and Unpack multiplies it by 4 /
    // 65536 back to 1.0. Values from 2 up are held at 32767 instead of wrapping to a negative
    // word.
    const long v = std::lround(double(q) * 65536.0) >> 2;
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The whole image goes to a file beside the record, which then takes the record's place: a
// failed or cut-short write leaves the record before as it was.
bool WriteReplacing(const char* path, const std::vector<uint8_t>& image) {
    char temporary[270];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    FILE* f = Fs_fopen(temporary, "wb");
    if (!f) return false;
    const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as much as the
    // write's.
    const bool closed = std::fclose(f) == 0;
    if (written && closed && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileA(temporary);
    return false;
}

}  // namespace

// Fills 18 bytes: three position words at 0, their fractions at 6, a zero at 9 and four quaternion
// words from 10. Records on disk hold these bytes as they are, so a change here breaks existing
// files.
void CarRecordTracking::State::Pack(const float position[3], const float quaternion[4]) {
    uint16_t words[3];
    uint8_t fractions[3];
    NetPos_Pack(position, words, fractions);
    for (int i = 0; i < 3; ++i) {
        BYTES_put16(bytes + 2 * i, words[i]);
        bytes[6 + i] = fractions[i];
    }
    bytes[9] = 0;
    for (int i = 0; i < 4; ++i) BYTES_put16(bytes + 10 + 2 * i, uint16_t(QuatWord(quaternion[i])));
}

void CarRecordTracking::State::Unpack(float position[3], float quaternion[4]) const {
    uint16_t words[3];
    uint8_t fractions[3];
    for (int i = 0; i < 3; ++i) {
        words[i] = BYTES_get16(bytes + 2 * i);
        fractions[i] = bytes[6 + i];
    }
    NetPos_Unpack(words, fractions, position);
    // The cast to int16_t brings the sign back: 0xE000 is -8192 and gives -0.5.
    for (int i = 0; i < 4; ++i) quaternion[i] = float(int16_t(BYTES_get16(bytes + 10 + 2 * i))) * 4.0f / 65536.0f;
}

CarRecordTracking::CarRecordTracking() {
    // -1 marks a slice not reached yet; IsAhead tests for exactly this value.
    for (float& t : m_sliceTimes) t = -1.0f;
    std::memset(m_sliceSpeeds, 0, sizeof m_sliceSpeeds);
    std::memset(m_states, 0, sizeof m_states);
    m_sliceCount = 0;
    m_nextSliceDistance = 0.0f;
    m_ahead = 0;
    m_runTime = -1.0f;
    m_loaded = 0;
    m_stateCount = 0;
    m_hasStates = 0;
}

// Only the counters and the finish flag go back. Slice times and speeds of an earlier race stay in
// their tables until new ones are written over them, and m_hasStates is kept.
void CarRecordTracking::ResetSlices() {
    m_sliceCount = 0;
    m_nextSliceDistance = 0.0f;
    // Each race records its own states and takes its own finish.
    m_stateCount = 0;
    gFinishTaken = false;
}

void CarRecordTracking::SetSliceTime(int i, float time) {
    SSASSERT(i >= 0 && i < MAX_SLICE_TIMES, "i >= 0 && i < MAX_SLICE_TIMES");
    if (i < 0 || i >= MAX_SLICE_TIMES) return;
    m_sliceTimes[i] = time;
    // Before the start the time is kept but no speed. The speed is stored without its sign, so a
    // car rolling backwards also counts.
    if (!SimClock::Get().IsRaceStarted()) return;
    CarManager* cars = carManager();
    const Car_tObj* car = cars ? cars->GetCar(getFirstLocalHumanCarIndex()) : nullptr;
    if (car) m_sliceSpeeds[i] = std::fabs(car->m_speed);
}

float CarRecordTracking::GetSliceTime(int i) const {
    SSASSERT(i >= 0 && i < MAX_SLICE_TIMES, "iIx >= 0 && iIx < MAX_SLICE_TIMES");
    return i >= 0 && i < MAX_SLICE_TIMES ? m_sliceTimes[i] : -1.0f;
}

float CarRecordTracking::GetSliceSpeed(int i) const {
    SSASSERT(i >= 0 && i < MAX_SLICE_TIMES, "iIx >= 0 && iIx < MAX_SLICE_TIMES");
    return i >= 0 && i < MAX_SLICE_TIMES ? m_sliceSpeeds[i] : 0.0f;
}

// Takes at most one slice a call, so a car that jumps ahead catches up over the next calls. The
// new count is stored in the object CarRecordTracking_CurrentRun returns, so this has to be called
// on that object.
void CarRecordTracking::Track() {
    CallTrace_Note("CarRecordTracking::Track");
    const int car = getFirstLocalHumanCarIndex();
    AI::RacerBase* racer = AI::System::findCarBase(aiSystem(), car);
    Race* race = CurrentRace();
    if (!racer || !race) return;
    if (racer->hasFinished()) {
        if (gFinishTaken) return;
        gFinishTaken = true;
        const float time = race->GetFinishTime(car);
        // The finish time fills the slot after the last slice without raising m_sliceCount, so
        // IsAhead goes on comparing the last full slice.
        if (m_sliceCount < MAX_SLICE_TIMES) SetSliceTime(m_sliceCount, time);
        m_runTime = time;
        return;
    }
    if (!(m_nextSliceDistance < racer->getRaceDistance())) return;
    if (m_sliceCount >= MAX_SLICE_TIMES) return;  // the run is longer than the slices can hold
    SetSliceTime(m_sliceCount, race->GetFinishTime(car));
    const int count = m_sliceCount + 1;
    CarRecordTracking_CurrentRun()->m_sliceCount = count;
    CarRecordTracking_Record()->m_sliceCount = count;
    // Worked out from the count rather than added up, so no rounding error gathers: after 3 slices
    // the next mark is 3 * kSliceLength.
    m_nextSliceDistance = float(count) * kSliceLength;
    float difference;
    m_ahead = IsAhead(&difference) ? 1 : 0;
}

// A negative difference means less time than the record: 30.5 against 31.0 gives -0.5 and true,
// while a tie is not ahead. With no slice taken the first slot is read, and -1 there gives a
// difference of 0 and false.
bool CarRecordTracking::IsAhead(float* difference) const {
    const CarRecordTracking* record = CarRecordTracking_Record();
    const float c = m_sliceTimes[m_sliceCount > 0 ? m_sliceCount - 1 : 0];
    const int r = record->m_sliceCount > 0 ? record->m_sliceCount - 1 : 0;
    if (c == -1.0f) {
        if (difference) *difference = 0.0f;
        return false;
    }
    const float d = c - record->m_sliceTimes[r < MAX_SLICE_TIMES ? r : MAX_SLICE_TIMES - 1];
    if (difference) *difference = d;
    return d != 0.0f && d < 0.0f;
}

// States carry no time of their own. PlayState uses the race tick as index, so this has to run
// once per tick from the start of the race for the playback to keep pace.
void CarRecordTracking::RecordState() {
    if (!SimClock::Get().IsRaceStarted()) return;
    CarManager* cars = carManager();
    const Car_tObj* car = cars ? cars->GetCar(getFirstLocalHumanCarIndex()) : nullptr;
    if (!car || !car->GetBody()) return;
    float q[4];
    m3toq4(Newton::GetOrientationMatrix(car->GetBody()), q);
    AddState(Newton::Getposition(car->GetBody()), q);
}

void CarRecordTracking::AddState(const float position[3], const float quaternion[4]) {
    // Stops one short of the array: kMaxStates - 1 states are kept, and Serialise fills the last
    // place with a copy.
    if (m_stateCount + 1 >= kMaxStates) {
        SSASSERT_EXPR(0, "0", "the run is longer than its states");
        return;
    }
    m_states[m_stateCount].Pack(position, quaternion);
    ++m_stateCount;
}

void CarRecordTracking::PlayState() {
    if (!SimClock::Get().IsRaceStarted() || !m_hasStates || !GameRules_GetGlobalFlag()) return;
    CarManager* cars = carManager();
    Car_tObj* car = cars ? cars->GetCar(ArgManager::IsSet(ARG_PLAYGHOST) ? 0 : 1) : nullptr;
    if (!car || !car->GetBody()) return;
    int entry = SimClock::Get().GetRaceTicks();
    if (entry > kMaxStates - 1) {
        SSASSERT_EXPR(0, "0", "the race is longer than the record's states");
        entry = kMaxStates - 1;
    }
    if (entry < 0) entry = 0;
    float position[3], q[4], m[9];
    m_states[entry].Unpack(position, q);
    q4tom3(q, m);
    Newton::Setposition(car->GetBody(), position);
    Newton::SetOrientation(car->GetBody(), m);
}

// Each mix of track, car, difficulty, direction and laps has its own file, such as
// records\cabinet\track3_car_abc_diff1_mirror0_laps2.bin. In a tournament folder and track are
// ignored, and ARG_TRACK is used. On false out must not be used: either no car name was found or
// the path did not fit.
bool CarRecordTracking::BuildFileName(char* out, size_t size, const char* folder, int track) {
    GameRules* rules = gameRules();
    VehicleId* vehicles = VehicleTable();
    const int car = getFirstLocalHumanCarIndex();
    const CarSlot* slot = rules ? rules->GetCarSlot(car) : nullptr;
    const char* name = slot && vehicles ? vehicles->GetName(slot->mVehicleId) : nullptr;
    if (!name) return false;
    const int difficulty = GetPlayerDifficulty(car);
    const int direction = rules->GetData(kDirection);
    const int laps = rules->GetData(kNumLaps);
    const int tournament = rules->GetData(kQxmTournament);
    int n;
    if (tournament)
        n = std::snprintf(out, size, "%s\\track%d_tournament%d_player%d_car_%s_diff%d_mirror%d_laps%d.bin",
                          "records\\tournament", ArgManager::GetInt(ARG_TRACK), tournament, ArgManager::GetInt(ARG_PLAYERTOURNYNUMBER),
                          name, difficulty, direction, laps);
    else
        n = std::snprintf(out, size, "%s\\track%d_car_%s_diff%d_mirror%d_laps%d.bin", folder, track, name, difficulty,
                          direction, laps);
    return n > 0 && size_t(n) < size;
}

// The layout is run time, slice times, slice speeds, difficulty, car, colour, states, run time
// again and split times. The second copy of the run time is the one Deserialise hands back as the
// record time.
std::vector<uint8_t> CarRecordTracking::Serialise(const float* splitTimes, int difficulty, int carId,
                                                  int colour) const {
    std::vector<uint8_t> out;
    out.reserve(kFileSize);
    PutFloat(out, m_runTime);
    for (float t : m_sliceTimes) PutFloat(out, t);
    for (float s : m_sliceSpeeds) PutFloat(out, s);
    Put32(out, uint32_t(difficulty));
    Put32(out, uint32_t(carId));
    Put32(out, uint32_t(colour));
    // A loaded run that records nothing of its own keeps the states it read.
    const int recorded = m_hasStates && m_stateCount == 0 ? int(kMaxStates) : m_stateCount;
    State blank = {};
    for (int i = 0; i < kMaxStates; ++i) {
        // Unused places repeat the last state, so a playback longer than the run holds the car at
        // its end pose; with nothing recorded they are zero.
        const State& s = i < recorded ? m_states[i] : recorded > 0 ? m_states[recorded - 1] : blank;
        out.insert(out.end(), s.bytes, s.bytes + kStateSize);
    }
    PutFloat(out, m_runTime);
    for (int i = 0; i < kSplitLaps * kSplitsPerLap; ++i) PutFloat(out, splitTimes ? splitTimes[i] : 0.0f);
    return out;
}

bool CarRecordTracking::IsKnownCar(const uint8_t* data, size_t size) {
    if (size < 80012) return true;  // too short to name one
    // The car id follows the run time's 4 bytes, two slice tables of 40000 bytes each and the
    // difficulty's 4, which makes 80008; the offset has to move with MAX_SLICE_TIMES.
    Reader car{data, size, 80008};
    uint32_t id = 0;
    car.U32(&id);
    VehicleId* vehicles = VehicleTable();
    return vehicles && vehicles->GetName(int32_t(id));
}

// Stops at the first field the data lacks and leaves the later ones alone, so members may be
// partly replaced; Read calls it only with at least kFileSize bytes. name needs room for kNameSize
// + 1 characters.
void CarRecordTracking::Deserialise(const uint8_t* data, size_t size, float* recordTime, float* splitTimes,
                                    char* name, bool* hasName) {
    if (hasName) *hasName = false;
    Reader r{data, size};
    if (!r.Float(&m_runTime)) return;
    for (int i = 0; i < MAX_SLICE_TIMES; ++i) {
        float t;
        if (!r.Float(&t)) return;
        m_sliceTimes[i] = t;
    }
    for (float& s : m_sliceSpeeds)
        if (!r.Float(&s)) return;
    uint32_t v;
    if (!r.U32(&v)) return;
    m_difficulty = int32_t(v);
    if (!r.U32(&v)) return;
    m_carId = int32_t(v);
    if (!r.U32(&v)) return;
    m_colour = int32_t(v);
    const size_t stateBytes = size_t(kMaxStates) * kStateSize;
    if (!r.Has(stateBytes)) return;
    std::memcpy(m_states, data + r.pos, stateBytes);
    r.pos += stateBytes;
    m_hasStates = 1;
    float time;
    if (!r.Float(&time)) return;
    if (recordTime) *recordTime = time;
    for (int i = 0; i < kSplitLaps * kSplitsPerLap; ++i) {
        float t;
        if (!r.Float(&t)) return;
        if (splitTimes) splitTimes[i] = t;
    }
    // The name is an optional tail that Serialise does not write, so a file without it is still a
    // whole record.
    if (r.Has(kNameSize) && name) {
        std::memcpy(name, data + r.pos, kNameSize);
        name[kNameSize] = 0;
        if (hasName) *hasName = true;
    }
    return;
}

void CarRecordTracking::Write() {
    GameRules* rules = gameRules();
    char path[260];
    if (!rules || !BuildFileName(path, sizeof path, "records\\cabinet", rules->GetData(kTrack))) return;
    // The launcher is told the record's name only whole.
    if (std::snprintf(gZadavaDodezeFileName, sizeof gZadavaDodezeFileName, "%s", path) >= int(sizeof gZadavaDodezeFileName))
        gZadavaDodezeFileName[0] = 0;
    Race* race = CurrentRace();
    float splits[kSplitLaps * kSplitsPerLap] = {};
    if (race)
        for (int lap = 0; lap < kSplitLaps; ++lap)
            for (int ix = 0; ix < kSplitsPerLap; ++ix)
                splits[lap * kSplitsPerLap + ix] = race->GetCheckPointLogic()->GetSplitTime(lap, ix);
    const int car = getFirstLocalHumanCarIndex();
    const CarSlot* slot = rules->GetCarSlot(car);
    const std::vector<uint8_t> image =
        Serialise(splits, AI::GetDifficulty(), slot ? slot->mVehicleId : 0, ArgManager::GetInt(ARG_COLOR));
    if (!WriteReplacing(path, image))
        DebugPrintf("CarRecordTracking: %s could not be written, the record before stays\n", path);
}

void CarRecordTracking::Read() {
    m_loaded = 0;
    m_hasStates = 0;
    char path[260];
    FILE* f = nullptr;
    const int track = ArgManager::GetInt(ARG_TRACK);
    if (BuildFileName(path, sizeof path, "records\\cabinet", track)) {
        f = Fs_fopen(path, "rb");
        GameRules* rules = gameRules();
        // No second try in a tournament: BuildFileName ignores the folder there and would give the
        // same path.
        if (!f && rules && !rules->GetData(kQxmTournament) &&
            BuildFileName(path, sizeof path, "records\\default", track))
            f = Fs_fopen(path, "rb");
    }
    std::vector<uint8_t> data;
    if (f) {
        uint8_t buffer[65536];
        size_t n;
        // Reading ends once more than a record and its name is held, so an oversized file is not
        // loaded whole.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && data.size() <= size_t(kFileSize) + size_t(kNameSize))
            data.insert(data.end(), buffer, buffer + n);
        std::fclose(f);
    }
    Race* race = CurrentRace();
    CheckPointLogic* splits = race ? race->GetCheckPointLogic() : nullptr;
    // The present record time and splits are the starting values, so a field Deserialise does not
    // reach is set back to itself.
    float recordTime = splits ? splits->GetRecordTime() : 0.0f;
    float table[kSplitLaps * kSplitsPerLap];
    for (int lap = 0; lap < kSplitLaps; ++lap)
        for (int ix = 0; ix < kSplitsPerLap; ++ix)
            table[lap * kSplitsPerLap + ix] = splits ? splits->GetRecordSplitTime(lap, ix) : 0.0f;
    char name[kNameSize + 1] = {};
    bool hasName = false;
    // A file cut short is no record: it would be taken as one and never beaten.
    const bool whole = f && data.size() >= kFileSize;
    if (f && !whole) DebugPrintf("CarRecordTracking: %s is shorter than a record, not read\n", path);
    // The record's car places the record's racer: a car the vehicle table lacks refuses the file.
    const bool known = whole && IsKnownCar(data.data(), data.size());
    if (whole && !known) DebugPrintf("CarRecordTracking: %s names no known car, not read\n", path);
    if (!known) {
        // IsAhead and GetSliceTime read this table with or without a file, so a refused one must
        // not leave the times of an earlier record in it.
        for (float& t : m_sliceTimes) t = kNoRecordTime;
        return;
    }
    Deserialise(data.data(), data.size(), &recordTime, table, name, &hasName);
    m_loaded = 1;
    if (splits) {
        splits->SetRecordTime(recordTime);
        for (int lap = 0; lap < kSplitLaps; ++lap)
            for (int ix = 0; ix < kSplitsPerLap; ++ix)
                splits->SetRecordSplitTime(lap, ix, table[lap * kSplitsPerLap + ix]);
    }
    ArgManager::SetValue(ARG_HIGHSCOREPLAYERNAME, hasName ? name : "Driver");
    ArgManager::SetFlag(ARG_HIGHSCOREPLAYERNAME, 1);
}

// Writes up to 11 x 3 x 24 x 3 = 2376 lines, all for the direction now set in the rules. The
// target carries no folder because the rename command takes a bare name there.
void CarRecordTracking::WriteRenameBatch() {
    FILE* f = Fs_fopen("rename.bat", "wt");
    if (!f) return;
    GameRules* rules = gameRules();
    VehicleId* vehicles = VehicleTable();
    const int direction = rules ? rules->GetData(kDirection) : 0;
    for (int track = 0; track <= 10; ++track)
        for (int difficulty = 0; difficulty <= 2; ++difficulty)
            for (int vehicle = 0; vehicle <= 23; ++vehicle) {
                const char* name =
                    vehicles && vehicle < vehicles->GetCount() ? vehicles->GetNameByIndex(vehicle) : nullptr;
                if (!name) continue;
                for (int laps = 0; laps <= 2; ++laps) {
                    char line[512];
                    std::snprintf(line, sizeof line,
                                  "rename %s\\track%d_car_%s_diff%d_mirror%d_laps%d.bin "
                                  "track%d_car_%s_diff%d_mirror%d_laps%d.bin",
                                  "records\\default", track, name, difficulty, direction, laps, track, name,
                                  difficulty, direction, laps);
                    std::fprintf(f, "%s\n", line);
                }
            }
    std::fclose(f);
}

// Both objects live in function statics: built at the first call and kept to the end of the
// program, so pointers to them can be held.
CarRecordTracking* CarRecordTracking_CurrentRun() {
    static CarRecordTracking run;
    return &run;
}

CarRecordTracking* CarRecordTracking_Record() {
    static CarRecordTracking record;
    return &record;
}
