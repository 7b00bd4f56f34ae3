/*
 * Checks, prepares, draws and morphs model records that are used in place from a loaded file.
 * LoaderConstruct runs the checks first, empties a model that fails them, and otherwise compacts
 * its draw list, which Draw later walks group by group before recursing into the child lists.
 * Texture swaps, drawing and morphing share mTextureSlot, which picks the copy of the textures or
 * vertex data in use. Morph adds weighted deltas to whatever that copy holds, so ClearMorph has to
 * restore the rest data first when a fresh pose is wanted.
 */
#include "vexl/model.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/geoprimstate.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "vexl/texturerendercontext.h"
#include "vexl/viewport.h"

namespace Vexl {

namespace {

// Draw-list tags are compared by their low half alone, so bits in the high half do not affect
// where a walk ends.
uint32_t Low16(uint32_t word) { return word & 0xFFFF; }

// Model records hold addresses as 32-bit words.
template <typename T>
T* AsPointer(uint32_t word) {
    // Widening through uintptr_t keeps the cast valid where pointers are larger than 32 bits; the
    // address itself must still fit in 32.
    return reinterpret_cast<T*>((uintptr_t)word);
}

// A null name matches nothing, while an empty prefix matches any name that is not null.
bool StartsWith(const char* name, const char* prefix) {
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The view being drawn: the open texture render context's, else the render context's.
ViewPort* CurrentView() {
    Device* device = Device::Get();
    if (!device) return nullptr;
    // An open texture context decides the result even when its view is null; there is no fall back
    // to the render context.
    if (TextureRenderContext* trc = device->GetCurrentTextureRenderContext()) return trc->GetCurrentView();
    RenderContext* rc = device->GetCurrentRenderContext();
    return rc ? rc->GetCurrentView() : nullptr;
}

// Each model has one sibling link, so it can stand in one list at a time. A child whose link is
// set is refused, since overwriting the link would cut off the rest of its list. New children go
// to the front.
bool PushChild(Model** list, Model* child) {
    if (!child || child->mpSibling) return false;
    child->mpSibling = *list;
    *list = child;
    return true;
}

// Looks at this list only, not at grandchildren. With duplicate names the first in the list wins,
// which is the one pushed last.
Model* FindIn(Model* list, const char* name) {
    for (Model* m = list; m; m = m->mpSibling)
        if (m->mpName && name && std::strcmp(m->mpName, name) == 0) return m;
    return nullptr;
}

// Walks the links rather than the models, so removing the head needs no special case.
bool Unlink(Model** list, Model* child) {
    for (Model** link = list; *link; link = &(*link)->mpSibling)
        if (*link == child) {
            *link = child->mpSibling;
            // PushChild refuses a child whose link is set, so the link is cleared to let the model
            // be added again.
            child->mpSibling = nullptr;
            return true;
        }
    return false;
}

// Texture-binding records: name, count k, k pointers to texture sets; a null name ends them.
template <typename F>
void ForEachBinding(uint32_t* table, F f) {
    if (!table) return;
    // A record with k = 2 takes 4 words. A return inside the callback ends that record only; the
    // walk goes on to the null name.
    for (uint32_t* r = table; r[0]; r += 2 + r[1]) f(AsPointer<const char>(r[0]), r[1], r + 2);
}

// The word in a set is the address of its slot 0 texture, and later slots follow at a fixed
// stride.
TAR* TextureInUse(uint32_t set, uint32_t slot) {
    return AsPointer<TAR>(set + slot * Model::kTextureSetStride);
}

// Morphable-field records after the leading word: name, n, n descriptors of 4 words.
uint32_t* FindMorphableField(uint32_t* table, const char* name, uint32_t* count) {
    if (!table || !name) return nullptr;
    // Starts past the leading word. A record with 2 descriptors takes 2 + 8 = 10 words.
    for (uint32_t* r = table + 1; r[0]; r += 2 + 4 * r[1])
        if (std::strcmp(AsPointer<const char>(r[0]), name) == 0) {
            *count = r[1];
            // The count is written only on a match, so the caller must start it at zero.
            return r + 2;
        }
    return nullptr;
}

// Unpacked form of a four-word descriptor. base addresses copy 0, the rest copy lies copyStride
// bytes before it, and copy n starts at base + n * copyStride.
struct Descriptor {
    uint32_t id;
    uint32_t length;     // rows
    uint32_t rowStride;  // bytes
    bool doubleBuffered;
    uint32_t copyStride;
    uint8_t* base;
};
Descriptor ReadDescriptor(const uint32_t* d) {
    // The high half packs the row stride above one flag bit. For d[1] = 0x00410010 the length is
    // 16 and packed is 0x41, giving a stride of 32 bytes with the flag set.
    uint32_t packed = d[1] >> 16;
    return {d[0], d[1] & 0xFFFF, packed >> 1, (packed & 1) != 0, d[2], AsPointer<uint8_t>(d[3])};
}

// Four header words, then the data rounded up to whole words: 10 bytes of data take 3 words, so
// the packet is 7 words long. The top four bits hold the format and are masked off.
uint32_t PacketWords(const uint32_t* packet) { return 4 + ((packet[0] & 0x0FFFFFFF) + 3) / 4; }

// Reads a field's raw 32 bits whatever type the field is declared with.
uint32_t Word(const void* place) {
    uint32_t w;
    std::memcpy(&w, place, 4);
    return w;
}

// Checks a model record of a loaded file, and the models it links to, before anything uses
// them: every address must be one relocation wrote, inside the file's data for what is read or
// walked there (or a symbol resolved outside the file where one may stand), and every walk
// must end inside its section.
class ModelConfiner {
public:
    // The loader is borrowed and must outlive the confiner.
    explicit ModelConfiner(const DynamicLoader* loader) : mLoader(loader) {}

    // Null when the model keeps inside its file, else why not.
    const char* Check(const Model* m) {
        // mPath holds the models from the root down to this one, so only a model that contains
        // itself counts as a loop. One that is reached through two separate branches is checked
        // twice and may pass.
        if (std::find(mPath.begin(), mPath.end(), m) != mPath.end()) return "its child models loop";
        // Bounds the recursion, here and later in Draw, which descends the same lists.
        if (mPath.size() > 256) return "its child models nest too deep";
        mPath.push_back(m);
        const char* why = CheckRecord(m);
        // Popped on failure as well as success, so that a sibling checked next sees only its own
        // ancestors.
        mPath.pop_back();
        return why;
    }

private:
    // place is the field that holds the address, not the address itself. Callers that need a
    // target to exist test for null separately.
    bool Pointer(const void* place, uint64_t size, bool externalOk) const {
        return mLoader->IsConfinedPointer(place, size, externalOk);
    }
    // Records and word lists are read (and pre-draw places written) as words: an address off
    // the word boundary is no place of one.
    bool Words(const void* place, uint64_t size, bool externalOk) const {
        uint32_t word;
        std::memcpy(&word, place, 4);
        return word % 4 == 0 && Pointer(place, size, externalOk);
    }
    bool Text(const void* place) const { return mLoader->IsConfinedText(place); }
    // Words from p to the end of its section.
    uint32_t WordsAt(const void* p) const { return mLoader->RoomAt(p) / 4; }

    // Returns the first reason found. The model's own tables are checked before its children, and
    // each helper establishes the bounds that later walks rely on.
    const char* CheckRecord(const Model* m) {
        if (!Text(&m->mpName)) return "its name is no text of the file";
        if (const char* why = Variables(m)) return why;
        if (const char* why = Parts(m)) return why;
        if (const char* why = DrawList(m)) return why;
        if (const char* why = PreDraw(m)) return why;
        if (const char* why = Bindings(m)) return why;
        if (const char* why = MorphableFields(m)) return why;
        Model* const* lists[] = {&m->mpChildren, &m->mpChildrenAbsolute, &m->mpChildrenRelative};
        for (Model* const* list : lists) {
            std::vector<const Model*> chain;
            // Keeping the address of each link lets the link field be checked before the model
            // behind it is read for the next one.
            for (Model* const* link = list; *link; link = &(*link)->mpSibling) {
                if (!Words(link, sizeof(Model), false)) return "a child model lies outside the file";
                // Check takes each sibling off mPath before the next is visited, so a loop along
                // the siblings would go unseen there; chain catches it.
                if (std::find(chain.begin(), chain.end(), *link) != chain.end()) return "a child list loops";
                chain.push_back(*link);
                if (const char* why = Check(*link)) return why;
            }
        }
        return nullptr;
    }

    const char* Variables(const Model* m) const {
        // The product is formed in 64 bits so that a huge count cannot wrap round to a small size.
        if (!Words(&m->mpVariables, (uint64_t)m->mNumVariables * sizeof(ModelVariable), false))
            return "its variable table lies outside the file";
        // A missing table is accepted only when the count is zero, because the variable searches
        // index it without a null test.
        if (!m->mpVariables) return m->mNumVariables ? "its variable table is missing" : nullptr;
        for (uint32_t i = 0; i < m->mNumVariables; ++i) {
            const ModelVariable& v = m->mpVariables[i];
            if (!Text(&v.mpName)) return "a variable's name is no text of the file";
            // State arrays hold whole GeoPrimState records; other variable types are checked as
            // one word per element.
            const uint64_t element = v.mType == ModelVariable::kStateArray ? sizeof(GeoPrimState) : 4;
            if (!Pointer(&v.mpData, element * v.mCount, true)) return "a variable's data lies outside the file";
        }
        return nullptr;
    }

    const char* Parts(const Model* m) const {
        // The names are an array of 32-bit addresses, so 3 parts need 12 bytes here.
        if (!Words(&m->mpPartNames, 4ull * m->mNumParts, false)) return "its part names lie outside the file";
        if (m->mNumParts && !m->mpPartNames) return "its part names are missing";
        for (uint32_t i = 0; i < m->mNumParts; ++i)
            if (!Text(&m->mpPartNames[i])) return "a part name is no text of the file";
        // There is one state word more than there are names: word 0 belongs to group 0 and part i
        // uses word i + 1. With 3 parts that is 16 bytes.
        if (!Words(&m->mpPartStates, 4ull * (m->mNumParts + 1ull), false))
            return "its part states lie outside the file";
        return nullptr;
    }

    // Groups of three words (the last their call count), calls of two (mark, instance), up to
    // a word no higher than the first group's.
    const char* DrawList(const Model* m) const {
        // Only the first word is vouched for here; the walk below bounds the rest by the end of
        // the section.
        if (!Words(&m->mpDrawList, 4, false)) return "its draw list lies outside the file";
        const uint32_t* list = m->mpDrawList;
        if (!list) return nullptr;
        const uint32_t words = WordsAt(list);
        const uint32_t first = Low16(list[0]);
        uint32_t at = 0;
        // The head flag admits the first group, whose tag cannot exceed itself. With group tags 5,
        // 7, 6 and then 5, three groups are walked and the second 5 ends the list.
        for (bool head = true; head || (at < words && Low16(list[at]) > first); head = false) {
            if (Low16(list[at]) == Model::kCallMark) return "its draw list starts a group with a call";
            if (words - at < 3) return "its draw list runs past its section";
            const uint32_t count = list[at + 2];
            at += 3;
            uint32_t calls = 0;
            while (at < words && Low16(list[at]) == Model::kCallMark) {
                if (words - at < 2) return "its draw list runs past its section";
                if (const char* why = Call(&list[at + 1])) return why;
                at += 2;
                calls += 2;
            }
            // Draw steps over a group by its count while PrepareDrawList steps by call marks, so
            // the two must agree. The count is in words: two calls give 4.
            if (count != calls) return "a draw-list group miscounts its calls";
        }
        // The word that ends the list must lie inside the section too, since both walkers read it.
        if (at >= words) return "its draw list runs past its section";
        return nullptr;
    }

    // An instance of the file: its method (the file's or a resolved one), then a slot per
    // parameter, each data word an address.
    const char* Call(const uint32_t* place) const {
        // The instance has to be present and inside the file, unlike its method, which may be a
        // resolved symbol.
        if (!Pointer(place, 4, false) || !Word(place)) return "a draw call's instance lies outside the file";
        const uint32_t* instance = AsPointer<const uint32_t>(Word(place));
        // Its words are read as words.
        if (reinterpret_cast<uintptr_t>(instance) % 4 != 0) return "a draw call's instance lies off a word boundary";
        bool external = false;
        if (!Pointer(instance, sizeof(RenderMethod), true) || !instance[0] || !mLoader->IsAddress(instance, &external))
            return "a draw call's render method is no address";
        if (instance[0] % 4 != 0) return "a draw call's render method lies off a word boundary";
        const RenderMethod* method = AsPointer<const RenderMethod>(instance[0]);
        // Only methods a loader built (this file's are built before its models, and checked
        // then) are drawn with: any other word of a file, or another kind of symbol, is no
        // method, and its words would be followed as a method's.
        if (!RenderMethod::IsLoadedMethod(method)) return "a draw call's render method is no render method";
        const uint32_t slots = method->GetVariableCount();
        // One word for the method and two for each slot: 3 slots make 4 + 24 = 28 bytes. This must
        // hold before the slots are read below.
        if (!mLoader->Holds(instance, 4 + 8 * slots)) return "a draw call's instance runs past its section";
        // Slot i takes words 1 + 2i and 2 + 2i, and the second of them is the data address.
        for (uint32_t i = 0; i < slots; ++i)
            if (!Pointer(&instance[2 + 2 * i], 1, true)) return "a draw call's data is no address";
        return nullptr;
    }

    // A count, then pairs of (address, value): every address a place of the file or a symbol.
    const char* PreDraw(const Model* m) const {
        if (!Words(&m->mpPreDraw, 4, false)) return "its pre-draw table lies outside the file";
        const uint32_t* table = m->mpPreDraw;
        if (!table) return nullptr;
        // Three pairs need 7 words. The sum is done in 64 bits so that a large count cannot wrap
        // and pass.
        if ((uint64_t)table[0] * 2 + 1 > WordsAt(table)) return "its pre-draw table runs past its section";
        // Draw writes a word through each address without testing it, so null is refused as well
        // as an address off the word boundary.
        for (uint32_t i = 0; i < table[0]; ++i)
            if (!Words(&table[1 + 2 * i], 4, true) || !table[1 + 2 * i]) return "a pre-draw address is no address";
        return nullptr;
    }

    // Records of name, count k, k texture sets; a null name ends them.
    const char* Bindings(const Model* m) const {
        if (!Words(&m->mpTextureBindings, 4, false)) return "its texture bindings lie outside the file";
        const uint32_t* r = m->mpTextureBindings;
        if (!r) return nullptr;
        // A set must reach through the texture of the slot in use, so for slot 1 it has to hold
        // one stride plus one TAR.
        const uint64_t slotOffset = (uint64_t)m->mTextureSlot * Model::kTextureSetStride;
        for (uint32_t left = WordsAt(r);;) {
            if (left < 1) return "its texture bindings run past their section";
            if (!r[0]) return nullptr;
            // left is tested against 2 first so that the subtraction cannot wrap. Comparing the
            // count with the room left also avoids overflow from adding it.
            if (left < 2 || r[1] > left - 2) return "its texture bindings run past their section";
            if (!Text(&r[0])) return "a texture binding's name is no text of the file";
            for (uint32_t i = 0; i < r[1]; ++i)
                if (!Words(&r[2 + i], slotOffset + sizeof(TAR), false) || !r[2 + i])
                    return "a texture set lies outside the file";
            left -= 2 + r[1];
            r += 2 + r[1];
        }
    }

    // A leading word, then records of name, n, n descriptors of 4 words; a null name ends them.
    // A descriptor's base has its rest copy before it, a copy per buffer after it and the dirty
    // words after the model's buffer copies.
    const char* MorphableFields(const Model* m) const {
        // Eight bytes cover the leading word and the first name, both of which are read before the
        // loop can test its bounds.
        if (!Words(&m->mpMorphableFields, 8, false)) return "its morphable fields lie outside the file";
        const uint32_t* r = m->mpMorphableFields;
        if (!r) return nullptr;
        ++r;
        for (uint32_t left = WordsAt(r);;) {
            if (left < 1) return "its morphable fields run past their section";
            if (!r[0]) return nullptr;
            // Dividing the room by 4 avoids multiplying an unchecked count. With 11 words left
            // there is space for (11 - 2) / 4 = 2 descriptors.
            if (left < 2 || r[1] > (left - 2) / 4) return "its morphable fields run past their section";
            if (!Text(&r[0])) return "a morphable field's name is no text of the file";
            for (uint32_t d = 0; d < r[1]; ++d)
                if (const char* why = Descriptor(m, &r[2 + 4 * d])) return why;
            left -= 2 + 4 * r[1];
            r += 2 + 4 * r[1];
        }
    }

    // Checks the whole span that Morph and ClearMorph may touch, since they work out their
    // addresses from these values without asking the loader.
    const char* Descriptor(const Model* m, const uint32_t* d) const {
        // Inside the class the method's name hides the struct's, hence the qualified name.
        const Vexl::Descriptor desc = ReadDescriptor(d);
        const char* outside = "a morphable field's data lies outside the file";
        if (!Pointer(&d[3], 1, false) || !desc.base) return outside;
        // ClearMorph copies length * rowStride bytes, so a copy must be at least that large or the
        // restore would spill into the next one.
        if ((uint64_t)desc.length * desc.rowStride > desc.copyStride) return "a morphable field's rows overrun its copy";
        const uint64_t base = (uintptr_t)desc.base;
        // The slot in use may lie beyond the declared copies: with 0 copies and slot 1, two copies
        // still have to fit.
        const uint64_t copies = std::max(m->mNumBufferCopies, m->mTextureSlot + 1);
        // The rest copy through the last copy a slot can use, then the dirty word of this slot.
        auto holds = [&](uint64_t at, uint64_t size) {
            // Both values are tested against 32 bits before being narrowed, so a sum past 4 GB is
            // refused rather than cut down to a valid address.
            return at <= 0xFFFFFFFFu && size <= 0xFFFFFFFFu && mLoader->Holds(AsPointer<void>((uint32_t)at), (uint32_t)size);
        };
        // The first test keeps the subtraction from wrapping. With a copy of 256 bytes and 2
        // copies, the span is 768 bytes starting at base - 256.
        if (base < desc.copyStride || !holds(base - desc.copyStride, desc.copyStride * (copies + 1))) return outside;
        // Dirty words follow the declared copies, one per slot: with 2 copies of 256 bytes, slot 1
        // has its word at base + 516. Morph uses the same sum.
        if (!holds(base + (uint64_t)desc.copyStride * m->mNumBufferCopies + 4ull * m->mTextureSlot, 4)) return outside;
        return nullptr;
    }

    const DynamicLoader* mLoader;
    // Models now being checked, outermost first.
    std::vector<const Model*> mPath;
};

}  // namespace

// ---- parts ---------------------------------------------------------------------------------

void ModelPart::Show(uint32_t* state) { *state = (*state & 0xFFFF) | (1u << 16); }
// The low half is kept and only the state in the high half is cleared.
void ModelPart::Hide(uint32_t* state) { *state &= 0xFFFF; }
// The high half is read as signed, so 1 is shown while 0 and 0xFFFF, which reads as -1, are
// hidden.
bool ModelPart::IsShown(const uint32_t* state) { return (int16_t)(*state >> 16) > 0; }

// ---- morph accessors -----------------------------------------------------------------------

const char* Morph::GetTargetName(uint32_t index) const {
    // Null for an index out of range or a missing name table, so callers must test the result.
    return index < mTargetCount && mpTargetNames ? mpTargetNames[index] : nullptr;
}
// An index out of range gives 0, which makes Morph add nothing for that target.
float Morph::GetWeight(uint32_t index) const { return index < mTargetCount && mpWeights ? mpWeights[index] : 0.0f; }
// An index out of range is ignored without a message.
void Morph::SetWeight(uint32_t index, float weight) {
    if (index < mTargetCount && mpWeights) mpWeights[index] = weight;
}

// ---- construction --------------------------------------------------------------------------

Model::Model()
    : mpVariables(nullptr),
      mNumVariables(0),
      mNumBufferCopies(0),
      mBoundA{},
      mUnused88(0),
      mBoundB{},
      mUnused104{},
      mSphereCentre{},
      mSphereRadius(0.0f),
      mNumParts(0),
      mpPartNames(nullptr),
      mpChildren(nullptr),
      mpChildrenAbsolute(nullptr),
      mpChildrenRelative(nullptr),
      mpSibling(nullptr),
      mpName(nullptr),
      mpMorphableFields(nullptr),
      mpTextureBindings(nullptr),
      mTextureSlot(0),
      mpPartStates(nullptr),
      mVisible(0),
      mpDrawList(nullptr),
      mpPreDraw(nullptr),
      mpMorph(nullptr) {
    // Without parts the part-names word serves as the one group's state: shown.
    uint32_t shown = 1u << 16;
    // From here mpPartNames holds a number, not an address. FindPart does not follow it because
    // mNumParts is 0.
    std::memcpy(&mpPartNames, &shown, 4);
    mpPartStates = reinterpret_cast<uint32_t*>(&mpPartNames);
}

// A shallow copy: tables, part states and child lists are shared with the source, so hiding a part
// through one model hides it in both. The copy starts hidden, with empty bounds and without the
// relative children.
Model::Model(const Model& o)
    : mpVariables(o.mpVariables),
      mNumVariables(o.mNumVariables),
      mNumBufferCopies(0),
      mMatrix(o.mMatrix),
      mBoundA{},
      mUnused88(0),
      mBoundB{},
      mUnused104{},
      mSphereCentre{},
      mSphereRadius(0.0f),
      mNumParts(o.mNumParts),
      mpPartNames(o.mpPartNames),
      mpChildren(o.mpChildren),
      mpChildrenAbsolute(o.mpChildrenAbsolute),
      mpChildrenRelative(nullptr),
      mpSibling(o.mpSibling),
      mpName(o.mpName),
      mpMorphableFields(o.mpMorphableFields),
      mpTextureBindings(o.mpTextureBindings),
      mTextureSlot(o.mTextureSlot),
      mpPartStates(o.mpPartStates),
      mVisible(0),
      mpDrawList(o.mpDrawList),
      mpPreDraw(o.mpPreDraw),
      mpMorph(o.mpMorph) {}

// With a null loader the record is taken as it stands and goes straight to PrepareDrawList.
// Children are checked along with the model, but only this model's list is compacted here.
void Model::LoaderConstruct(void* symbol, DynamicLoader* loader) {
    if (!symbol) return;
    Model* model = static_cast<Model*>(symbol);
    if (loader) {
        ModelConfiner confiner(loader);
        // The check comes before PrepareDrawList, which writes to the list in place and follows
        // its instances without bounds tests.
        if (const char* why = confiner.Check(model)) {
            Refuse(model, why);
            return;
        }
    }
    model->PrepareDrawList();
}

// A model its file cannot vouch for stays as an empty, hidden model.
void Model::Refuse(Model* model, const char* why) {
    LevelPrintf(0, "Vexl::Model -- model refused: %s. It draws nothing.\n", why);
    // Counts are cleared together with their tables, so the loops over variables and parts run
    // zero times and do not touch a null table.
    model->mpVariables = nullptr;
    model->mNumVariables = 0;
    model->mNumParts = 0;
    model->mpPartNames = nullptr;
    // The sibling link is dropped too, so a list that reaches this model ends here.
    model->mpChildren = model->mpChildrenAbsolute = model->mpChildrenRelative = model->mpSibling = nullptr;
    model->mpName = nullptr;
    model->mpMorphableFields = nullptr;
    model->mpTextureBindings = nullptr;
    model->mpPartStates = nullptr;
    // Draw returns at once on this flag, before it looks at any table.
    model->mVisible = 0;
    model->mpDrawList = nullptr;
    model->mpPreDraw = nullptr;
    model->mpMorph = nullptr;
}
void Model::LoaderDestroy(void*) {}

// Takes 16 floats. Draw uses the matrix only for a model in an absolute or relative child list;
// the world passed in for the model itself does not include it.
void Model::SetMatrix(const float* m16) { std::memcpy(mMatrix.m, m16, sizeof(mMatrix.m)); }

// ---- draw list -----------------------------------------------------------------------------

void Model::PrepareDrawList() {
    // Drops calls whose method refuses them and closes the gaps in place. The write cursor never
    // passes the read cursor, so unread words are not overwritten. If the first of two calls is
    // refused, the second moves up 2 words and the group's count falls from 4 to 2.
    uint32_t* read = mpDrawList;
    if (!read) return;
    uint32_t first = Low16(read[0]);
    uint32_t* write = read;
    uint32_t* countWord = nullptr;
    uint32_t count = 0;
    uint32_t index = 0;
    // Calls pass the same test as group heads, so kCallMark must be above the first tag for the
    // calls to be reached.
    for (bool head = true; head || Low16(*read) > first; head = false) {
        if (Low16(*read) == kCallMark) {
            // A marked call: prepared before. Nothing has moved yet, so the list stands.
            if (*read & kPrepared) return;
            *read |= kPrepared;
            void* instance = AsPointer<void>(read[1]);
            RenderMethod* method = MethodOf(instance);
            // index is the call's place in its group as stored, counting dropped calls. An
            // instance without a method is kept; Draw skips it.
            bool keep = method ? method->Validate(instance, index) : true;
            ++index;
            if (keep) {
                write[0] = read[0];
                write[1] = read[1];
                write += 2;
                count += 2;
            }
            read += 2;
        } else {
            // A group's count is known only once the next head is reached, so it is filled in late
            // through countWord.
            if (countWord) *countWord = count;
            write[0] = read[0];
            write[1] = read[1];
            countWord = &write[2];
            count = 0;
            index = 0;
            write += 3;
            read += 3;
        }
    }
    // The last group has no head after it, so its count is stored here. The ending word is then
    // moved up behind the kept calls, where Draw will look for it.
    if (countWord) *countWord = count;
    *write = *read;
}

// Hiding or culling a model drops its whole subtree, since both tests return before the children
// are visited.
void Model::Draw(const Transform& world) {
    if (!mVisible) return;
    ViewPort* view = CurrentView();
    // Without a current view nothing is culled, and the model is drawn.
    if (view && view->GetCullEnable()) {
        float centre[3];
        world.TransformPoint(mSphereCentre, centre);
        if (!view->IsSphereInView(centre, mSphereRadius)) return;
    }
    // These matrices are shared globals, and each child's Draw overwrites them. The model's own
    // list is therefore drawn before its children.
    ViewPort::gpModelMatrix = world;
    world.PostMult(ViewPort::gpViewProjectionMatrix, &ViewPort::gpModelViewProjectionMatrix);
    world.PostMult(ViewPort::gpViewMatrix, &ViewPort::gpModelViewMatrix);
    // Applied on each draw, ahead of the list, so the methods see the new values. Entry 0 has its
    // address in word 1 and its value in word 2.
    if (mpPreDraw)
        for (uint32_t i = 0; i < mpPreDraw[0]; ++i) *AsPointer<uint32_t>(mpPreDraw[1 + 2 * i]) = mpPreDraw[2 + 2 * i];
    // Set again for each model, because a child may use a different slot from its parent.
    gCurrentTextureSlot = mTextureSlot;
    RenderMethod::SetBoxMatrix(mBoundA, mBoundB);

    if (uint32_t* p = mpDrawList) {
        uint32_t first = Low16(p[0]);
        // Counts groups, hidden ones included, to index the state words. With 3 parts, groups 0 to
        // 3 have a state, and group 4 onwards is always drawn.
        uint32_t group = 0;
        do {
            // The group's length in words, two per call: n = 4 draws the instances at p[1] and
            // p[3].
            uint32_t n = p[2];
            p += 3;
            // Groups past the part count have no state word; they draw.
            bool shown = !mpPartStates || group > mNumParts || ModelPart::IsShown(&mpPartStates[group]);
            if (shown)
                for (uint32_t i = 0; i + 1 < n; i += 2) {
                    void* instance = AsPointer<void>(p[i + 1]);
                    if (RenderMethod* method = MethodOf(instance)) method->Draw(instance);
                }
            // Hidden groups are stepped over as well, so the walk stays on group heads.
            p += n;
            ++group;
        } while (Low16(*p) > first && Low16(*p) != kCallMark);
    }

    // The three lists differ only in the matrix handed down: the parent's world, the child's own
    // matrix alone, or the two combined.
    for (Model* c = mpChildren; c; c = c->mpSibling) c->Draw(world);
    for (Model* c = mpChildrenAbsolute; c; c = c->mpSibling) c->Draw(c->mMatrix);
    for (Model* c = mpChildrenRelative; c; c = c->mpSibling) {
        Transform m;
        world.PostMult(c->mMatrix, &m);
        c->Draw(m);
    }
}

// ---- parts and children --------------------------------------------------------------------

uint32_t* Model::FindPart(const char* name) const {
    // Returns the state word that ModelPart's functions work on, or null when the name is unknown.
    // The first name maps to word 1, because word 0 is for the unnamed group 0.
    if (!name || !mpPartNames || !mpPartStates) return nullptr;
    for (uint32_t i = 0; i < mNumParts; ++i)
        if (mpPartNames[i] && std::strcmp(mpPartNames[i], name) == 0) return &mpPartStates[i + 1];
    return nullptr;
}

bool Model::AddChild(Model* child) { return PushChild(&mpChildren, child); }
bool Model::AddChildAbsolute(Model* child) { return PushChild(&mpChildrenAbsolute, child); }
bool Model::AddChildRelative(Model* child) { return PushChild(&mpChildrenRelative, child); }

// When lists share a name, plain children win over relative ones, and those over absolute ones.
Model* Model::FindChild(const char* name) const {
    if (Model* m = FindIn(mpChildren, name)) return m;
    if (Model* m = FindIn(mpChildrenRelative, name)) return m;
    return FindIn(mpChildrenAbsolute, name);
}

Model* Model::RemoveChild(const char* name) {
    // The same order as FindChild, so the model removed is the one that FindChild returns for this
    // name.
    Model** lists[] = {&mpChildren, &mpChildrenRelative, &mpChildrenAbsolute};
    for (Model** list : lists)
        if (Model* m = FindIn(*list, name)) {
            // The model is unlinked but not freed; the caller gets it back and may add it again.
            Unlink(list, m);
            return m;
        }
    return nullptr;
}

// ---- textures ------------------------------------------------------------------------------

SHAPE* Model::RobustShapeLocate(const void* bank, const char* name) {
    if (!bank || !name) return nullptr;
    // Directory names have four characters, so a longer name could not match, and it is reported
    // instead of searched for.
    if (std::strlen(name) > 4) {
        SYS_printf("INTERNAL ERROR: RobustShapeLocate - \n    Buffer overflow while querying shape name.\n");
        return nullptr;
    }
    int count = SHAPE_count(bank);
    for (int i = 0; i < count; ++i) {
        SHAPE* shape = SHAPE_pointer(bank, i);
        if (!shape) continue;
        char text[8] = {};
        const char* longName = SHAPE_longname(shape);
        // A long name is used only when it fits in four characters. Otherwise the directory name
        // stands in for it.
        if (longName && std::strlen(longName) < 5) {
            std::memcpy(text, longName, std::strlen(longName));
        } else {
            char dir[8] = {};
            SHAPE_name(bank, i, dir);
            std::memcpy(text, dir, 4);
            // Trims padding from the end only, so "ab  " compares as "ab" while a space inside a
            // name is kept.
            for (int k = 3; k >= 0 && (text[k] == ' ' || text[k] == 0); --k) text[k] = 0;
        }
        text[4] = 0;
        if (std::strcmp(text, name) == 0) return shape;
    }
    return nullptr;
}

// With a bank, each binding takes the shape of its own name, and bindings the bank lacks keep
// their texture. A null bank passes a null shape to each texture instead.
void Model::ApplyShapeBank(const void* bank) {
    uint32_t slot = mTextureSlot;
    ForEachBinding(mpTextureBindings, [&](const char* name, uint32_t k, uint32_t* sets) {
        SHAPE* shape = nullptr;
        if (bank) {
            shape = RobustShapeLocate(bank, name);
            if (!shape) return;
        }
        // A refused swap is reported only for a real shape, not for the null one.
        for (uint32_t i = 0; i < k; ++i)
            if (!TextureInUse(sets[i], slot)->SwapShape(shape) && shape)
                LevelPrintf(0, "Shape '%s' could not be used. No Vexl Comment block on shape.\n", name);
    });
}

TAR* Model::GetFirstTexture() const {
    TAR* first = nullptr;
    ForEachBinding(mpTextureBindings, [&](const char*, uint32_t k, uint32_t* sets) {
        // The walk cannot stop early, so the test on first keeps the earliest texture. Bindings
        // without sets are passed over.
        if (!first && k > 0) first = TextureInUse(sets[0], mTextureSlot);
    });
    if (!first) LevelPrintf(0, "Vexl::TAR_iterator-- - no more TARs to iterate over!\n");
    return first;
}

// Changes just the first binding of this name, in each of its sets, and does nothing when no
// binding matches.
void Model::BindShape(const char* name, SHAPE* shape) {
    uint32_t slot = mTextureSlot;
    bool done = false;
    ForEachBinding(mpTextureBindings, [&](const char* binding, uint32_t k, uint32_t* sets) {
        if (done || !name || std::strcmp(binding, name) != 0) return;
        done = true;
        for (uint32_t i = 0; i < k; ++i)
            if (!TextureInUse(sets[i], slot)->SwapShape(shape) && shape)
                LevelPrintf(0, "Shape %s could not be used. No Vexl Comment block?\n", mpName ? mpName : "");
    });
}

// ---- variables -----------------------------------------------------------------------------

ModelVariable* Model::FindVariablesBegin(const char* prefix) const {
    // Together with FindVariablesEnd this gives a half-open range: for names a1, b1, b2, c1 and
    // prefix "b" it runs from 1 to 3. If nothing matches, both return VariablesEnd and the range
    // is empty.
    for (uint32_t i = 0; i < mNumVariables; ++i)
        if (StartsWith(mpVariables[i].mpName, prefix)) return mpVariables + i;
    return VariablesEnd();
}

ModelVariable* Model::FindVariablesEnd(const char* prefix) const {
    // Searches backwards for the last match, so any other names standing between two matches fall
    // inside the range.
    for (uint32_t i = mNumVariables; i > 0; --i)
        if (StartsWith(mpVariables[i - 1].mpName, prefix)) return mpVariables + i;
    return VariablesEnd();
}

// ---- morphing ------------------------------------------------------------------------------

void Model::Call(const char* name) {
    // The "PreMorph" hook runs first whatever the name. "Morph" then runs the built-in step, and
    // the hook of the same name follows it, so that hook sees the morphed data.
    RenderMethod::CallHook(this, "PreMorph");
    if (name && std::strcmp(name, "Morph") == 0)
        Morph();
    else if (name && std::strcmp(name, "ClearMorph") == 0)
        ClearMorph();
    RenderMethod::CallHook(this, name);
}

// Reads the morph data as one stream: a field count, then for each field its name and target
// count, then for each target a weight index, a packet count and the packets. Every word must be
// consumed, even for data that is not applied, or the rest would be misread.
void Model::Morph() {
    gCurrentTextureSlot = mTextureSlot;
    if (!mpMorph) {
        LevelPrintf(0, "Model::Call(\"Morph\") -- WARNING: Model was not linked with a Morph via Model::Link(...); morph "
                  "ignored.\n");
        return;
    }
    const uint32_t slot = mTextureSlot;
    const uint32_t* p = mpMorph->mData;
    uint32_t fields = *p++;
    for (uint32_t f = 0; f < fields; ++f) {
        const char* fieldName = AsPointer<const char>(*p++);
        uint32_t targets = *p++;
        uint32_t numDescriptors = 0;
        uint32_t* descriptors = FindMorphableField(mpMorphableFields, fieldName, &numDescriptors);
        if (!descriptors)
            LevelPrintf(0, "Model::Call(\"Morph\") -- WARNING: Morphable field '%s' not found; morph ignored.\n",
                   fieldName ? fieldName : "");
        for (uint32_t t = 0; t < targets; ++t) {
            float weight = mpMorph->GetWeight(*p++);
            uint32_t packets = *p++;
            uint32_t last = 0;
            // The step sits in the loop header so that each continue below still moves on to the
            // next packet.
            for (uint32_t k = 0; k < packets; ++k, p += PacketWords(p)) {
                // An unknown field has no descriptors, but its packets are still walked to reach
                // the next field.
                if (!descriptors) continue;
                const uint32_t* header = p;
                uint32_t id = header[3];
                // Searching resumes at the last match, which relies on descriptors in ascending id
                // order. After a match on id 7, id 9 is sought from there, while id 3 starts again
                // at the front. The first test also keeps an empty table from being read.
                if (last >= numDescriptors || id < descriptors[4 * last]) last = 0;
                uint32_t d = last;
                while (d < numDescriptors && descriptors[4 * d] != id) ++d;
                if (d >= numDescriptors) continue;
                last = d;
                Descriptor desc = ReadDescriptor(&descriptors[4 * d]);
                uint32_t rows = header[1];
                if (rows != desc.length) {
                    LevelPrintf(0, "Morph has mismatched packet length %d versus %d for packet %d.\n", (int)rows,
                           (int)desc.length, (int)id);
                    continue;
                }
                // One word holds the data size and the row format. For 0xE0000030 the size is 48
                // bytes, the code is 2 for 16-bit elements, and there are 3 elements per row; a
                // zero code means 4-byte floats, and a zero count means 4 per row.
                uint32_t size = header[0] & 0x0FFFFFFF;
                uint32_t code = (header[0] >> 28) & 3;
                uint32_t elementSize = code == 0 ? 4 : code;
                uint32_t perRow = header[0] >> 30;
                if (perRow == 0) perRow = 4;
                if (elementSize == 3) {
                    SYS_printf("Unhandled datastride of %d.\n", (int)elementSize);
                    continue;
                }
                // Must come before the division below.
                if (rows == 0) continue;
                // Source rows are spread evenly over the data: 48 bytes in 8 rows are 6 bytes
                // apart, just enough for three 16-bit elements.
                uint32_t sourceStride = size / rows;
                // Rows must lie inside the packet's own data.
                if (perRow * elementSize > sourceStride) {
                    LevelPrintf(0, "Morph packet %d has rows longer than its data; packet ignored.\n", (int)id);
                    continue;
                }
                // The rows must stay inside the field's copy, checked against the file at load.
                if ((uint64_t)header[2] + (uint64_t)(rows - 1) * desc.rowStride + perRow * elementSize >
                    desc.copyStride) {
                    // For example, offset 12 with 8 rows 32 bytes apart and 6 bytes per row ends
                    // at 12 + 224 + 6 = 242, which a copy of 240 bytes refuses.
                    LevelPrintf(0, "Morph packet %d writes past its field; packet ignored.\n", (int)id);
                    continue;
                }
                uint8_t* dest = desc.base + desc.copyStride * slot + header[2];
                // Flags this slot's copy as changed in the dirty words behind the declared copies,
                // leaving the other bits as they were.
                AsPointer<uint32_t>((uint32_t)(uintptr_t)(desc.base + desc.copyStride * mNumBufferCopies))[slot] |= 1;
                const uint8_t* src = reinterpret_cast<const uint8_t*>(header + 4);
                for (uint32_t r = 0; r < rows; ++r, dest += desc.rowStride, src += sourceStride)
                    for (uint32_t e = 0; e < perRow; ++e) {
                        if (elementSize == 1) {
                            // The scaled delta is cut towards zero before it is added: 5 at weight
                            // 0.5 adds 2. The sum wraps at 256 and is not clamped.
                            dest[e] = (uint8_t)(dest[e] + (int32_t)(src[e] * weight));
                        } else if (elementSize == 2) {
                            int16_t s, v;
                            // Copied through locals because neither the source nor the target row
                            // is known to be aligned for the element type.
                            std::memcpy(&s, src + 2 * e, 2);
                            std::memcpy(&v, dest + 2 * e, 2);
                            // Cut towards zero as for bytes, so -3 at weight 0.5 adds -1.
                            v = (int16_t)(v + (int32_t)(s * weight));
                            std::memcpy(dest + 2 * e, &v, 2);
                        } else {
                            float s, v;
                            std::memcpy(&s, src + 4 * e, 4);
                            std::memcpy(&v, dest + 4 * e, 4);
                            // Contributions add up, so several targets can move the same row.
                            v += s * weight;
                            std::memcpy(dest + 4 * e, &v, 4);
                        }
                    }
            }
        }
    }
}

// Puts the rest data back for every morphable field, whether or not a morph is linked.
void Model::ClearMorph() {
    gCurrentTextureSlot = mTextureSlot;
    if (!mpMorphableFields) return;
    for (uint32_t* r = mpMorphableFields + 1; r[0]; r += 2 + 4 * r[1])
        for (uint32_t d = 0; d < r[1]; ++d) {
            Descriptor desc = ReadDescriptor(r + 2 + 4 * d);
            // A field without the flag is restored into copy 0 whatever the slot.
            uint8_t* to = desc.doubleBuffered ? desc.base + desc.copyStride * mTextureSlot : desc.base;
            std::memcpy(to, desc.base - desc.copyStride, (size_t)desc.length * desc.rowStride);
        }
}

// The variable's data must be an array of ComputationIndex entries; its type is not tested here.
// The same index goes to each entry.
void ComputationIndex::Set(ModelVariable* variable, int32_t index) {
    if (!variable || !variable->mpData) return;
    ComputationIndex* entries = static_cast<ComputationIndex*>(variable->mpData);
    for (uint32_t i = 0; i < variable->mCount; ++i) {
        // The upper bound is inclusive, so mMax = 3 accepts 0 to 3. The message does not stop the
        // store below.
        if (index < 0 || index > entries[i].mMax) LevelPrintf(0, "ERROR: Invalid computation index specified.\n");
        entries[i].mIndex = int16_t(index);
    }
}

}  // namespace Vexl
