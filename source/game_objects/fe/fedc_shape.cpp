// The drawing context's shapes and shape files: references resolved to handles, files loaded
// on first use and freed with their last user, shapes drawn as textured quads.
#define GUI_SOURCE "source\\game_objects\\fe\\fedc_shape.cpp"
#include <cctype>
#include <string>

#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/feshapefile.h"
#include "source/game_objects/fe/pc/fe_pc_debug.h"
#include "source/utilities/system_init/platformsystem.h"
#include "vexl/tar.h"


namespace {

// GetAnsi can return null, and building a std::string from null is undefined, so a null text
// becomes an empty one here.
std::string Text(const GUIStr& s) { return s.GetAnsi() ? s.GetAnsi() : ""; }

// Strips blanks only; tabs stay. For "  a b " the first and last hits are 2 and 4, so 3 characters
// are kept: "a b". Text of nothing but blanks has no first hit and gives an empty string.
std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

std::string Upper(std::string s) {
    // The cast matters where char is signed: toupper is undefined for negative values other than
    // EOF, which accented letters would be.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The lock dropped; at 0 the object leaves the list and is deleted. Releasing at 0 is a
// caller's fault: it is reported and the object stays.
template <class T>
int32_t Unlock(GContainer& list, T* object) {
    // After the report a count of 0 goes on to -1, so the test for 0 below fails and nothing is
    // deleted.
    if (object->mLockCount == 0) GUI_Assert("mLockCount", GUI_SOURCE, __LINE__);
    // The new count is copied out first, because the object must not be read again once the list
    // has deleted it.
    const int32_t left = --object->mLockCount;
    if (left == 0) list.Delete(object);
    return left;
}

}  // namespace

// ---- references ----------------------------------------------------------------------------

bool FEDC::SplitFileRef(const GUIStr& ref, GUIStr& platform, GUIStr& file) {
    // Splits at the first colon: "pc: menu" gives "PC" and "MENU". Without a colon the whole text
    // is the file and the platform is empty, which still counts as success; only a missing file
    // name returns false. Upper case makes references that differ only in letter case name the
    // same file.
    const std::string text = Text(ref);
    const size_t colon = text.find(':');
    const std::string p = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string f = colon == std::string::npos ? text : text.substr(colon + 1);
    platform = Upper(Trim(p)).c_str();
    file = Upper(Trim(f)).c_str();
    return !file.IsEmpty();
}

// "[pc:menu] Arrow" has its marks at 0, 3 and 8 and gives "PC", "MENU" and "Arrow"; the shape's
// name keeps its case. When the marks are missing or out of order the outputs are left untouched.
// An empty platform is accepted, an empty file or shape is not.
bool FEDC::SplitShapeRef(const GUIStr& ref, GUIStr& platform, GUIStr& file, GUIStr& shape) {
    const std::string text = Text(ref);
    const size_t open = text.find('['), colon = text.find(':'), close = text.find(']');
    if (open == std::string::npos || colon == std::string::npos || close == std::string::npos || colon < open ||
        close < colon)
        return false;
    platform = Upper(Trim(text.substr(open + 1, colon - open - 1))).c_str();
    file = Upper(Trim(text.substr(colon + 1, close - colon - 1))).c_str();
    shape = Trim(text.substr(close + 1)).c_str();
    return !file.IsEmpty() && !shape.IsEmpty();
}

// The reverse of SplitShapeRef: PC, MENU and Arrow give "[PC:MENU] Arrow", which LoadShape can
// take again.
GUIStr& FEDC::FormatShapeRef(GUIStr& out, const GUIStr& platform, const GUIStr& file, const GUIStr& shape) {
    out = ("[" + Text(platform) + ":" + Text(file) + "] " + Text(shape)).c_str();
    return out;
}

// ---- lists ---------------------------------------------------------------------------------

void FEDC::AddShape(FEShape* shape) {
    // The list gets GUI_DeleteObject along with the shape and owns it from here on, so callers
    // keep the handle and not the pointer.
    if (shape) mShapes.Add(shape, GUI_DeleteObject);
}

FEShape* FEDC::FindShape(uint32_t handle) const {
    // Handle 0 means no shape; testing it in the loop condition makes the search end at once with
    // null.
    for (uint32_t i = 0; handle && i < mShapes.GetCount(); ++i) {
        FEShape* shape = static_cast<FEShape*>(mShapes.GetAt(i));
        if (shape->GetHandle() == handle) return shape;
    }
    return nullptr;
}

FEShapeFile* FEDC::FindShapeFile(uint32_t handle) const {
    for (uint32_t i = 0; handle && i < mShapeFiles.GetCount(); ++i) {
        FEShapeFile* file = static_cast<FEShapeFile*>(mShapeFiles.GetAt(i));
        if (file->GetHandle() == handle) return file;
    }
    return nullptr;
}

// Compares with the names the file was built with. Those came out of SplitShapeRef or
// SplitFileRef, so the arguments must be trimmed and in upper case too.
FEShapeFile* FEDC::FindShapeFile(const GUIStr& platform, const GUIStr& file) const {
    for (uint32_t i = 0; i < mShapeFiles.GetCount(); ++i) {
        FEShapeFile* f = static_cast<FEShapeFile*>(mShapeFiles.GetAt(i));
        if (f->GetPlatform() == platform && f->GetFile() == file) return f;
    }
    return nullptr;
}

// Shapes first: each lets go of its file as it goes.
void FEDC::DeleteShapes() {
    // Lock counts are not consulted here: a handle still held by someone simply finds nothing
    // afterwards.
    mShapes.RemoveAll();
    mShapeFiles.RemoveAll();
}

// ---- shapes --------------------------------------------------------------------------------

uint32_t FEDC::CreateShape(uint32_t, uint32_t) { return 0; }

// A named shape is shared: asking again for one already listed adds a lock and returns the same
// handle, so every successful call needs its own ReleaseShape. The result is 0 without a render
// context, for a malformed reference and for a shape the file cannot supply.
uint32_t FEDC::LoadShape(const GUIStr& ref) {
    GUIStr platform, fileName, shapeName;
    if (!mRenderContext || !SplitShapeRef(ref, platform, fileName, shapeName)) return 0;
    FEShapeFile* file = FindShapeFile(platform, fileName);
    // Remembers whether this call made the file, since a failure further down may only remove a
    // file nobody else is using.
    const bool built = !file;
    if (file) {
        for (uint32_t i = 0; i < mShapes.GetCount(); ++i) {
            FEShape* shape = static_cast<FEShape*>(mShapes.GetAt(i));
            // SplitShapeRef refuses an empty name, so a nameless shape, which IsAnimShape takes
            // for an animation's frame, is never matched and shared here.
            if (shape->GetFile() == file->GetHandle() && shape->GetName() == shapeName) {
                ++shape->mLockCount;
                return shape->GetHandle();
            }
        }
    } else {
        // Its shapes' locks hold the new file.
        char path[260];
        FE_GetShapeFilePath(path, fileName, platform);
        file = new ("FEShapeFile") FEShapeFile(GUIStr(path), platform, fileName, this);
        if (!file) return 0;
        mShapeFiles.Add(file, GUI_DeleteObject);
    }
    FEShape* shape = file->CreateShape(shapeName, false);
    if (shape) {
        AddShape(shape);
        return shape->GetHandle();
    }
    // A file made for this request has no shape to hold it, so it leaves the list again. A file
    // that was listed before stays, and that failure is reported only by the 0.
    if (built) {
        const std::string message =
            "ERROR: shape " + Text(shapeName) + " referenced but does not exist in file " + Text(fileName) + "\n";
        GUI_Print(message.c_str());
        mShapeFiles.Delete(file);
    }
    return 0;
}

// Gives back the same handle with one more lock; no second shape is made.
uint32_t FEDC::DuplicateShape(uint32_t handle) {
    FEShape* shape = FindShape(handle);
    if (!shape) return 0;
    ++shape->mLockCount;
    return handle;
}

GUIStr& FEDC::GetShapeName(GUIStr& out, uint32_t handle) {
    // Cleared first, so an unknown handle, or a shape whose file is not listed, gives an empty
    // text. A shape without a name gives "[PC:MENU] ", which SplitShapeRef does not accept.
    out = "";
    FEShape* shape = FindShape(handle);
    FEShapeFile* file = shape ? FindShapeFile(shape->GetFile()) : nullptr;
    if (file) FormatShapeRef(out, file->GetPlatform(), file->GetFile(), shape->GetName());
    return out;
}

bool FEDC::GetShapeMetrics(uint32_t handle, GRect& size, GPoint& hotSpot) {
    FEShape* shape = FindShape(handle);
    if (!shape) return false;
    shape->GetMetrics(size, hotSpot);
    return true;
}

// Returns the locks left. A shape with two locks gives 1, then 0 as it is deleted, then -1,
// because the handle is no longer found. Handle 0 may be released freely and gives 0.
int32_t FEDC::ReleaseShape(uint32_t handle) {
    if (!handle) return 0;
    FEShape* shape = FindShape(handle);
    return shape ? Unlock(mShapes, shape) : -1;
}

uint32_t FEDC::GetShapeTexture(uint32_t handle) { return GetShapeTexture(handle, nullptr); }

uint32_t FEDC::GetShapeTexture(uint32_t handle, GTexCoord* corners) {
    FEShape* shape = FindShape(handle);
    Vexl::TAR* texture = shape ? shape->GetTexture() : nullptr;
    if (!texture) return 0;
    // GetUVRect writes two corners in any case, so a caller who passes null gets them written to
    // scratch. A caller's own array needs room for two.
    GTexCoord scratch[2];
    GTexCoord* out = corners ? corners : scratch;
    return shape->GetUVRect(out[0], out[1]) ? uint32_t(reinterpret_cast<uintptr_t>(texture)) : 0;
}

// ---- shape files ---------------------------------------------------------------------------

uint32_t FEDC::LoadAnim(const GUIStr& ref) {
    // Gives the handle of a whole shape file and adds a lock on it, which ReleaseAnim gives back.
    // The file is the same object LoadShape uses, so frames and named shapes of one file share a
    // single entry.
    if (!mRenderContext || ref.IsEmpty()) return 0;
    GUIStr platform, fileName;
    // The result can be dropped, because both names are tested below before a file is built.
    SplitFileRef(ref, platform, fileName);
    if (FEShapeFile* file = FindShapeFile(platform, fileName)) {
        ++file->mLockCount;
        return file->GetHandle();
    }
    if (platform.IsEmpty() || fileName.IsEmpty()) return 0;
    char path[260];
    FE_GetShapeFilePath(path, fileName, platform);
    // Kept even when its bank did not load: it answers as an empty file.
    FEShapeFile* file = new ("FEShapeFile") FEShapeFile(GUIStr(path), platform, fileName, this);
    if (!file) return 0;
    // Locked here directly, unlike in LoadShape, since no shape of the file exists yet to hold it.
    ++file->mLockCount;
    mShapeFiles.Add(file, GUI_DeleteObject);
    return file->GetHandle();
}

uint32_t FEDC::DuplicateAnim(uint32_t handle) {
    FEShapeFile* file = FindShapeFile(handle);
    if (!file) return 0;
    ++file->mLockCount;
    return handle;
}

uint32_t FEDC::CreateAnim(uint32_t, uint32_t, uint32_t) { return 0; }

// Returns as ReleaseShape does. Shapes of the file hold locks on it too, so the last animation
// user can get a number above 0 and the file then stays until those shapes go.
int32_t FEDC::ReleaseAnim(uint32_t handle) {
    if (!handle) return 0;
    FEShapeFile* file = FindShapeFile(handle);
    return file ? Unlock(mShapeFiles, file) : -1;
}

// False means the handle is unknown, and count is then left as it was.
bool FEDC::GetFrameCount(uint32_t handle, int32_t& count) {
    FEShapeFile* file = FindShapeFile(handle);
    if (!file) return false;
    count = file->GetCount();
    return true;
}

uint32_t FEDC::GetFrameShape(uint32_t handle, int32_t index) {
    FEShapeFile* file = FindShapeFile(handle);
    if (!file || index < 0 || index >= file->GetCount()) return 0;
    // Unlike LoadShape this does not look for a listed shape to share: SetAnimFrame changes a
    // shape's frame in place, which every holder of a shared one would see.
    FEShape* shape = file->GetShapeByIndex(index, true);
    if (!shape) return 0;
    AddShape(shape);
    return shape->GetHandle();
}

int FEDC::SetAnimFrame(uint32_t fileHandle, uint32_t shapeHandle, int32_t index) {
    if (!fileHandle || !shapeHandle) return GUI_ERROR(GUI_INVALID_HANDLE);
    FEShapeFile* file = FindShapeFile(fileHandle);
    if (!file) return GUI_ERROR(GUI_NOT_FOUND);
    // Checked before the shape is looked up, so a bad index is reported as such even when the
    // shape is unknown too.
    if (index < 0 || index >= file->GetCount()) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    FEShape* shape = FindShape(shapeHandle);
    if (!shape) return GUI_ERROR(GUI_NOT_FOUND);
    // The index was checked against this file's count, so a shape of another file is refused.
    if (shape->GetFile() != fileHandle) return GUI_ERROR(GUI_INVALID_HANDLE);
    if (!file->Rebind(shape, index)) return GUI_ERROR(GUI_INTERNAL_ERROR);
    return GUI_OK;
}

int32_t FEDC::FindFrame(uint32_t handle, const GUIStr& name) {
    if (!handle || name.IsEmpty()) {
        GUI_ERROR(GUI_INVALID_HANDLE);
        return -1;
    }
    FEShapeFile* file = FindShapeFile(handle);
    // The bank is tested because LoadAnim also lists files whose bank did not load. Unlike handle
    // 0 or an empty name, this case is not reported as an error.
    if (!file || !file->GetBank()) return -1;
    // Entries are compared by key, not by full name; the buffer has room for four characters and
    // the closing zero. The lowest matching index wins.
    char key[5];
    FEShapeFile_MakeKey(name, key);
    if (!key[0]) return -1;
    for (int32_t i = 0; i < file->GetCount(); ++i)
        if (file->GetEntryName(i) == GUIStr(key)) return i;
    return -1;
}

bool FEDC::IsAnimShape(uint32_t fileHandle, uint32_t shapeHandle) {
    if (!fileHandle || !shapeHandle) return false;
    FEShape* shape = FindShape(shapeHandle);
    // The empty name is what tells a frame from a shape that LoadShape fetched out of the same
    // file.
    return shape && shape->GetName().IsEmpty() && shape->GetFile() == fileHandle;
}

// Gives the form "PC:MENU", which LoadAnim accepts, or an empty text for an unknown handle.
GUIStr& FEDC::GetAnimName(GUIStr& out, uint32_t handle) {
    out = "";
    if (FEShapeFile* file = FindShapeFile(handle))
        out = (Text(file->GetPlatform()) + ":" + Text(file->GetFile())).c_str();
    return out;
}

float FEDC::GetFrameRate(uint32_t, int32_t) { return 0.0f; }

void FEDC::ReleaseAll() {
    // By now each user should have released its handles. Leftovers are reported and then freed all
    // the same.
    if (mShapes.GetCount()) GUI_Assert("!mShapes.Count()", GUI_SOURCE, __LINE__);
    if (mShapeFiles.GetCount()) GUI_Assert("!mShapeFiles.Count()", GUI_SOURCE, __LINE__);
    DeleteShapes();
}

// ---- drawing -------------------------------------------------------------------------------

void FEDC::SetBlend(int blend) { mDrawTextured.SetGeoPrimState(blend == 1 ? mGeoAdditive : mGeoBlend); }

// Corners in view units, clockwise from the top-left; uv: the texture's corners, or null for
// the whole image.
int FEDC::DrawShapeCorners(uint32_t handle, const GPoint* corners, GColor color, int blend, const GTexCoord* uv) {
    // ApplyClip has to succeed before anything is drawn: it settles mAppliedClip, which is handed
    // to the shape below. An empty clip therefore ends here with 0.
    if (!mRenderContext || WaitForFocusSwitch() || !ApplyClip()) return 0;
    SetBlend(blend);
    FEShape* shape = FindShape(handle);
    if (!shape) return 0;
    GPoint screen[4];
    for (int i = 0; i < 4; ++i) screen[i] = GUI_ViewToScreen(corners[i]);
    const FEShapeView view{mAppliedClip, &mDrawTextured};
    if (uv)
        shape->DrawUV(screen, color, uv[0], uv[1], view);
    else
        shape->Draw(screen, color, view);
    return 1;
}

int FEDC::DrawShapeQuad(uint32_t handle, const GPoint& a, const GPoint& b, const GPoint& c, const GPoint& d,
                        GColor color, int blend) {
    // A window waiting for its focus counts the quad as drawn.
    if (WaitForFocusSwitch()) return 1;
    // The corners are passed on in the order given, so they must run clockwise from the top-left
    // but need not form a rectangle.
    const GPoint corners[4] = {a, b, c, d};
    return DrawShapeCorners(handle, corners, color, blend, nullptr);
}

int FEDC::DrawShape(uint32_t handle, const GRect& r, GColor color, int blend) {
    // The far corners lie at x + width and y + height: (10, 10, 100, 50) gives (10, 10), (110,
    // 10), (110, 60) and (10, 60).
    const GPoint corners[4] = {GPoint(r.x, r.y), GPoint(r.x + r.width, r.y), GPoint(r.x + r.width, r.y + r.height),
                               GPoint(r.x, r.y + r.height)};
    return DrawShapeCorners(handle, corners, color, blend, nullptr);
}

int FEDC::DrawShapeUV(uint32_t handle, const GRect& r, GColor color, const GTexCoord& a, const GTexCoord& b,
                      int blend) {
    const GPoint corners[4] = {GPoint(r.x, r.y), GPoint(r.x + r.width, r.y), GPoint(r.x + r.width, r.y + r.height),
                               GPoint(r.x, r.y + r.height)};
    const GTexCoord uv[2] = {a, b};
    return DrawShapeCorners(handle, corners, color, blend, uv);
}

// The texture wraps, so the repeats are texture coordinates past 1; the origin moves the
// pattern by image pixels.
int FEDC::DrawShapeTiled(uint32_t handle, const GRect& dest, GColor color, const GPoint& origin,
                         const GTexCoord& repeat, int blend) {
    GRect size;
    GPoint hotSpot;
    // Also keeps a size of 0 out of the divisions below.
    if (!GetShapeMetrics(handle, size, hotSpot) || size.width <= 0 || size.height <= 0) return 0;
    // For an image of 64 by 32, an origin of (16, 8) and a repeat of (3, 2), a is (0.25, 0.25) and
    // b is (3.25, 2.25): three images across and two down, whatever the size of dest.
    const GTexCoord a(float(origin.x) / float(size.width), float(origin.y) / float(size.height));
    const GTexCoord b(a.u + repeat.u, a.v + repeat.v);
    return DrawShapeUV(handle, dest, color, a, b, blend);
}
