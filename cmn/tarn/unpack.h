// The library's packed data format: a two-byte pack code (code byte, 0xFB), the unpacked size,
// then commands that copy literal bytes or repeat bytes already written.
//
// Code byte: bit 7 makes the size fields 4 bytes wide (else 3, big-endian); bit 0 means a
// compressed-size field comes first (skipped); the rest names the method. Methods 0x10 and 0x90
// decode here; further methods only report their unpacked size.
//
// Commands by first byte b0 (then b1, b2, b3); literals follow the command and come before the
// back-copy, whose distance 1 is the byte just written:
//   00-7F  2 bytes  b0&3 literals, copy ((b0>>2)&7)+3,          distance ((b0&0x60)<<3)+b1+1
//   80-BF  3 bytes  b1>>6 literals, copy (b0&0x3F)+4,           distance ((b1&0x3F)<<8)+b2+1
//   C0-DF  4 bytes  b0&3 literals, copy ((b0&0x0C)<<6)+b3+5,    distance ((b0&0x10)<<12)+(b1<<8)+b2+1
//   E0-FB  1 byte   ((b0&0x1F)<<2)+4 literals
//   FC-FF  1 byte   b0&3 literals, then the stream ends
//
// The decoder never writes outside the destination nor reads outside the source: a stream
// whose copies reach before the start or past the unpacked size, or that runs off its source,
// stops and gives 0.
//
// Which form for what: the forms that take a source length (unpackbuffer, unpackbufferquiet,
// unpacksizebuffer, unpackable, unpacklengthbuffer) are the only ones for data from a file or
// the network. The others (unpack, unpackquiet, unpacksize, unpacksizequiet, unpacklength,
// unpackdecode) read the source until its end command, wherever that lies: only for streams
// this program has already checked or made itself.
#pragma once

#include <cstdint>

enum {
    UNPACK_MAXHEADER = 10,
    // The most bytes one source byte can give: the long back-copy writes 1,028 from 4.
    UNPACK_MAXEXPANSION = 257,
};

// Decode into a destination of the unpacked size (unpacksize); the unpacked size, or 0 (bad
// pack code or broken stream; unpack prints while SYS_reporterrors is on). The source is read
// up to its end command, unbounded.
int unpack(void* destination, const void* source);
int unpackquiet(void* destination, const void* source);
// The same for a source of srclength bytes and a destination of dstsize bytes (a header size
// above dstsize is refused).
int unpackbuffer(void* destination, int dstsize, const void* source, int srclength);
int unpackbufferquiet(void* destination, int dstsize, const void* source, int srclength);

// Unpacked size of a stream of any known method, 0 otherwise (unpacksize prints).
int unpacksize(const void* source);
int unpacksizequiet(const void* source);
// The same reading at most srclength bytes of the header; 0 when it does not fit.
int unpacksizebuffer(const void* source, int srclength);
// True when the source holds a stream that unpack decodes (method 0x10 or 0x90).
bool unpackable(const void* source, int srclength);

// Unpacked size; stores the bytes the stream occupies (header, commands, final literals),
// found by walking the commands without writing. 0 for a stream that does not decode (the
// stored length, 0 too, tells it from a sound stream of unpacked size 0). Unbounded.
int unpacklength(const void* source, int* compressedlength);
// The same within srclength bytes of source.
int unpacklengthbuffer(const void* source, int srclength, int* compressedlength);
// The decoder: the header's unpacked size, with the source bytes read stored; 0 as unpack.
int unpackdecode(void* destination, const void* source, int* consumed);
