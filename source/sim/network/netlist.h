// NetList: a doubly linked list of fixed-size records that the list copies in and out, with an
// optional re-entrant lock (the comm layer's service thread and the main thread share the lists
// of the network code), a bound that drops the oldest record, a selection flag per record and
// look-ups through overridable operations or caller-supplied callback objects.
#pragma once

#include <cstdint>

#include "port/win/sync.h"

struct NetListConfig {
    uint32_t m_itemSize;    // 0: the list keeps the callers' pointers and never frees them
    uint32_t m_maxCount;    // 0: no bound; else adding to a full list drops the oldest
    int32_t m_selectLimit;  // -1 no selection, 0 any number, n at most n
    uint32_t m_threadSafe;
};

struct NetListNode {
    NetListNode* m_prev;  // toward the head
    NetListNode* m_next;  // toward the tail
    NetListNode* m_sortNext;
    int32_t m_selected;
    void* m_item;
};

class NetListMatcher {
public:
    virtual int Match(const void* key, const void* record) = 0;  // 1 for a match
};
class NetListVisitor {
public:
    virtual int Visit(void* record, int index, int selected, void* context) = 0;  // 0 stops
};
class NetListComparer {
public:
    virtual int Compare(const void* a, const void* b, void* context) = 0;  // -1, 0 or 1
};
class NetListFilter {
public:
    virtual int Accept(const void* record, void* argument) = 0;
};
class NetListCopier {
public:
    virtual void Copy(const void* source, void* stored) = 0;
};

enum : int { NETLIST_HEAD_FIRST = 0, NETLIST_TAIL_FIRST = 1, NETLIST_ASCENDING = 2, NETLIST_DESCENDING = 3 };
enum : int { NETLIST_TOGGLE = 0, NETLIST_SELECT = 1, NETLIST_UNSELECT = 2 };

class NetList {
public:
    explicit NetList(const NetListConfig* config = nullptr);
    virtual ~NetList();
    NetList(const NetList&) = delete;
    NetList& operator=(const NetList&) = delete;

    virtual int Compare(const void* a, const void* b, void* context);
    virtual int Match(const void* key, const void* record);
    virtual int Visit(void* record, int index, int selected, void* context);
    virtual uint32_t GetItemSize(const void* record);
    virtual void* Duplicate(const void* record, const char* name);
    virtual void FreeItem(void* record);
    virtual void CopyItem(void* destination, const void* source, uint32_t size);

    void SetConfig(const NetListConfig* config);
    void Lock();
    void Unlock();

    bool Add(const void* record, const char* name);
    bool Get(const void* key, void* out, NetListMatcher* matcher = nullptr);
    bool Set(const void* key, const void* record, NetListCopier* copier = nullptr);
    bool Remove(const void* key, NetListMatcher* matcher = nullptr);
    bool Take(const void* key, void* out);
    bool GetAt(void* sortContext, int index, int order, void* out, NetListComparer* comparer = nullptr,
               void* filterArgument = nullptr, NetListFilter* filter = nullptr);
    void Enumerate(int order, void* context, NetListVisitor* visitor = nullptr, void* sortContext = nullptr,
                   NetListComparer* comparer = nullptr);
    int Count();
    int GetSelectedCount();
    int TakeChanged();
    int MarkChanged();
    void Clear();
    bool SetSelection(const void* key, int mode, NetListMatcher* matcher = nullptr);
    bool GetSelected(void* out);

private:
    NetListNode* Find(const void* key, NetListMatcher* matcher);
    void Unlink(NetListNode* node);
    void Release(NetListNode* node);
    NetListNode* FirstInOrder(int order, void* sortContext, NetListComparer* comparer);
    NetListNode* NextInOrder(NetListNode* node, int order);
    void BuildSortChain(int order, void* sortContext, NetListComparer* comparer);
    void CopyOut(NetListNode* node, void* out);

    NetListConfig m_config = {0, 0, 0, 0};
    NetListNode* m_head = nullptr;
    NetListNode* m_tail = nullptr;
    NetListNode* m_sortHead = nullptr;  // the chain of the last ordered walk
    int32_t m_count = 0;
    int32_t m_selectedCount = 0;
    CRITICAL_SECTION m_lock;
    bool m_lockReady = false;
    int32_t m_changed = 1;
};

// Holds a list's lock for a scope.
class NetListLocked {
public:
    explicit NetListLocked(NetList& list) : m_list(list) { m_list.Lock(); }
    ~NetListLocked() { m_list.Unlock(); }
    NetListLocked(const NetListLocked&) = delete;
    NetListLocked& operator=(const NetListLocked&) = delete;

private:
    NetList& m_list;
};
