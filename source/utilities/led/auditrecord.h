// The cabinet's audit result record: one global record that can be appended to "Aduits.txt" in
// the working folder as four text lines (name, type, time, completion).
#pragma once

#include <cstdint>

enum : uint32_t { kAuditTypeResult = 1 };

struct AuditRecord {
    char name[256];
    uint32_t type;
    void* data;  // the start of the type's data: the time field
    float time;
    int32_t completion;
};

extern AuditRecord gAuditRecord;

// "RESULTS", kAuditTypeResult, time and completion 0.
void AuditRecord_Init();
void AuditRecord_SetResult(float time, int32_t completion);
// Appends the record's four lines; a file that cannot be opened is skipped.
void AuditRecord_Write();
