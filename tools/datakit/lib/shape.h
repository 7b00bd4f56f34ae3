// The shape-bank (".fsh") writer: bank header, directory of 4-character names, and each shape
// as an image record followed by its chain of attached records (colour table, long name,
// comment, stampack record), every record on a 16-byte boundary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct ShapeSpec {
    std::string name;  // directory name, up to 4 characters (shorter ones are padded with zeros)
    uint8_t type = 0x7D;
    int width = 1, height = 1;
    int levels = 0;  // mip levels after the first
    bool swizzled = false;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // carried coordinates
    Bytes pixels;  // every level; empty: zeros of the size the image rule gives
    bool packed = false;  // pixel data packed (type bit 7)
    uint8_t clutType = 0;  // 0: no colour table
    int clutEntries = 0;
    Bytes clut;  // entries; empty: zeros
    bool hasLongName = false;
    std::string longName;
    bool hasComment = false;
    Bytes comment;
    bool hasStampack = false;
    uint16_t stampackLength = 0;  // the length field (0 reads as 64)
    bool stampackPayload = true;
    Bytes stampack;  // payload; empty: zeros
    // The pixels, or the colour entries, kept after the bank's last record: the record holds the
    // data-offset flag and the offset at its byte 16, and 0xEE in its own bytes after the header.
    // With apartAtOddByte they start at an odd byte of the bank.
    bool pixelsApart = false;
    bool clutApart = false;
    bool apartAtOddByte = false;
};

struct ShapeBankOptions {
    std::string signature = "SHPI";
    std::string version = "G264";  // a letter and three digits, or anything else
    int32_t count = -1;  // count field; -1 writes the real count
    bool packBank = false;  // the whole file packed
};

// Bits per pixel of the type codes the writer knows (15 counted as 16); 0 for others.
int ShapeTypeBits(uint8_t type);
// Image bytes of all levels, header excluded.
uint32_t ShapeImageBytes(uint8_t type, int width, int height, int levels);

bool ShapeBankBuild(const std::vector<ShapeSpec>& shapes, const ShapeBankOptions& options, Bytes* out,
                    std::string* error);
bool ShapeBankWriteFile(const std::string& path, const std::vector<ShapeSpec>& shapes,
                        const ShapeBankOptions& options, std::string* error);

}  // namespace datakit
