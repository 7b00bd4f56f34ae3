// Keeps untyped pointers in an array container, in a table built from such containers, and in a
// linked queue guarded by a lock. Each pointer sits in an element with an optional release
// callback that runs when the element is deleted, so handing data back means clearing the callback
// first. The arrays are resized one slot at a time, usually by filling a new block before the old
// one is freed. Sorting passes its compare through file-level variables, so only one sort may run
// at a time and a compare must not start another.
#define GUI_SOURCE "libs\\plexa\\source\\gcontain"
#include "libs/plexa/include/gui/gcontain.h"

#include <cstdlib>
#include <cstring>

namespace {
// The compare of the sort in progress: qsort's compare takes no context.
GCompareFunc gSortCompare = nullptr;
// Set only while GetSortOrder runs, because CompareIndexes receives bare indexes and needs the
// container to turn them into data.
const GContainer* gSortContainer = nullptr;

// The array holds element pointers, so qsort passes pointers to those pointers. An empty slot
// reaches the compare as null data, so the compare has to accept null.
int CompareElements(const void* a, const void* b) {
    const GCElement* ea = *static_cast<GCElement* const*>(a);
    const GCElement* eb = *static_cast<GCElement* const*>(b);
    return gSortCompare(ea ? ea->mData : nullptr, eb ? eb->mData : nullptr);
}

int CompareIndexes(const void* a, const void* b) {
    return gSortCompare(gSortContainer->GetAt(*static_cast<const uint32_t*>(a)),
                        gSortContainer->GetAt(*static_cast<const uint32_t*>(b)));
}

// Gives the size in bytes of an array of that many element pointers.
uint32_t Slots(uint32_t count) { return count * uint32_t(sizeof(GCElement*)); }
}  // namespace

// The callback runs only when both it and the data are set; clearing mRelease is how the
// containers let data outlive its element.
GCElement::~GCElement() {
    if (mRelease && mData) mRelease(mData);
}

// ---- GMap ----------------------------------------------------------------------------------

GMap::GMap(uint32_t count, uint32_t flags) : mFlags(flags) {
    if (!count) return;
    mWords = static_cast<uint32_t*>(GUI_NewTagged(count * 4, flags, "GMap"));
    // mCount is set only after the allocation, so after a failure each index is out of range and
    // Get and Set touch nothing.
    if (!mWords) return;
    std::memset(mWords, 0, count * 4);
    mCount = count;
}

GMap::GMap(const GMap& other) : GObject(other) { CopyFrom(other); }

GMap& GMap::operator=(const GMap& other) {
    // CopyFrom frees its own words before it reads the other's, so copying a map onto itself would
    // lose the contents.
    if (this != &other) CopyFrom(other);
    return *this;
}

GMap::~GMap() {
    if (mWords) GUI_Delete(mWords);
}

// Makes a separate copy of the words. The count is zeroed first and set last, so a failed
// allocation leaves an empty map and not a count without words.
void GMap::CopyFrom(const GMap& other) {
    if (mWords) GUI_Delete(mWords);
    mWords = nullptr;
    mCount = 0;
    mFlags = other.mFlags;
    if (!other.mCount) return;
    mWords = static_cast<uint32_t*>(GUI_NewTagged(other.mCount * 4, mFlags, "GMap"));
    if (!mWords) return;
    std::memcpy(mWords, other.mWords, other.mCount * 4);
    mCount = other.mCount;
}

// A null value pointer turns the call into a range check. On false the caller's variable is left
// unwritten.
bool GMap::Get(uint32_t index, uint32_t* value) const {
    if (index >= mCount) return false;
    if (value) *value = mWords[index];
    return true;
}

void GMap::Set(uint32_t index, uint32_t value) {
    // An index out of range is ignored without a report.
    if (index < mCount) mWords[index] = value;
}

// ---- GContainer ----------------------------------------------------------------------------

void* GContainer::GetAt(uint32_t index) const {
    // Null can mean an index past the end, an empty slot or an element that stores null; the
    // caller cannot tell them apart.
    if (index >= mCount || !mElements[index]) return nullptr;
    return mElements[index]->mData;
}

// Appends without a duplicate check, and null data is allowed: the table fills new rows that way.
int GContainer::Add(void* data, GReleaseFunc release) {
    GCElement* e = new (mFlags, "GCElement") GCElement(data, release);
    if (!e) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    void* grown = GUI_MemResize(mElements, "GContainer", Slots(mCount + 1), mFlags);
    if (!grown) {
        e->mRelease = nullptr;  // the caller keeps its data on failure
        delete e;
        return GUI_ERROR(GUI_OUT_OF_MEMORY);
    }
    mElements = static_cast<GCElement**>(grown);
    mElements[mCount++] = e;
    return GUI_OK;
}

int GContainer::InsertAt(void* data, uint32_t index, GReleaseFunc release) {
    // Null data never counts as a duplicate, because FindIndex does not search for null. The table
    // depends on this when it inserts several empty cells into one row.
    if (IsElement(data)) GUI_FAIL("!IsElement(data)");
    // An index at or past the end appends instead of failing.
    if (index >= mCount) return Add(data, release);
    GCElement** slots = static_cast<GCElement**>(GUI_MemAlloc("GContainer", Slots(mCount + 1), mFlags));
    if (!slots) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    GCElement* e = new (mFlags, "GCElement") GCElement(data, release);
    if (!e) {
        GUI_MemFree(slots);
        return GUI_ERROR(GUI_OUT_OF_MEMORY);
    }
    // Leaves a gap of one slot. With three elements and index 1, one slot is copied, the new
    // element takes slot 1, and the remaining two go to slots 2 and 3.
    std::memcpy(slots, mElements, Slots(index));
    slots[index] = e;
    std::memcpy(slots + index + 1, mElements + index, Slots(mCount - index));
    GUI_MemFree(mElements);
    mElements = slots;
    ++mCount;
    return GUI_OK;
}

// The new element is created before the old one is deleted, so a failed allocation keeps the old
// value and leaves the new data with the caller. On success the old element's release callback
// runs.
int GContainer::SetAt(uint32_t index, void* data, GReleaseFunc release) {
    if (index >= mCount) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    GCElement* e = new (mFlags, "GCElement") GCElement(data, release);
    if (!e) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    delete mElements[index];
    mElements[index] = e;
    return GUI_OK;
}

// Deletes the element first and shrinks the array afterwards. The release flag decides whether the
// data goes with the element or stays with the caller. The index must be in range; the callers
// check it.
int GContainer::RemoveSlot(uint32_t index, bool release) {
    GCElement* e = mElements[index];
    if (e && !release) e->mRelease = nullptr;
    delete e;
    // Needed because the array may stay in use if the allocation below fails, and the slot would
    // then point at a deleted element.
    mElements[index] = nullptr;
    // The last element takes the array with it, so no block of zero bytes is requested.
    if (mCount == 1) {
        GUI_MemFree(mElements);
        mElements = nullptr;
        mCount = 0;
        return GUI_OK;
    }
    GCElement** slots = static_cast<GCElement**>(GUI_MemAlloc("GContainer", Slots(mCount - 1), mFlags));
    if (!slots) return GUI_ERROR(GUI_OUT_OF_MEMORY);  // the slot stays, empty
    std::memcpy(slots, mElements, Slots(index));
    // Closes the gap. With four slots and index 1, one slot is copied before it and two after it,
    // making three.
    std::memcpy(slots + index, mElements + index + 1, Slots(mCount - index - 1));
    GUI_MemFree(mElements);
    mElements = slots;
    --mCount;
    return GUI_OK;
}

// Releases the data, as Delete does; Remove is the one that hands the data back unreleased.
int GContainer::RemoveAt(uint32_t index) {
    if (index >= mCount) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    return RemoveSlot(index, true);
}

int GContainer::Remove(void* data) {
    if (!data) return GUI_ERROR(GUI_NULL_POINTER);
    int index = FindIndex(data);
    if (index < 0) return GUI_ERROR(GUI_NOT_FOUND);
    return RemoveSlot(uint32_t(index), false);
}

int GContainer::Delete(void* data) {
    if (!data) return GUI_ERROR(GUI_NULL_POINTER);
    int index = FindIndex(data);
    if (index < 0) return GUI_ERROR(GUI_NOT_FOUND);
    return RemoveSlot(uint32_t(index), true);
}

int GContainer::RemoveAll() {
    // Callbacks may look at the container: take the array away first.
    GCElement** slots = mElements;
    uint32_t count = mCount;
    mElements = nullptr;
    mCount = 0;
    for (uint32_t i = 0; i < count; ++i) delete slots[i];
    if (slots) GUI_MemFree(slots);
    return GUI_OK;
}

// The target is the element's final index, counted after it has been taken out. Moving 0 to 2 in A
// B C D writes B, C, then A, then D.
int GContainer::Move(uint32_t from, uint32_t to) {
    if (from == to) return GUI_OK;
    if (from >= mCount || to >= mCount) return GUI_ERROR(GUI_NOT_FOUND);
    if (!mElements) return GUI_ERROR(GUI_NULL_POINTER);
    GCElement** slots = static_cast<GCElement**>(GUI_MemAlloc("GContainer", Slots(mCount), mFlags));
    if (!slots) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    GCElement* moving = mElements[from];
    uint32_t out = 0;
    for (uint32_t i = 0; i < mCount; ++i) {
        if (i == from) continue;
        if (out == to) slots[out++] = moving;
        slots[out++] = mElements[i];
    }
    // When the target is the last slot, no further element comes along in the loop to trigger the
    // insertion, so it happens here.
    if (out == to) slots[out] = moving;
    GUI_MemFree(mElements);
    mElements = slots;
    return GUI_OK;
}

bool GContainer::IsElement(const void* data) const { return FindIndex(data) >= 0; }

// Compares addresses, not contents, and returns the first match. Null is never found, even when
// slots are empty.
int GContainer::FindIndex(const void* data) const {
    if (!data) return -1;
    for (uint32_t i = 0; i < mCount; ++i)
        if (mElements[i] && mElements[i]->mData == data) return int(i);
    return -1;
}

int GContainer::Sort(GCompareFunc compare) {
    if (!compare) return GUI_ERROR(GUI_NULL_POINTER);
    if (mCount < 2) return GUI_OK;
    // Sorts a copy, so the container keeps its old order until the sort is complete, and keeps it
    // for good if the copy cannot be made.
    GCElement** slots = static_cast<GCElement**>(GUI_MemDup(mElements, "GContainer", Slots(mCount), mFlags));
    if (!slots) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    gSortCompare = compare;
    std::qsort(slots, mCount, sizeof(GCElement*), CompareElements);
    gSortCompare = nullptr;
    GUI_MemFree(mElements);
    mElements = slots;
    return GUI_OK;
}

// Leaves the container as it is and returns a map in which entry i is the index of the element
// that sorts to place i. Data c, a, b gives 1, 2, 0. An empty map is returned for a null compare,
// an empty container or a failed allocation.
GMap GContainer::GetSortOrder(GCompareFunc compare) const {
    if (!compare || !mCount) return GMap(0, GUI_MEM_HIGH);
    GMap order(mCount, GUI_MEM_HIGH);
    uint32_t* indexes = static_cast<uint32_t*>(GUI_MemAlloc(nullptr, mCount * 4, GUI_MEM_HIGH));
    if (!indexes) return GMap(0, GUI_MEM_HIGH);
    for (uint32_t i = 0; i < mCount; ++i) indexes[i] = i;
    gSortCompare = compare;
    gSortContainer = this;
    std::qsort(indexes, mCount, 4, CompareIndexes);
    gSortCompare = nullptr;
    gSortContainer = nullptr;
    for (uint32_t i = 0; i < mCount; ++i) order.Set(i, indexes[i]);
    GUI_MemFree(indexes);
    return order;
}

void* GContainer::GetSortedAt(uint32_t index, const GMap* order) const {
    if (!order) {
        GUI_FAIL("sort");
        return nullptr;
    }
    if (index >= mCount) return nullptr;
    // An empty map stands for the container's own order, so a failed GetSortOrder still lets the
    // caller walk the elements.
    if (!order->GetCount()) return GetAt(index);
    uint32_t at;
    // Fails when the map is shorter than the container, as after an Add that followed the sort.
    if (!order->Get(index, &at)) return nullptr;
    return GetAt(at);
}

// Binary search over elements already in the order of this same compare, which takes stored data
// first and the key second. Returns the matching index, or -1 with insertAt set to the place that
// keeps the order.
int GContainer::Bisect(GCompareFunc compare, const void* key, uint32_t* insertAt) const {
    *insertAt = mCount;
    if (!mCount) return -1;
    if (mElements[0] && compare(mElements[0]->mData, key) > 0) {
        *insertAt = 0;
        return -1;
    }
    // The key lies past the last element, so insertAt keeps the count set at the start.
    if (mElements[mCount - 1] && compare(mElements[mCount - 1]->mData, key) < 0) return -1;
    uint32_t lo = 0, hi = mCount;
    int previous = -1;
    int r = 0;
    for (;;) {
        uint32_t mid = (lo + hi) / 2;
        // A repeated midpoint means the range cannot shrink further. With 10, 20, 30 and key 25,
        // the midpoints are 1, 2, 1 and 1 again; the last compare found 20 below the key, so
        // insertAt is 2. An empty slot also ends the search.
        if (int(mid) == previous || !mElements[mid]) {
            *insertAt = r < 0 ? mid + 1 : mid;
            return -1;
        }
        previous = int(mid);
        r = compare(mElements[mid]->mData, key);
        if (r == 0) {
            *insertAt = mid;
            return int(mid);
        }
        if (r < 0)
            lo = mid;
        else
            hi = mid;
    }
}

int GContainer::BisectIndex(GCompareFunc compare, const void* key) const {
    if (!compare) return -1;
    uint32_t at;
    return Bisect(compare, key, &at);
}

void* GContainer::BisectFind(GCompareFunc compare, const void* key) const {
    int index = BisectIndex(compare, key);
    return index < 0 ? nullptr : GetAt(uint32_t(index));
}

// On an equal key Bisect gives the index of the match, so the new element goes in front of it. The
// key must describe the data being inserted, or the order breaks for later searches.
int GContainer::InsertSorted(GCompareFunc compare, const void* key, void* data, GReleaseFunc release) {
    if (!compare) return GUI_ERROR(GUI_NULL_POINTER);
    uint32_t at;
    Bisect(compare, key, &at);
    return InsertAt(data, at, release);
}

// ---- GTable --------------------------------------------------------------------------------

GContainer* GTable::NewRow() {
    // A row is a container with one slot for each column, empty at first, so a column index is
    // also the cell's index in the row.
    GContainer* row = new (mFlags, "GContainer") GContainer(mFlags);
    if (!row) return nullptr;
    for (uint32_t i = 0; i < mColumns.GetCount(); ++i)
        if (row->Add(nullptr, nullptr) != GUI_OK) {
            // Deletes the partly filled row, so the caller gets either a complete row or null.
            delete row;
            return nullptr;
        }
    return row;
}

int GTable::AddColumn(void* data, GReleaseFunc release) {
    return InsertColumn(data, mColumns.GetCount(), release);
}

int GTable::InsertColumn(void* data, uint32_t index, GReleaseFunc release) {
    // Clamped so that the column and the cells added below use the same index.
    if (index > mColumns.GetCount()) index = mColumns.GetCount();
    int error = mColumns.InsertAt(data, index, release);
    if (error != GUI_OK) return error;
    // Each existing row gets an empty cell at the same index, which keeps the cells under their
    // columns.
    for (uint32_t r = 0; r < mRows.GetCount(); ++r) {
        GContainer* row = static_cast<GContainer*>(mRows.GetAt(r));
        if (row && (error = row->InsertAt(nullptr, index, nullptr)) != GUI_OK) return error;
    }
    return GUI_OK;
}

int GTable::DeleteColumn(uint32_t index) {
    int error = mColumns.RemoveAt(index);
    if (error != GUI_OK) return error;
    // Without columns the rows have no cells left, so they are dropped as well.
    if (!mColumns.GetCount()) return mRows.RemoveAll();
    for (uint32_t r = 0; r < mRows.GetCount(); ++r) {
        GContainer* row = static_cast<GContainer*>(mRows.GetAt(r));
        // RemoveAt runs the cell's release callback, so the column's data goes with it.
        if (row) row->RemoveAt(index);
    }
    return GUI_OK;
}

int GTable::AddRow() { return InsertRow(mRows.GetCount()); }

int GTable::InsertRow(uint32_t index) {
    GContainer* row = NewRow();
    if (!row) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    // From here on the table owns the row: removing it calls GUI_DeleteObject.
    int error = mRows.InsertAt(row, index, GUI_DeleteObject);
    // A failed insertion does not release the row, so it has to be deleted here.
    if (error != GUI_OK) delete row;
    return error;
}

int GTable::DeleteRow(uint32_t index) { return mRows.RemoveAt(index); }

int GTable::MoveRow(uint32_t from, uint32_t to) { return mRows.Move(from, to); }

// Replaces the cell and releases its earlier data through SetAt. After an error the new data still
// belongs to the caller.
int GTable::SetCell(void* data, uint32_t row, uint32_t column, GReleaseFunc release) {
    if (row >= mRows.GetCount() || column >= mColumns.GetCount()) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    GContainer* cells = static_cast<GContainer*>(mRows.GetAt(row));
    if (!cells) return GUI_ERROR(GUI_OUT_OF_BOUNDS);
    return cells->SetAt(column, data, release);
}

void* GTable::GetCell(uint32_t row, uint32_t column) const {
    // No range check is needed here, since GetAt answers null for a bad row and again for a bad
    // column.
    const GContainer* cells = static_cast<const GContainer*>(mRows.GetAt(row));
    return cells ? cells->GetAt(column) : nullptr;
}

namespace {
// Kept apart from gSortCompare, which holds CompareRows while the rows are sorted; this one holds
// the compare for the cells inside them.
GCompareFunc gCellCompare = nullptr;
uint32_t gCellColumn = 0;

// Receives two row containers and compares their cells in the chosen column. A missing row or an
// empty cell is passed on as null.
int CompareRows(const void* a, const void* b) {
    const GContainer* ra = static_cast<const GContainer*>(a);
    const GContainer* rb = static_cast<const GContainer*>(b);
    return gCellCompare(ra ? ra->GetAt(gCellColumn) : nullptr, rb ? rb->GetAt(gCellColumn) : nullptr);
}
}  // namespace

// Whole rows change places, so the cells of a row stay together.
int GTable::SortRows(uint32_t column, GCompareFunc compare) {
    if (!compare) return GUI_ERROR(GUI_NULL_POINTER);
    gCellCompare = compare;
    gCellColumn = column;
    int error = mRows.Sort(CompareRows);
    gCellCompare = nullptr;
    return error;
}

// ---- the locked queue ----------------------------------------------------------------------

GLock::GLock(GUILock lock) : mLock(lock) {
    const GUISystemRoutines* routines = GUI_GetSystemRoutines();
    // With a null lock or no lock routine the guard does nothing, and the code it surrounds runs
    // without locking.
    if (mLock && routines && routines->lock) routines->lock(mLock);
}

GLock::~GLock() {
    const GUISystemRoutines* routines = GUI_GetSystemRoutines();
    if (mLock && routines && routines->unlock) routines->unlock(mLock);
}

// Releases the data, then joins its two neighbours to each other. mHead points towards the front
// of the queue and mTail towards the back. The queue's own end pointers are not known here, so
// Unlink must have moved them already.
GQElement::~GQElement() {
    if (mRelease && mData) mRelease(mData);
    if (mHead && mTail) {
        mHead->mTail = mTail;
        mTail->mHead = mHead;
    } else if (mHead) {
        GUI_ASSERT(mHead->mTail==this);
        mHead->mTail = nullptr;
    } else if (mTail) {
        GUI_ASSERT(mTail->mHead==this);
        mTail->mHead = nullptr;
    }
}

GQueue::GQueue(uint32_t flags) : mFlags(flags) {
    const GUISystemRoutines* routines = GUI_GetSystemRoutines();
    if (routines && routines->createLock) mLock = routines->createLock();
}

GQueue::~GQueue() {
    // Must come before the lock is destroyed, because Clear takes it.
    Clear();
    const GUISystemRoutines* routines = GUI_GetSystemRoutines();
    if (mLock && routines && routines->destroyLock) routines->destroyLock(mLock);
}

int GQueue::Push(void* data, GReleaseFunc release) {
    GLock hold(mLock);
    GQElement* e = new (mFlags, "GQElement") GQElement(data, release);
    if (!e) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    // The new element is linked behind the old last one, and both directions are set before it
    // becomes the end.
    e->mHead = mTailElement;
    if (mTailElement) mTailElement->mTail = e;
    mTailElement = e;
    // In an empty queue the first element is the front and the back at once.
    if (!mHeadElement) mHeadElement = e;
    ++mCount;
    return GUI_OK;
}

// Mirror image of Push: the element becomes the next one that Pop returns.
int GQueue::PushFront(void* data, GReleaseFunc release) {
    GLock hold(mLock);
    GQElement* e = new (mFlags, "GQElement") GQElement(data, release);
    if (!e) return GUI_ERROR(GUI_OUT_OF_MEMORY);
    e->mTail = mHeadElement;
    if (mHeadElement) mHeadElement->mHead = e;
    mHeadElement = e;
    if (!mTailElement) mTailElement = e;
    ++mCount;
    return GUI_OK;
}

// The queue's own ends move before the element unlinks itself.
void GQueue::Unlink(GQElement* e) {
    // For a single element both ends become null. The neighbours are left to the element's
    // destructor, so a delete has to follow.
    if (mHeadElement == e) mHeadElement = e->mTail;
    if (mTailElement == e) mTailElement = e->mHead;
    --mCount;
}

void* GQueue::TakeEnd(bool head) {
    GLock hold(mLock);
    GQElement* e = head ? mHeadElement : mTailElement;
    if (!e) return nullptr;
    void* data = e->mData;
    Unlink(e);
    // The data is handed to the caller, so the callback must not run in the delete below.
    e->mRelease = nullptr;
    delete e;
    return data;
}

void* GQueue::Pop() { return TakeEnd(true); }

void* GQueue::PopBack() { return TakeEnd(false); }

// The element stays in the queue, which still owns its data. Null means an empty queue or a stored
// null.
void* GQueue::PeekFront() const {
    GLock hold(mLock);
    return mHeadElement ? mHeadElement->mData : nullptr;
}

void* GQueue::PeekBack() const {
    GLock hold(mLock);
    return mTailElement ? mTailElement->mData : nullptr;
}

void* GQueue::GetAt(uint32_t index) const {
    GLock hold(mLock);
    GQElement* e = mHeadElement;
    // Walks from the front, so the cost grows with the index; running off the end gives null.
    for (uint32_t i = 0; e && i < index; ++i) e = e->mTail;
    return e ? e->mData : nullptr;
}

uint32_t GQueue::GetCount() const {
    GLock hold(mLock);
    return mCount;
}

// Takes no lock itself; Contains and Take call it with the lock already held.
GQElement* GQueue::Find(const void* data) const {
    for (GQElement* e = mHeadElement; e; e = e->mTail)
        if (e->mData == data) return e;
    return nullptr;
}

bool GQueue::Contains(const void* data) const {
    GLock hold(mLock);
    return Find(data) != nullptr;
}

// Searching and unlinking happen under one lock, so no other thread that uses the lock can take
// the element in between.
int GQueue::Take(void* data, bool release) {
    GLock hold(mLock);
    if (!data) return GUI_ERROR(GUI_NULL_POINTER);
    GQElement* e = Find(data);
    if (!e) return GUI_ERROR(GUI_NOT_FOUND);
    Unlink(e);
    if (!release) e->mRelease = nullptr;
    delete e;
    return GUI_OK;
}

int GQueue::Remove(void* data) { return Take(data, false); }

int GQueue::Delete(void* data) { return Take(data, true); }

// The predicate and the release callbacks run while the lock is held, so whether they may call
// back into the queue depends on the kind of lock the system supplies.
void GQueue::RemoveIf(GPredicateFunc predicate, void* argument) {
    GLock hold(mLock);
    if (!predicate) {
        GUI_FAIL("cmp");
        return;
    }
    GQElement* e = mHeadElement;
    while (e) {
        // Read before the element may be deleted, since its links go with it.
        GQElement* next = e->mTail;
        if (predicate(e->mData, argument)) {
            Unlink(e);
            delete e;
        }
        e = next;
    }
}

void GQueue::Clear() {
    GLock hold(mLock);
    // Unlink moves the front to the next element, so reading it again each time walks the queue
    // until it is empty. Each deletion releases that element's data.
    while (GQElement* e = mHeadElement) {
        Unlink(e);
        delete e;
    }
}
