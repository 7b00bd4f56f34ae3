// The texture converter: learns which texture formats and sizes the graphics device takes,
// remembers them in "TexConv.ini", and converts shapes (and whole shape banks) into the format
// that suits their alpha content and the size the device allows. Converted banks are kept
// beside their archive as ".cfs" files; the offline tools rebuild whole BIG archives.
// Failures raise the game's assert report and go on. Main thread only.
#pragma once

#include <cstdint>

#include "cmn/tarn/shape.h"

struct DEVINFO;
class TextureConversion;

enum TexConvError : uint32_t {
    TCE_Ok = 0,
    TCE_NotRead = 2,      // capabilities were never read
    TCE_NoDevice = 3,     // no graphics device
    TCE_OutOfMemory = 8,  // a buffer or the destination is too small, or a file cannot be loaded
};

// Alpha classes of a shape.
enum { TC_ALPHA_NONE = 0, TC_ALPHA_ONEBIT = 1, TC_ALPHA_GRADED = 2 };

enum : uint32_t {
    TC_WORKBUFFER_SIZE = 0x500000,
    TC_TEMPBUFFER_SIZE = 0x500000,
    TC_FORMAT_SLOTS = 36,  // as DEVINFO::texformats
    TC_FORMAT_ROWS = 12,
};

// One conversion's options: made on the stack around a conversion, it is the converter's
// current options until it goes.
class TexConvOptions {
public:
    explicit TexConvOptions(TextureConversion* converter);
    ~TexConvOptions();
    TexConvOptions(const TexConvOptions&) = delete;
    TexConvOptions& operator=(const TexConvOptions&) = delete;

    void SetOption6(bool on) { mOption6 = on; }  // build mipmaps
    void SetOption7(bool on) { mOption7 = on; }  // halve every texture
    void SetOption8(bool on) { mOption8 = on; }  // halve DXT art the device cannot take
    void SetOption9(bool on) { mOption9 = on; }  // count loading progress per shape

    TextureConversion* mTC;
    uint8_t mOption4 = 0;  // examine pixels for alpha when checking
    uint8_t mOption5 = 0;  // examine pixels and unpack packed or DXT art when converting
    uint8_t mOption6 = 0;
    uint8_t mOption7 = 0;
    uint8_t mOption8 = 0;
    uint8_t mOption9 = 0;

private:
    friend class TextureConversion;
    struct Default {};
    TexConvOptions(TextureConversion* converter, Default) : mTC(converter) {}
};

class TextureConversion {
public:
    TextureConversion();
    TextureConversion(const char* fileName, const char* folder);
    ~TextureConversion();
    TextureConversion(const TextureConversion&) = delete;
    TextureConversion& operator=(const TextureConversion&) = delete;

    // Capabilities.
    uint32_t ReadIni(const char* fileName, const char* folder);
    uint32_t ReadDevice();
    // The capabilities of a device information record (what ReadDevice reads).
    uint32_t ReadDeviceInfo(const DEVINFO* info);
    uint32_t WriteIni(const char* fileName, const char* folder) const;
    bool IsValid() const { return mState != 2; }
    bool SameCaps(const TextureConversion& other) const;
    bool CapsDiffer(const TextureConversion& other) const { return !SameCaps(other); }
    bool SupportsFormat(uint32_t format) const;
    bool SupportsShapeType(int type) const;
    bool SupportsDXT3() const { return SupportsShapeType(SHP_DXT3); }
    void ChooseFormats();
    uint32_t ChooseFormat(int sourceBits, int alphaClass) const;

    // Shape checks.
    static int Type(const SHAPE* shp) { return shp->type & 0x7F; }
    static int AlphaClass(const SHAPE* shp, bool examine);
    void FitSize(int* width, int* height) const;
    bool NeedsConversion(const SHAPE* shp) const;
    bool BankNeedsConversion(const void* bank) const;

    // Shapes.
    uint32_t ConvertShape(const SHAPE* source, SHAPE* destination, uint32_t wantedFormat, uint32_t* room, float scale);
    uint8_t* ConvertOneShape(const SHAPE* source, uint8_t* destination, uint32_t room, bool examine, bool atlas);
    static void ResampleShape(const SHAPE* source, SHAPE* destination, int width, int height);

    // Banks.
    uint32_t ReserveBuffer(uint32_t minimum);
    uint8_t* ConvertBank(const void* source, uint8_t* destination, uint32_t room);
    uint32_t ConvertBankToBuffer(const void* source, uint8_t* buffer, uint32_t* size);
    // A bank of size bytes, checked first; a converted copy in the current memory class, or null.
    void* ConvertShapeFile(const void* source, uint32_t size);

    // Offline tools.
    uint32_t ConvertBigFile(const char* destinationPath, const char* sourcePath, uint8_t* buffer, uint32_t room,
                            int memClass, uint32_t loadFlags);
    uint32_t ConvertShapeFileToFile(const char* fileName, const char* destinationFolder, const char* sourceFolder,
                                    uint8_t* buffer, uint32_t room, uint32_t loadFlags);
    void ConvertDirectory(const char* destinationFolder, const char* sourceFolder, uint8_t* buffer, uint32_t room,
                          uint32_t loadFlags);
    void ConvertDirectoryAll(const char* destinationFolder, const char* sourceFolder, uint8_t* buffer,
                             uint32_t room, uint32_t loadFlags);

    // The shared temporary buffer (leased through TexConvTempBuffer).
    void SetTempBufferSize(uint32_t size);
    // Frees the temporary buffer unless it is leased.
    void ReleaseTempBuffer();

    TexConvOptions* GetOptions() const { return mOptions; }
    void SetOptions(TexConvOptions* options) { mOptions = options; }
    TexConvOptions* GetDefaultOptions() { return &mDefaultOptions; }
    uint32_t GetWorkBufferSize() const { return mWorkBufferSize; }
    uint32_t GetState() const { return mState; }

    // The format table.
    static const char* FormatName(uint32_t format);
    static int FormatBits(uint32_t format);
    static int FormatToShapeType(uint32_t format);
    static uint32_t ShapeTypeToFormat(int type);
    static uint32_t NameToFormat(const char* name);
    static bool IsDXTFormat(uint32_t format);
    static int FormatClutDepth(uint32_t format);

    uint8_t* mWorkBuffer = nullptr;
    uint32_t mWorkBufferSize = 0;
    uint32_t mState = 2;
    uint8_t mPowerOf2 = 0;
    uint8_t mSquareOnly = 0;
    uint32_t mMaxTextureWidth = 0;
    uint32_t mMaxTextureHeight = 0;
    uint32_t mCrc = 0;
    TexConvOptions* mOptions = nullptr;
    TexConvOptions mDefaultOptions;
    uint8_t* mTempBuffer = nullptr;
    uint32_t mTempBufferSize = 0;
    uint32_t mTempBufferRefCount = 0;
    uint32_t mFormats[TC_FORMAT_SLOTS] = {};

private:
    void Clear();
    void ResetFormatChoice();
    uint32_t mPreferred[2][3] = {};
    // Set when the last failed bank conversion ran out of room (a larger buffer may help).
    bool mRoomShort = false;
};

// The one converter of the program: the render start reads the device into it, the loaders
// convert through it.
extern TextureConversion gTextureConversion;
// True when the converter supports the texture format.
bool TexConv_IsFormatSupported(uint32_t format);

// A lease of the converter's shared temporary buffer: one at a time.
class TexConvTempBuffer {
public:
    explicit TexConvTempBuffer(TextureConversion* converter);
    ~TexConvTempBuffer();
    TexConvTempBuffer(const TexConvTempBuffer&) = delete;
    TexConvTempBuffer& operator=(const TexConvTempBuffer&) = delete;

    uint8_t* GetBuffer() const { return mTC->mTempBuffer; }
    uint32_t GetSize() const { return mTC->mTempBufferSize; }
    void CopyIn(const void* source, uint32_t count);
    void CopyOut(void* destination, uint32_t count) const;

private:
    TextureConversion* mTC;
};

// The converted bank of a shape file of an archive, from the ".cfs" file beside the archive
// when one is there and sound, else converted (and then cached). A "persist shape" block of
// CLASS_TRACK owned by the caller, or null.
void* ConvertShapeFileFromViv(const char* archivePath, const char* shapeFileName);

// BIG archives built in memory, in the memory manager's current class. All numbers big-endian.
void* BigFile_New();
// Adds an entry (every entry's data on a multiple of alignment); the archive (possibly moved),
// or null when out of memory (the old block is then still the caller's). A null archive starts
// a new one.
void* QvSBIG_add(void* archive, const char* name, uint32_t size, const void* data, uint32_t alignment);
