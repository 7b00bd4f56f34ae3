// Loads banks of GUI images, checks them and hands out shapes that draw one entry as a textured
// strip of four vertices. FEShapeFile's constructor loads the bank, converts it if texture
// conversion is on, finds its kind and, for an atlas, makes the one MAIN texture. CreateShape and
// GetShapeByIndex both end in MakeShape: a FESingleShape owns a texture of its own, while a
// FEAtlasShape borrows the file's. Clear frees that texture and the bank, so shapes hold their
// file by handle through the context, with one DuplicateAnim for each ReleaseAnim.
#define GUI_SOURCE "source\\game_objects\\fe\\feshapefile.cpp"
#include "source/game_objects/fe/feshapefile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/feformat.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/immediate.h"
#include "vexl/tar.h"


namespace {

enum { kFrontEndFolder = 9 };
enum : uint32_t { kBankMemFlags = MEM_HIGH | MEM_CLASSALIGN };
const char kArchive[] = "gui\\guiart.viv";
const char kMain[] = "MAIN";

// File handles run 4, 8, 12 (stepped before use) and shape handles 1, 5, 9 (stepped after use).
// The two series never meet, and 0 stays free to mean "no file" until the counter wraps.
uint32_t gShapeFileCounter = 0;
uint32_t gShapeCounter = 1;

// A power of two has a single bit set, which n - 1 clears: 64 & 63 is 0, but 96 & 95 is 64. The
// first test is needed because 0 would pass the second.
bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The signed 12-bit fields of the position word.
int32_t PositionX(const SHAPE* s) { return int32_t(s->flags << 20) >> 20; }
// Y sits in bits 16 to 27. Shifting up by 20 drops the four bits above it and puts its sign bit on
// top; the signed shift down then spreads the sign. Flags of 0x0FF60005 give Y = -10 and X = 5;
// the range is -2048 to 2047.
int32_t PositionY(const SHAPE* s) { return int32_t((s->flags >> 16) << 20) >> 20; }

// The caller owns the result and gives it back through DeleteTexture. The pushed memory name
// covers only the allocation and has to be popped on every path.
Vexl::TAR* NewTexture(SHAPE* entry) {
    MemClass_PushName("feTex", CLASS_UI);
    Vexl::TAR* texture = new Vexl::TAR(entry);
    MemClass_PopName();
    if (texture) Vexl::StageModes::SetAll(texture, 1);
    return texture;
}

// Takes the pointer by reference and nulls it, so a second call does nothing and callers can test
// the pointer afterwards.
void DeleteTexture(Vexl::TAR*& texture) {
    if (texture) Vexl::TAR::Delete(texture, true);
    texture = nullptr;
}

// Text for messages: the full reference when the context knows the file, otherwise the bare shape
// name.
GUIStr ShapeRefText(FEDC* dc, const GUIStr& name, uint32_t file) {
    FEShapeFile* f = dc ? dc->FindShapeFile(file) : nullptr;
    GUIStr out;
    if (f)
        FEDC::FormatShapeRef(out, f->GetPlatform(), f->GetFile(), name);
    else
        out = name;
    return out;
}

// Turns a null string into "", so that callers may index the result or print it with %s.
const char* Ansi(const GUIStr& s) { return s.GetAnsi() ? s.GetAnsi() : ""; }

}  // namespace

// ---- banks ---------------------------------------------------------------------------------

void* FEShapeFile_Load(const char* path, uint32_t memType, uint32_t* size) {
    *size = 0;
    int32_t loaded = 0;
    void* bank = nullptr;
    if (ArgManager::IsSet(ARG_GEDIT)) {
        bank = FCache_LoadFileSized(path, &loaded, memType);
    } else {
        SystemManager* systems = systemManager();
        PathSystem* paths = systems ? systems->GetPathSystem() : nullptr;
        // Without a path system the archive becomes "FRONTEND\gui\guiart.viv", relative to the
        // current directory.
        const std::string archive = std::string(paths ? paths->GetPath(kFrontEndFolder) : "FRONTEND\\") + kArchive;
        bank = ReadyViv_LoadSized(archive.c_str(), path, memType, &loaded);
    }
    if (!bank) return nullptr;
    // Every directory record and entry must lie inside what was read before anything is used.
    if (loaded <= 0 || !SHAPE_checkbank(path, bank, uint32_t(loaded), true)) {
        // The caller only sees null, so a rejected bank has to be freed here.
        FILESYS_freemem(bank);
        return nullptr;
    }
    *size = uint32_t(loaded);
    // From here the caller owns the bank and releases it with FILESYS_freemem.
    return bank;
}

// Only entry 0 decides. In an atlas it therefore has to be a placeholder, with MAIN further down;
// a bank that starts with a real 1 x 1 image is taken for an atlas.
int32_t FEShapeFile_GetKind(const void* bank) {
    if (!bank || SHAPE_count(bank) <= 0) return FESHAPEFILE_NONE;
    const SHAPE* first = SHAPE_pointer(bank, 0);
    return first && first->width == 1 && first->height == 1 ? FESHAPEFILE_ATLAS : FESHAPEFILE_SINGLE;
}

// The buffer is cleared first, so it is a terminated string even for a bad index. Returns the
// first character, which is 0 for a bad index or an empty name.
char FEShapeFile_GetEntryName4(const void* bank, int32_t index, char* out) {
    std::memset(out, 0, 5);
    if (!bank || index < 0 || index >= SHAPE_count(bank)) return 0;
    SHAPE_name(bank, index, out);
    for (int i = 1; i < 4; ++i)
        if (!out[i]) out[i] = ' ';
    return out[0];
}

// Pads the same way as FEShapeFile_GetEntryName4, so the results of both can be compared: "CAR"
// becomes "CAR " and "BUTTON" becomes "BUTT". The first character is never padded.
void FEShapeFile_MakeKey(const GUIStr& name, char* key) {
    std::memset(key, 0, 5);
    const char* text = Ansi(name);
    for (int i = 0; i < 4 && text[i]; ++i) key[i] = text[i];
    for (int i = 1; i < 4; ++i)
        if (!key[i]) key[i] = ' ';
}

// ---- the file ------------------------------------------------------------------------------

FEShapeFile::FEShapeFile(const GUIStr& path, const GUIStr& platform, const GUIStr& file, FEDC* context)
    : mPlatform(platform), mFileName(file), mContext(context) {
    // Given out before anything can fail, so a file that ends up empty still has a handle of its
    // own.
    gShapeFileCounter += 4;
    mHandle = gShapeFileCounter;
    if (path.IsEmpty()) return;
    const uint32_t memType = uint32_t(CLASS_UI) | kBankMemFlags;
    uint32_t size = 0;
    mBank = FEShapeFile_Load(Ansi(path), memType, &size);
    if (!mBank) return;
    if (gTextureConversion.IsValid()) {
        // The bank moves through a temporary buffer so that the loaded copy can be freed before
        // the converted one is made. mBank is null in between, and each early return leaves a
        // valid empty file.
        TexConvTempBuffer lease(&gTextureConversion);
        lease.CopyIn(mBank, size);
        FILESYS_freemem(mBank);
        mBank = nullptr;
        if (lease.GetSize() < size) return;
        MemClass_PushName("FEShapeFile", CLASS_UI);
        mBank = gTextureConversion.ConvertShapeFile(lease.GetBuffer(), size);
        MemClass_PopName();
        if (!mBank) return;
    }
    // Read only now, because conversion may have replaced the bank.
    mKind = FEShapeFile_GetKind(mBank);
    mCount = mBank ? SHAPE_count(mBank) : 0;
    if (mKind == FESHAPEFILE_NONE || mCount == 0) {
        Clear();
        return;
    }
    if (mKind == FESHAPEFILE_SINGLE) return;
    mMainEntry = SHAPE_search(mBank, kMain);
    if (!mMainEntry) {
        Clear();
        return;
    }
    mMainTexture = NewTexture(mMainEntry);
    // MAIN is not a shape of its own: a bank of five entries counts four, with indices 0 to 3.
    --mCount;
}

FEShapeFile::~FEShapeFile() { Clear(); }

// Serves both the destructor and the constructor's failures, and may be repeated. Atlas shapes
// still pointing at the MAIN texture must not be drawn after this.
void FEShapeFile::Clear() {
    DeleteTexture(mMainTexture);
    if (mBank) FILESYS_freemem(mBank);
    mBank = nullptr;
    mMainEntry = nullptr;
    mCount = 0;
    mKind = FESHAPEFILE_NONE;
}

// Shape index i of an atlas bank is its i-th entry other than MAIN.
int32_t FEShapeFile::EntryIndex(int32_t index) const {
    if (!mBank || index < 0 || index >= mCount) return -1;
    if (mKind != FESHAPEFILE_ATLAS) return index;
    const int32_t total = SHAPE_count(mBank);
    for (int32_t i = 0; i < total; ++i) {
        // With entries A, MAIN, B, C, index 1 uses up A, skips MAIN and returns 2, the place of B.
        if (SHAPE_pointer(mBank, i) == mMainEntry) continue;
        if (index-- == 0) return i;
    }
    return -1;
}

GUIStr FEShapeFile::GetEntryName(int32_t index) const {
    char name[5];
    FEShapeFile_GetEntryName4(mBank, EntryIndex(index), name);
    return GUIStr(name);
}

// The entry must not be null, as the atlas branch reads its rectangle. There the position is the
// corner and x1, y1 are the size.
FEShape* FEShapeFile::MakeShape(SHAPE* entry, const GUIStr& name) {
    if (mKind == FESHAPEFILE_SINGLE) return new ("FESingleShape") FESingleShape(entry, name, mHandle, mContext);
    return new ("FEAtlasShape") FEAtlasShape(mMainEntry, mMainTexture, name, PositionX(entry), PositionY(entry),
                                              entry->x1, entry->y1, mHandle, mContext);
}

FEShape* FEShapeFile::CreateShape(const GUIStr& shapeName, bool anonymous) {
    if (shapeName.IsEmpty() || !mBank) return nullptr;
    if (shapeName.GetLength() >= 5)
        GUI_Assert("shapename.GetLength() < 5\nThe name of the texture can only be 4 chars long", GUI_SOURCE,
                   __LINE__);
    char key[5];
    FEShapeFile_MakeKey(shapeName, key);
    SHAPE* entry = nullptr;
    if (mKind == FESHAPEFILE_SINGLE) {
        entry = SHAPE_search(mBank, key);
    } else if (mKind == FESHAPEFILE_ATLAS) {
        // Atlas banks may store their names without the trailing blanks.
        entry = SHAPE_search(mBank, key);
        // "AB" is tried as "AB  ", then "AB ", then "AB". The loop stops at the first character
        // that is not a blank and never removes the first one.
        for (int n = 4; !entry && n > 1 && key[n - 1] == ' '; --n) {
            key[n - 1] = 0;
            entry = SHAPE_search(mBank, key);
        }
        // The loop may have shortened the key, so it is built again: the shape's name is padded
        // however the bank spells it.
        FEShapeFile_MakeKey(shapeName, key);
    }
    if (!entry) return nullptr;
    return MakeShape(entry, anonymous ? GUIStr() : GUIStr(key));
}

FEShape* FEShapeFile::GetShapeByIndex(int32_t index, bool anonymous) {
    const int32_t entry = EntryIndex(index);
    if (entry < 0) return nullptr;
    char name[5];
    FEShapeFile_GetEntryName4(mBank, entry, name);
    return MakeShape(SHAPE_pointer(mBank, entry), anonymous ? GUIStr() : GUIStr(name));
}

// Only indices of entries are taken: the one past the last is not an entry.
bool FEShapeFile::Rebind(FEShape* shape, int32_t index) {
    const int32_t i = EntryIndex(index);
    if (!shape || i < 0) return false;
    SHAPE* entry = SHAPE_pointer(mBank, i);
    if (!entry) return false;
    // A single shape keeps its own texture and swaps the image in it, so none is passed. An atlas
    // shape would refuse the null, so shape and file have to be of the same kind.
    if (mKind == FESHAPEFILE_SINGLE)
        return shape->Set(entry, nullptr, PositionX(entry), PositionY(entry), entry->x1, entry->y1, mHandle);
    return shape->Set(mMainEntry, mMainTexture, PositionX(entry), PositionY(entry), entry->x1, entry->y1, mHandle);
}

// ---- shapes --------------------------------------------------------------------------------

FEShape::FEShape(const GUIStr& name, uint32_t file, FEDC* context) : mName(name), mFile(file), mContext(context) {
    mHandle = gShapeCounter;
    gShapeCounter += 4;
    if (mContext) mContext->DuplicateAnim(mFile);
}

FEShape::~FEShape() { ReleaseFile(); }

// Zeroing the handle makes a second call harmless, for instance when the destructor follows an
// explicit release.
void FEShape::ReleaseFile() {
    if (mContext && mFile) mContext->ReleaseAnim(mFile);
    mFile = 0;
}

bool FEShape::Set(SHAPE*, Vexl::TAR*, int32_t, int32_t, int32_t, int32_t, uint32_t file) {
    // Within the same file the existing hold simply stays.
    if (file != mFile) {
        ReleaseFile();
        mFile = file;
        // The new file is held as the old one was, so that the destructor's release balances.
        if (mContext && mFile) mContext->DuplicateAnim(mFile);
    }
    mName = GUIStr();
    return true;
}

void FEShape::DrawStrip(Vexl::TAR* texture, const GPoint* corners, GColor colour, const GTexCoord* uv,
                        const FEShapeView& view) {
    if (!view.drawer) return;
    // Corners come clockwise, but a strip needs them in zigzag: 0, 1, 3, 2 gives the triangles
    // 0-1-3 and 1-3-2, which cover the quad. Taken clockwise, the two would overlap and leave a
    // gap.
    static const int kOrder[4] = {0, 1, 3, 2};
    uint32_t vexlColour;
    FE_ToVexlColour(&vexlColour, colour);
    view.drawer->SetTexture(texture);
    view.drawer->Begin(Vexl::PT_TRIANGLESTRIP);
    for (int i : kOrder) {
        float position[4], texel[4];
        FE_ToClipSpace(position, float(corners[i].x), float(corners[i].y), float(view.clip.x), float(view.clip.y),
                       float(view.clip.width), float(view.clip.height));
        FE_MakeUV(texel, uv[i].u, uv[i].v, 1.0f, 1.0f);
        view.drawer->AddVertex(position, vexlColour, texel);
    }
    view.drawer->End();
    view.drawer->Submit();
}

// ---- single shapes -------------------------------------------------------------------------

FESingleShape::FESingleShape(SHAPE* entry, const GUIStr& name, uint32_t file, FEDC* context)
    : FEShape(name, file, context) {
    if (!entry) return;
    // A refused size leaves the texture null: the shape exists and holds its file, but draws
    // nothing.
    if (!IsPowerOfTwo(entry->width)) {
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: Bad shape width for %s\n", Ansi(name));
        GUI_Print(text);
        return;
    }
    if (!IsPowerOfTwo(entry->height)) {
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: Bad shape height for %s\n", Ansi(ShapeRefText(context, name, file)));
        GUI_Print(text);
        return;
    }
    mRect = GRect(PositionX(entry), PositionY(entry), entry->width, entry->height);
    mHotSpot = GPoint(entry->x1, entry->y1);
    mDepth = SHAPE_bpp(entry);
    mTexture = NewTexture(entry);
}

FESingleShape::~FESingleShape() { DeleteTexture(mTexture); }

bool FESingleShape::Set(SHAPE* entry, Vexl::TAR* texture, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint32_t file) {
    FEShape::Set(entry, texture, x, y, width, height, file);
    if (!entry || !IsPowerOfTwo(entry->width) || !IsPowerOfTwo(entry->height)) return false;
    // Compared with the old rectangle and depth, so this must come before they are overwritten
    // below. Going from 64 x 64 to 64 x 32 drops the texture and makes a new one; an equal size
    // and depth reuses it through SwapShape.
    if (mTexture && (entry->width != mRect.width || entry->height != mRect.height || SHAPE_bpp(entry) != mDepth)) {
        DeleteTexture(mTexture);
        GUI_Print("ERROR: FESingleShape::Set, swapping a shape of non identical size");
    }
    mRect = GRect(PositionX(entry), PositionY(entry), entry->width, entry->height);
    mHotSpot = GPoint(entry->x1, entry->y1);
    mDepth = SHAPE_bpp(entry);
    if (!mTexture) {
        mTexture = NewTexture(entry);
        return mTexture != nullptr;
    }
    return mTexture->SwapShape(entry);
}

void FESingleShape::GetMetrics(GRect& rect, GPoint& hotSpot) const {
    rect = mRect;
    hotSpot = mHotSpot;
}

bool FESingleShape::GetUVRect(GTexCoord& topLeft, GTexCoord& bottomRight) const {
    if (!mTexture || mRect.width <= 0 || mRect.height <= 0) return false;
    // Half a texel in from each edge, so sampling starts and ends on texel centres: a width of 64
    // gives u from 0.0078125 to 0.9921875.
    const float u0 = 0.5f / float(mRect.width), v0 = 0.5f / float(mRect.height);
    topLeft = GTexCoord(u0, v0);
    bottomRight = GTexCoord(1.0f - u0, 1.0f - v0);
    return true;
}

void FESingleShape::Draw(const GPoint* corners, GColor colour, const FEShapeView& view) {
    GTexCoord a, b;
    if (!GetUVRect(a, b) || WaitForFocusSwitch()) return;
    DrawUV(corners, colour, a, b, view);
}

void FESingleShape::DrawUV(const GPoint* corners, GColor colour, const GTexCoord& a, const GTexCoord& b,
                           const FEShapeView& view) {
    if (!mTexture || mRect.width <= 0 || mRect.height <= 0 || WaitForFocusSwitch()) return;
    const GTexCoord uv[4] = {GTexCoord(a.u, a.v), GTexCoord(b.u, a.v), GTexCoord(b.u, b.v), GTexCoord(a.u, b.v)};
    DrawStrip(mTexture, corners, colour, uv, view);
}

// ---- atlas shapes --------------------------------------------------------------------------

FEAtlasShape::FEAtlasShape(SHAPE* main, Vexl::TAR* texture, const GUIStr& name, int32_t x, int32_t y, int32_t width,
                           int32_t height, uint32_t file, FEDC* context)
    : FEShape(name, file, context) {
    // The texture is borrowed from the file, so this class has no destructor to delete it.
    if (!main || !texture) return;
    mTexture = texture;
    mMainRect = GRect(PositionX(main), PositionY(main), main->width, main->height);
    mMainHotSpot = GPoint(main->x1, main->y1);
    mSub = GRect(x, y, width, height);
}

bool FEAtlasShape::Set(SHAPE* entry, Vexl::TAR* texture, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t file) {
    FEShape::Set(entry, texture, x, y, width, height, file);
    if (!entry || !texture) return false;
    mMainRect = GRect(PositionX(entry), PositionY(entry), entry->width, entry->height);
    mMainHotSpot = GPoint(entry->x1, entry->y1);
    mSub = GRect(x, y, width, height);
    mTexture = texture;
    return true;
}

void FEAtlasShape::GetMetrics(GRect& rect, GPoint& hotSpot) const {
    rect = mSub;
    // The hot spot is MAIN's, because the entry's own centre field already holds its size.
    hotSpot = mMainHotSpot;
}

bool FEAtlasShape::GetUVRect(GTexCoord& topLeft, GTexCoord& bottomRight) const {
    if (!mTexture || mMainRect.width <= 0 || mMainRect.height <= 0) return false;
    const float w = float(mMainRect.width), h = float(mMainRect.height);
    topLeft = GTexCoord((float(mSub.x) + 0.5f) / w, (float(mSub.y) + 0.5f) / h);
    // No drawn size is known here, so the far edge always takes the extra half texel, as Draw does
    // for a quad that is not enlarged.
    bottomRight = GTexCoord((float(mSub.x + mSub.width) + 0.5f) / w, (float(mSub.y + mSub.height) + 0.5f) / h);
    return true;
}

// Drawn larger than its rectangle, the quad stops at the centres of the edge texels, so that
// nothing of the neighbouring images is filtered in; drawn smaller it takes in half a texel more.
void FEAtlasShape::Draw(const GPoint* corners, GColor colour, const FEShapeView& view) {
    if (!mTexture || mMainRect.width <= 0 || mMainRect.height <= 0 || WaitForFocusSwitch()) return;
    const float w = float(mMainRect.width), h = float(mMainRect.height);
    const float u0 = (float(mSub.x) + 0.5f) / w, v0 = (float(mSub.y) + 0.5f) / h;
    const int32_t drawnWidth = corners[1].x - corners[0].x, drawnHeight = corners[3].y - corners[0].y;
    // For an image at x 32, 16 wide, in a 256 wide MAIN, a quad 20 pixels wide ends at 47.5 / 256,
    // and one of 16 or fewer at 48.5 / 256.
    const float u1 = (float(mSub.x + mSub.width) + (mSub.width < drawnWidth ? -0.5f : 0.5f)) / w;
    const float v1 = (float(mSub.y + mSub.height) + (mSub.height < drawnHeight ? -0.5f : 0.5f)) / h;
    const GTexCoord uv[4] = {GTexCoord(u0, v0), GTexCoord(u1, v0), GTexCoord(u1, v1), GTexCoord(u0, v1)};
    DrawStrip(mTexture, corners, colour, uv, view);
}

// The caller's coordinates are ignored: an atlas shape always draws its whole rectangle.
void FEAtlasShape::DrawUV(const GPoint* corners, GColor colour, const GTexCoord&, const GTexCoord&,
                          const FEShapeView& view) {
    Draw(corners, colour, view);
}
