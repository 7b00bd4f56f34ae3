// The launcher shell's sink file as the game writes it: each record behind a 4-byte
// little-endian length. A record is {size, record id} and then fields of {length with the
// 12-byte head, field id, 0, data}; the top byte of an id says what it is (0xD9 a record, 0xD1 a
// field of one number, 0xCD a field of text).
#pragma once

#include <string>

#include "tools/datakit/lib/big.h"

namespace datakit {

// Looks like a sink file: its first record's length and size words agree and its id is a record's.
bool IsShellSink(const Bytes& file);
// The records field by field, one line each; false (with what was listed so far in out) when a
// length or size does not fit.
bool DescribeShellSink(const Bytes& file, std::string* out, std::string* error);

}  // namespace datakit
