// Record runs: the local player's best run on a track with one car, difficulty, direction and
// lap count. A run keeps the race time at every 5 units of race distance, the car's speed there,
// the car's place and orientation at every simulation step, its finish time and the lap split
// times, and lives in a ".bin" file of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CarRecordTracking {
public:
    enum { MAX_SLICE_TIMES = 10000, kMaxStates = 25200, kStateSize = 18, kNameSize = 11 };
    enum { kSplitLaps = 10, kSplitsPerLap = 25 };
    // The file: run time, slice times and speeds, difficulty, car, colour, states, run time
    // again and the split times; a player's name of 11 bytes may follow.
    enum : uint32_t {
        kFileSize = 4 + 2 * MAX_SLICE_TIMES * 4 + 12 + kMaxStates * kStateSize + 4 + kSplitLaps * kSplitsPerLap * 4
    };
    static constexpr float kSliceLength = 5.0f;
    static constexpr float kNoRecordTime = 100000.0f;

    // One simulation step of the car: its position and orientation quaternion (x, y, z, w).
    struct State {
        uint8_t bytes[kStateSize];
        void Pack(const float position[3], const float quaternion[4]);
        void Unpack(float position[3], float quaternion[4]) const;
    };

    CarRecordTracking();

    // Back to the first slice, as the race interface starts.
    void ResetSlices();
    // i outside 0..9999 asserts and does nothing. Once the race has started the first local
    // human car's speed is kept beside the time.
    void SetSliceTime(int i, float time);
    float GetSliceTime(int i) const;
    float GetSliceSpeed(int i) const;

    // Every AI pass, on the current run: the slices the first local human car has reached.
    void Track();
    // The current run against the record at the latest slice: true when ahead; the difference
    // (current minus record) goes to difference.
    bool IsAhead(float* difference) const;
    // Every simulation step once the race has started: the current run keeps the car's state,
    // the record drives its car from its own.
    void RecordState();
    void PlayState();
    // One more recorded state; none past the last entry but one.
    void AddState(const float position[3], const float quaternion[4]);

    // The file of the race's record run (the current run's car and set-up); a file that cannot be
    // written is skipped.
    void Write();
    // The record of the race: without a file every slice takes 100000.0 and any run beats it.
    void Read();
    // "rename.bat": a rename line for every track, difficulty, vehicle and lap count.
    static void WriteRenameBatch();
    // The file's name for the race: the folder, the track number, the first local human's car
    // and difficulty, and the direction and laps of the set-up.
    static bool BuildFileName(char* out, size_t size, const char* folder, int track);

    // The file image of this run with the given split times (kSplitLaps x kSplitsPerLap) and the
    // first local human's set-up; states past the recorded ones repeat the last.
    std::vector<uint8_t> Serialise(const float* splitTimes, int difficulty, int carId, int colour) const;
    // Takes a file image; fields past the end of a short file stay as they were. Splits, when
    // given, receive the split times present; name (12 bytes) the trailing name bytes, ended.
    void Deserialise(const uint8_t* data, size_t size, float* recordTime, float* splitTimes, char* name,
                     bool* hasName);

    // Whether the image's car is in the vehicle table (an image too short to name one is).
    static bool IsKnownCar(const uint8_t* data, size_t size);

    int GetSliceCount() const { return m_sliceCount; }
    float GetNextSliceDistance() const { return m_nextSliceDistance; }
    bool GetAhead() const { return m_ahead != 0; }
    bool IsLoaded() const { return m_loaded != 0; }
    bool HasStates() const { return m_hasStates != 0; }
    float GetRunTime() const { return m_runTime; }
    void SetRunTime(float time) { m_runTime = time; }
    int GetStateCount() const { return m_stateCount; }
    const State& GetState(int i) const { return m_states[i < 0 ? 0 : i >= kMaxStates ? kMaxStates - 1 : i]; }
    int GetCarId() const { return m_carId; }
    int GetColour() const { return m_colour; }
    int GetDifficulty() const { return m_difficulty; }

    // The wall collision's report for the run's car: 0 when a test point met no wall.
    void SetWallContact(int touching) { m_wallContact = touching; }
    int GetWallContact() const { return m_wallContact; }

private:
    float m_sliceTimes[MAX_SLICE_TIMES];
    float m_sliceSpeeds[MAX_SLICE_TIMES];
    int32_t m_sliceCount;
    float m_nextSliceDistance;
    uint8_t m_ahead;
    uint8_t m_loaded;
    float m_runTime;
    State m_states[kMaxStates];
    uint8_t m_hasStates;
    int32_t m_stateCount;
    int32_t m_carId = 0;
    int32_t m_colour = 0;
    int32_t m_difficulty = 0;
    int m_wallContact = 0;
};

// The run of the first local human car in the current race.
CarRecordTracking* CarRecordTracking_CurrentRun();
// The record run of the race, read as the race is set up.
CarRecordTracking* CarRecordTracking_Record();
