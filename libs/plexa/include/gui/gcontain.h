// The library's collections: an exact-length array of owned elements, a word array, a grid of
// cells, and the locked queue (the only structure other threads may touch).
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"

// Runs on an element's data when the element is destroyed (not for null data).
typedef void (*GReleaseFunc)(void* data);
typedef int (*GCompareFunc)(const void* a, const void* b);
typedef int (*GPredicateFunc)(void* data, void* argument);

class GCElement : public GObject {
public:
    GCElement(void* data, GReleaseFunc release) : mData(data), mRelease(release) {}
    ~GCElement() override;

    void* mData;
    GReleaseFunc mRelease;
};

class GMap : public GObject {
public:
    explicit GMap(uint32_t count = 0, uint32_t flags = 0);
    GMap(const GMap& other);
    GMap& operator=(const GMap& other);
    ~GMap() override;

    uint32_t GetCount() const { return mCount; }
    bool Get(uint32_t index, uint32_t* value) const;
    void Set(uint32_t index, uint32_t value);

private:
    void CopyFrom(const GMap& other);

    uint32_t* mWords = nullptr;
    uint32_t mCount = 0;
    uint32_t mFlags = 0;
};

class GContainer : public GObject {
public:
    explicit GContainer(uint32_t flags = 0) : mFlags(flags) {}
    GContainer(const GContainer&) = delete;
    GContainer& operator=(const GContainer&) = delete;
    ~GContainer() override { RemoveAll(); }

    uint32_t GetCount() const { return mCount; }
    void* GetAt(uint32_t index) const;
    int Add(void* data, GReleaseFunc release);
    int InsertAt(void* data, uint32_t index, GReleaseFunc release);
    int SetAt(uint32_t index, void* data, GReleaseFunc release);
    int RemoveAt(uint32_t index);
    int Remove(void* data);   // the data survives
    int Delete(void* data);   // the release callback runs
    int RemoveAll();
    int Move(uint32_t from, uint32_t to);
    bool IsElement(const void* data) const;
    int FindIndex(const void* data) const;

    // Not stable; the compare lives in a library-wide variable meanwhile, so a compare must
    // not sort again.
    int Sort(GCompareFunc compare);
    GMap GetSortOrder(GCompareFunc compare) const;
    void* GetSortedAt(uint32_t index, const GMap* order) const;

    // The container must be sorted ascending by compare(element data, key).
    int BisectIndex(GCompareFunc compare, const void* key) const;
    void* BisectFind(GCompareFunc compare, const void* key) const;
    int InsertSorted(GCompareFunc compare, const void* key, void* data, GReleaseFunc release);

private:
    // The found index, or -1 with *insertAt where the key belongs.
    int Bisect(GCompareFunc compare, const void* key, uint32_t* insertAt) const;
    int RemoveSlot(uint32_t index, bool release);

    GCElement** mElements = nullptr;
    uint32_t mCount = 0;
    uint32_t mFlags = 0;
};

// Rows of cells, one per column; a cell owns its data through its own release callback.
class GTable : public GObject {
public:
    explicit GTable(uint32_t flags = 0) : mRows(flags), mColumns(flags), mFlags(flags) {}

    uint32_t GetRowCount() const { return mRows.GetCount(); }
    uint32_t GetColumnCount() const { return mColumns.GetCount(); }
    void* GetColumn(uint32_t index) const { return mColumns.GetAt(index); }
    int AddColumn(void* data, GReleaseFunc release);
    int InsertColumn(void* data, uint32_t index, GReleaseFunc release);
    int DeleteColumn(uint32_t index);
    int AddRow();
    int InsertRow(uint32_t index);
    int DeleteRow(uint32_t index);
    int MoveRow(uint32_t from, uint32_t to);
    int SetCell(void* data, uint32_t row, uint32_t column, GReleaseFunc release);
    void* GetCell(uint32_t row, uint32_t column) const;
    int SortRows(uint32_t column, GCompareFunc compare);
    void Clear() { mRows.RemoveAll(); }

private:
    GContainer* NewRow();

    GContainer mRows;
    GContainer mColumns;
    uint32_t mFlags;
};

class GQElement : public GObject {
public:
    GQElement(void* data, GReleaseFunc release) : mData(data), mRelease(release) {}
    ~GQElement() override;

    void* mData;
    GReleaseFunc mRelease;
    GQElement* mTail = nullptr;  // next, toward the tail
    GQElement* mHead = nullptr;  // previous, toward the head
};

// Holds a lock of the system routine table for its scope; a null handle holds nothing.
class GLock {
public:
    explicit GLock(GUILock lock);
    ~GLock();
    GLock(const GLock&) = delete;
    GLock& operator=(const GLock&) = delete;

private:
    GUILock mLock;
};

// Every operation runs under the queue's lock, callbacks and predicates included.
class GQueue : public GObject {
public:
    explicit GQueue(uint32_t flags = GUI_MEM_HIGH);
    GQueue(const GQueue&) = delete;
    GQueue& operator=(const GQueue&) = delete;
    ~GQueue() override;

    int Push(void* data, GReleaseFunc release);
    int PushFront(void* data, GReleaseFunc release);
    void* Pop();
    void* PopBack();
    void* PeekFront() const;
    void* PeekBack() const;
    void* GetAt(uint32_t index) const;
    uint32_t GetCount() const;
    bool Contains(const void* data) const;
    int Remove(void* data);
    int Delete(void* data);
    void RemoveIf(GPredicateFunc predicate, void* argument);
    void Clear();

private:
    GQElement* Find(const void* data) const;
    void Unlink(GQElement* e);
    int Take(void* data, bool release);
    void* TakeEnd(bool head);

    GQElement* mHeadElement = nullptr;
    GQElement* mTailElement = nullptr;
    GUILock mLock = nullptr;
    uint32_t mCount = 0;
    uint32_t mFlags;
};
