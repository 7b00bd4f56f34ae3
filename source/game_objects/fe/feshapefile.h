// GUI shape files: banks of images that layouts name as "[PLATFORM:FILE]SHAPE". A single bank
// holds one image per entry; an atlas bank holds the whole image in its entry "MAIN" and marks
// every other entry's rectangle of it with a 1 x 1 placeholder (position = corner, centre =
// size). Files and shapes are counted by their users and live in the drawing context's lists.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

struct SHAPE;
namespace Vexl {
class DrawTextured;
class TAR;
}  // namespace Vexl

enum { FESHAPEFILE_NONE = 0, FESHAPEFILE_SINGLE = 1, FESHAPEFILE_ATLAS = 2 };

// What a shape is drawn with: the view's rectangle in screen pixels and the textured drawer.
struct FEShapeView {
    GRect clip;
    Vexl::DrawTextured* drawer;
};

class FEDC;

class FEShape : public GObject {
public:
    // Takes a lock on the file through the drawing context that keeps it.
    FEShape(const GUIStr& name, uint32_t file, FEDC* context);
    ~FEShape() override;

    // Corners clockwise from the top-left, in screen pixels.
    virtual void Draw(const GPoint* corners, GColor colour, const FEShapeView& view) = 0;
    virtual void DrawUV(const GPoint* corners, GColor colour, const GTexCoord& a, const GTexCoord& b,
                        const FEShapeView& view) = 0;
    virtual void GetMetrics(GRect& rect, GPoint& hotSpot) const = 0;
    // Points the shape at another entry (and file); the shape is anonymous afterwards.
    virtual bool Set(SHAPE* entry, Vexl::TAR* texture, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint32_t file);
    virtual Vexl::TAR* GetTexture() const = 0;
    virtual bool GetUVRect(GTexCoord& topLeft, GTexCoord& bottomRight) const = 0;
    virtual void ReleaseFile();

    uint32_t GetHandle() const { return mHandle; }
    uint32_t GetFile() const { return mFile; }
    const GUIStr& GetName() const { return mName; }

    int32_t mLockCount = 1;

protected:
    // The strip corner 1, 2, 4, 3 with one texture coordinate per corner.
    static void DrawStrip(Vexl::TAR* texture, const GPoint* corners, GColor colour, const GTexCoord* uv,
                          const FEShapeView& view);

    uint32_t mHandle;
    GUIStr mName;
    uint32_t mFile;
    FEDC* mContext;
};

class FESingleShape : public FEShape {
public:
    FESingleShape(SHAPE* entry, const GUIStr& name, uint32_t file, FEDC* context);
    ~FESingleShape() override;

    void Draw(const GPoint* corners, GColor colour, const FEShapeView& view) override;
    void DrawUV(const GPoint* corners, GColor colour, const GTexCoord& a, const GTexCoord& b,
                const FEShapeView& view) override;
    void GetMetrics(GRect& rect, GPoint& hotSpot) const override;
    bool Set(SHAPE* entry, Vexl::TAR* texture, int32_t x, int32_t y, int32_t width, int32_t height,
             uint32_t file) override;
    Vexl::TAR* GetTexture() const override { return mTexture; }
    bool GetUVRect(GTexCoord& topLeft, GTexCoord& bottomRight) const override;

private:
    int32_t mDepth = 0;
    Vexl::TAR* mTexture = nullptr;
    GRect mRect;
    GPoint mHotSpot;
};

class FEAtlasShape : public FEShape {
public:
    FEAtlasShape(SHAPE* main, Vexl::TAR* texture, const GUIStr& name, int32_t x, int32_t y, int32_t width,
                 int32_t height, uint32_t file, FEDC* context);

    void Draw(const GPoint* corners, GColor colour, const FEShapeView& view) override;
    void DrawUV(const GPoint* corners, GColor colour, const GTexCoord& a, const GTexCoord& b,
                const FEShapeView& view) override;
    void GetMetrics(GRect& rect, GPoint& hotSpot) const override;
    bool Set(SHAPE* entry, Vexl::TAR* texture, int32_t x, int32_t y, int32_t width, int32_t height,
             uint32_t file) override;
    Vexl::TAR* GetTexture() const override { return mTexture; }
    bool GetUVRect(GTexCoord& topLeft, GTexCoord& bottomRight) const override;

private:
    Vexl::TAR* mTexture = nullptr;  // the file's
    GRect mSub;
    GRect mMainRect;
    GPoint mMainHotSpot;
};

class FEShapeFile : public GObject {
public:
    // An empty path makes an empty file. The context keeps the file and its shapes.
    FEShapeFile(const GUIStr& path, const GUIStr& platform, const GUIStr& file, FEDC* context);
    ~FEShapeFile() override;

    // A new shape of the entry named (four characters, blank-padded); null when the bank has no
    // such entry. The caller adds it to the context's shapes.
    FEShape* CreateShape(const GUIStr& name, bool anonymous);
    FEShape* GetShapeByIndex(int32_t index, bool anonymous);
    bool Rebind(FEShape* shape, int32_t index);
    // The entry's four characters, empty ones after the first as blanks.
    GUIStr GetEntryName(int32_t index) const;
    // Frees the bank and the MAIN texture: the file is empty.
    void Clear();

    uint32_t GetHandle() const { return mHandle; }
    int32_t GetCount() const { return mCount; }
    int32_t GetKind() const { return mKind; }
    const void* GetBank() const { return mBank; }
    const GUIStr& GetPlatform() const { return mPlatform; }
    const GUIStr& GetFile() const { return mFileName; }

    int32_t mLockCount = 0;

private:
    // The bank entry of a shape index, or -1.
    int32_t EntryIndex(int32_t index) const;
    FEShape* MakeShape(SHAPE* entry, const GUIStr& name);

    void* mBank = nullptr;
    Vexl::TAR* mMainTexture = nullptr;
    SHAPE* mMainEntry = nullptr;
    int32_t mCount = 0;
    int32_t mKind = FESHAPEFILE_NONE;
    uint32_t mHandle;
    GUIStr mPlatform;
    GUIStr mFileName;
    FEDC* mContext;
};

// The bank of a shape file, checked: from "gui\guiart.viv" of the front-end folder (a loose file
// of the same path wins), or from the file system with "gedit". Null when it cannot be used.
void* FEShapeFile_Load(const char* path, uint32_t memType, uint32_t* size);
// 0 without a bank, 2 when entry 0 is 1 x 1 pixels, else 1.
int32_t FEShapeFile_GetKind(const void* bank);
// The entry's name into out (5 characters): missing characters after the first are blanks.
char FEShapeFile_GetEntryName4(const void* bank, int32_t index, char* out);
// A shape name as a bank key: its first four characters, the missing ones blanks.
void FEShapeFile_MakeKey(const GUIStr& name, char* key);
