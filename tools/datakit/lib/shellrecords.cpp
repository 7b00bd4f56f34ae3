/*
 * Turns a sink file into readable text, one line per record and per field. DescribeShellSink walks
 * the length-prefixed records and hands each to DescribeRecord, which walks the fields and lets
 * FieldValue format the data. Each level checks a length against the bytes left before reading
 * further, and the first misfit ends the listing with an error.
 */
#include "tools/datakit/lib/shellrecords.h"

#include <cstdio>

namespace datakit {

namespace {

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// One field's value as its kind says.
std::string FieldValue(const Bytes& b, size_t at, uint32_t id, uint32_t dataSize) {
    const uint32_t kind = id >> 24;
    // A number field of another size falls through to the byte dump below.
    if (kind == 0xD1 && dataSize == 4) return std::to_string(Le32(b, at));
    if (kind == 0xCD) {
        std::string text;
        // Text ends at its first zero byte or at the end of the field, whichever comes first.
        for (size_t i = 0; i < dataSize && b[at + i]; ++i) text += char(b[at + i]);
        return "\"" + text + "\"";
    }
    std::string bytes;
    for (size_t i = 0; i < dataSize; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", b[at + i]);
        bytes += hex;
    }
    return bytes;
}

bool DescribeRecord(const Bytes& b, size_t start, uint32_t length, int index, std::string* out, std::string* error) {
    // The length test comes first, so the size word and the id are read only when both lie inside
    // the record.
    if (length < 8 || Le32(b, start) != length) {
        *error = "record " + std::to_string(index) + ": its size word does not match its length " +
                 std::to_string(length);
        return false;
    }
    *out += "record " + std::to_string(index) + ": " + std::to_string(length) + " bytes, id " + Hex(Le32(b, start + 4)) + "\n";
    // A 24-byte record has 8 bytes of head and room for one field of 16: its 12-byte head and 4
    // bytes of data.
    for (size_t at = start + 8; at < start + length;) {
        const size_t left = start + length - at;
        const uint32_t fieldLength = left >= 12 ? Le32(b, at) : 0;
        // Refusing lengths below 12 keeps the data size from wrapping below zero and makes sure
        // the loop moves forward.
        if (left < 12 || fieldLength < 12 || fieldLength > left) {
            *error = "record " + std::to_string(index) + ": a field at byte " + std::to_string(at - start) +
                     " runs past the record";
            return false;
        }
        const uint32_t id = Le32(b, at + 4);
        *out += "  field " + Hex(id) + " (" + std::to_string(fieldLength) + " bytes): " +
                FieldValue(b, at + 12, id, fieldLength - 12) + "\n";
        at += fieldLength;
    }
    return true;
}

}  // namespace

bool IsShellSink(const Bytes& file) {
    // Byte 11 is the top byte of the little-endian id at 8 to 11, behind the length and size
    // words. Only the first record's head is looked at.
    return file.size() >= 12 && Le32(file, 0) == Le32(file, 4) && Le32(file, 0) >= 8 && file[11] == 0xD9;
}

bool DescribeShellSink(const Bytes& file, std::string* out, std::string* error) {
    int index = 0;
    // An empty file has no records and succeeds with nothing listed.
    for (size_t at = 0; at < file.size(); ++index) {
        if (file.size() - at < 4) {
            *error = "a record length is cut off at byte " + std::to_string(at);
            return false;
        }
        const uint32_t length = Le32(file, at);
        at += 4;
        // Compares with what is left instead of adding to the position, so a huge length cannot
        // overflow the test.
        if (length > file.size() - at) {
            *error = "record " + std::to_string(index) + " claims " + std::to_string(length) + " bytes; only " +
                     std::to_string(file.size() - at) + " follow";
            return false;
        }
        if (!DescribeRecord(file, at, length, index, out, error)) return false;
        at += length;
    }
    return true;
}

}  // namespace datakit
