/*
 * One global record is reset by AuditRecord_Init, given its numbers by AuditRecord_SetResult and
 * appended as text by AuditRecord_Write.
 */
#include "source/utilities/led/auditrecord.h"

#include <cstdio>
#include <cstring>

#include "port/fs/path.h"

AuditRecord gAuditRecord;

void AuditRecord_Init() {
    std::memset(gAuditRecord.name, 0, sizeof gAuditRecord.name);
    std::strcpy(gAuditRecord.name, "RESULTS");
    gAuditRecord.type = kAuditTypeResult;
    // Points into the global itself, so a copy of the struct would still refer to the global's
    // time.
    gAuditRecord.data = &gAuditRecord.time;
    gAuditRecord.time = 0.0f;
    gAuditRecord.completion = 0;
}

void AuditRecord_SetResult(float time, int32_t completion) {
    gAuditRecord.time = time;
    gAuditRecord.completion = completion;
}

void AuditRecord_Write() {
    FILE* file = Fs_fopen("Aduits.txt", "a+");
    if (!file) return;
    std::fprintf(file, "%s\n", gAuditRecord.name);
    std::fprintf(file, "AUDIT_TYPE_RESULT\n");
    std::fprintf(file, "Time %.2f\n", double(gAuditRecord.time));
    // The integer goes through double to suit %.2f: 3 is written as "3.00".
    std::fprintf(file, "Complete %.2f\n", double(gAuditRecord.completion));
    std::fclose(file);
}
