/*
 * Stores records in a doubly linked list that grows at the tail. Operations such as Add, Get and
 * Enumerate hold the lock through NetListLocked, while the private helpers Find, Unlink and
 * CopyOut take none themselves and rely on their caller's. Memory handling goes through the
 * virtual Duplicate, CopyItem, FreeItem and GetItemSize; searches go through Match, which a
 * subclass overrides or a matcher object replaces for one call. Changes to the contents or the
 * selection raise m_changed, which TakeChanged reads and resets.
 */
#include "source/sim/network/netlist.h"

#include <cstring>

#include "cmn/tarn/memstd.h"

NetList::NetList(const NetListConfig* config) {
    if (config) SetConfig(config);
}

// A subclass's part is already destroyed here, so Clear reaches NetList::FreeItem and not an
// override; a subclass that frees records its own way has to call Clear in its own destructor. The
// lock goes last because Clear still takes it.
NetList::~NetList() {
    Clear();
    if (m_lockReady) DeleteCriticalSection(&m_lock);
    m_lockReady = false;
}

// By default records compare equal, no key matches and a walk ends at its first record. Set and
// Take accept no matcher object, so finding a key through them needs a Match override.
int NetList::Compare(const void*, const void*, void*) { return 0; }
int NetList::Match(const void*, const void*) { return 0; }
int NetList::Visit(void*, int, int, void*) { return 0; }
uint32_t NetList::GetItemSize(const void*) { return m_config.m_itemSize; }

void* NetList::Duplicate(const void* record, const char* name) {
    // The configured size, not GetItemSize, decides between copying and keeping the caller's
    // pointer. A subclass with records of varying size therefore still needs a non-zero
    // m_itemSize. FreeItem makes the same test, so the setting must not switch between zero and
    // non-zero while records are stored.
    if (m_config.m_itemSize == 0) return const_cast<void*>(record);
    uint32_t size = GetItemSize(record);
    void* copy = MEM_tryalloc(name, int32_t(size), 0);
    if (copy) CopyItem(copy, record, size);
    return copy;
}

void NetList::FreeItem(void* record) {
    if (!record || m_config.m_itemSize == 0) return;
    MEM_free(record);
}

void NetList::CopyItem(void* destination, const void* source, uint32_t size) { std::memcpy(destination, source, size); }

void NetList::SetConfig(const NetListConfig* config) {
    if (!config) return;
    m_config = *config;
    // The lock is created or deleted only when the setting really changes, so a repeated call with
    // the same flag leaves it alone. This method takes no lock itself and belongs before the list
    // is shared between threads.
    if (m_config.m_threadSafe && !m_lockReady) {
        InitializeCriticalSection(&m_lock);
        m_lockReady = true;
    } else if (!m_config.m_threadSafe && m_lockReady) {
        DeleteCriticalSection(&m_lock);
        m_lockReady = false;
    }
}

void NetList::Lock() {
    if (m_lockReady) EnterCriticalSection(&m_lock);
}

void NetList::Unlock() {
    if (m_lockReady) LeaveCriticalSection(&m_lock);
}

// ---- records ------------------------------------------------------------------------------

bool NetList::Add(const void* record, const char* name) {
    NetListLocked locked(*this);
    auto* node = static_cast<NetListNode*>(MEM_tryalloc(name, sizeof(NetListNode), 0));
    if (!node) return false;
    // Zeroing leaves the node unselected and with a null m_next, which marks the end of the list
    // once the node becomes the tail.
    std::memset(node, 0, sizeof(*node));
    node->m_item = Duplicate(record, name);
    // no entry without its record: every reader of the list takes the record as there
    if (!node->m_item) {
        MEM_free(node);
        return false;
    }
    // The oldest record goes only after the new copy exists, so a failed allocation costs the list
    // nothing. With a bound of 3 and records 1, 2, 3, adding 4 drops 1 and leaves 2, 3, 4.
    if (m_config.m_maxCount != 0 && uint32_t(m_count) >= m_config.m_maxCount && m_head) {
        NetListNode* oldest = m_head;
        Unlink(oldest);
        Release(oldest);
    }
    node->m_prev = m_tail;
    if (m_tail)
        m_tail->m_next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    m_changed = 1;
    return true;
}

// Searches from the head, so the oldest of several matching records wins. The result must be
// exactly 1; another non-zero value counts as no match.
NetListNode* NetList::Find(const void* key, NetListMatcher* matcher) {
    for (NetListNode* node = m_head; node; node = node->m_next)
        if ((matcher ? matcher->Match(key, node->m_item) : Match(key, node->m_item)) == 1) return node;
    return nullptr;
}

void NetList::CopyOut(NetListNode* node, void* out) {
    // The caller's buffer needs room for GetItemSize bytes of the stored record, which may exceed
    // m_itemSize when a subclass overrides the size. A null buffer skips the copy.
    if (out && node->m_item) CopyItem(out, node->m_item, GetItemSize(node->m_item));
}

bool NetList::Get(const void* key, void* out, NetListMatcher* matcher) {
    if (!key) return false;
    NetListLocked locked(*this);
    NetListNode* node = Find(key, matcher);
    if (!node) return false;
    CopyOut(node, out);
    return true;
}

// The node keeps its selection; a larger record gets a block of its own.
bool NetList::Set(const void* key, const void* record, NetListCopier* copier) {
    NetListLocked locked(*this);
    NetListNode* node = Find(key, nullptr);
    if (!node) return false;
    // A copier writes straight into the stored block and cannot replace it, so what it writes has
    // to fit there.
    if (copier) {
        copier->Copy(record, node->m_item);
    } else if (GetItemSize(record) > GetItemSize(node->m_item)) {
        // The new block is made before the old one is freed, so a failed allocation leaves the
        // stored record as it was.
        void* grown = Duplicate(record, "listnode");
        if (!grown) return false;
        FreeItem(node->m_item);
        node->m_item = grown;
    } else {
        CopyItem(node->m_item, record, GetItemSize(record));
    }
    m_changed = 1;
    return true;
}

void NetList::Unlink(NetListNode* node) {
    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else
        m_head = node->m_next;
    if (node->m_next)
        node->m_next->m_prev = node->m_prev;
    else
        m_tail = node->m_prev;
    // Keeps the selected count in step when a selected record is removed, taken or pushed out by
    // the bound. The node's own links stay as they were; the caller still owns the node and passes
    // it to Release.
    if (node->m_selected) --m_selectedCount;
    --m_count;
    m_changed = 1;
}

void NetList::Release(NetListNode* node) {
    FreeItem(node->m_item);
    MEM_free(node);
}

// Records are freed after the lock is let go.
bool NetList::Remove(const void* key, NetListMatcher* matcher) {
    NetListNode* node;
    {
        NetListLocked locked(*this);
        node = Find(key, matcher);
        if (!node) return false;
        // Once unlinked, the node can no longer be reached through the list, so Release needs no
        // lock.
        Unlink(node);
    }
    Release(node);
    return true;
}

bool NetList::Take(const void* key, void* out) {
    NetListNode* node;
    {
        NetListLocked locked(*this);
        if (!m_head) return false;
        // A null key takes the head, so Add and Take together work as a first-in, first-out queue.
        node = key ? Find(key, nullptr) : m_head;
        if (!node) return false;
        CopyOut(node, out);
        Unlink(node);
    }
    Release(node);
    return true;
}

// ---- walks --------------------------------------------------------------------------------

// An insertion sort through the sort links: a node goes before the first chained node that
// compares +1 (ascending) or -1 (descending), so equal records keep their list order.
void NetList::BuildSortChain(int order, void* sortContext, NetListComparer* comparer) {
    // The test below is for exactly 1 or -1, so a comparer returning a plain difference such as 5
    // would not sort. Ranks 5, 1, 5, 0 ascending: 1 goes before 5, the second 5 passes its equal
    // and lands last, and 0 goes to the front, giving 0, 1, 5, 5.
    int before = order == NETLIST_ASCENDING ? 1 : -1;
    NetListNode* chain = m_head;
    if (!chain) return;
    chain->m_sortNext = nullptr;
    for (NetListNode* node = m_head->m_next; node; node = node->m_next) {
        // Points at the link to be rewritten, either the local chain head or a node's m_sortNext,
        // so inserting at the front needs no special case.
        NetListNode** link = &chain;
        while (*link) {
            int c = comparer ? comparer->Compare((*link)->m_item, node->m_item, sortContext)
                             : Compare((*link)->m_item, node->m_item, sortContext);
            if (c == before) break;
            link = &(*link)->m_sortNext;
        }
        node->m_sortNext = *link;
        *link = node;
    }
    m_sortHead = chain;
}

NetListNode* NetList::FirstInOrder(int order, void* sortContext, NetListComparer* comparer) {
    if (order == NETLIST_HEAD_FIRST) return m_head;
    if (order == NETLIST_TAIL_FIRST) return m_tail;
    // The chain is rebuilt for each ordered walk, since records may have changed since the last
    // one. It lives in the nodes, so a second ordered walk started inside a visitor relinks the
    // chain the first is following.
    BuildSortChain(order, sortContext, comparer);
    return m_sortHead;
}

NetListNode* NetList::NextInOrder(NetListNode* node, int order) {
    if (order == NETLIST_HEAD_FIRST) return node->m_next;
    if (order == NETLIST_TAIL_FIRST) return node->m_prev;
    return node->m_sortNext;
}

bool NetList::GetAt(void* sortContext, int index, int order, void* out, NetListComparer* comparer,
                    void* filterArgument, NetListFilter* filter) {
    if (index < 0 || order < 0 || order > 3) return false;
    NetListLocked locked(*this);
    if (!m_head) return false;
    int counter = 0;
    for (NetListNode* node = FirstInOrder(order, sortContext, comparer); node && counter < m_count;
         node = NextInOrder(node, order), ++counter) {
        if (counter != index) continue;
        // The index counts all records, not just accepted ones: a refused record ends the call
        // with false and the walk does not move on to the next.
        if (filter && !filter->Accept(node->m_item, filterArgument)) return false;
        CopyOut(node, out);
        return true;
    }
    return false;
}

// The visitor runs under the list's lock.
void NetList::Enumerate(int order, void* context, NetListVisitor* visitor, void* sortContext,
                        NetListComparer* comparer) {
    if (order < 0 || order > 3) return;
    NetListLocked locked(*this);
    if (!m_head) return;
    int index = 0;
    for (NetListNode* node = FirstInOrder(order, sortContext, comparer); node && index < m_count;
         node = NextInOrder(node, order), ++index) {
        // The visitor gets the stored record itself, not a copy. The walk reads the node's links
        // after the visitor returns, so a visitor must not remove the record it was handed.
        int go = visitor ? visitor->Visit(node->m_item, index, node->m_selected, context)
                         : Visit(node->m_item, index, node->m_selected, context);
        if (!go) return;
    }
}

int NetList::Count() {
    NetListLocked locked(*this);
    return m_count;
}

int NetList::GetSelectedCount() {
    NetListLocked locked(*this);
    return m_selectedCount;
}

int NetList::TakeChanged() {
    NetListLocked locked(*this);
    // Reading and resetting under one lock means a change made by another thread in between cannot
    // be lost. The flag starts at 1, so the first call reports a change.
    int changed = m_changed;
    m_changed = 0;
    return changed;
}

int NetList::MarkChanged() {
    NetListLocked locked(*this);
    m_changed = 1;
    return 1;
}

void NetList::Clear() {
    NetListLocked locked(*this);
    NetListNode* node = m_head;
    while (node) {
        // The next link is read first because Release frees the node that holds it.
        NetListNode* next = node->m_next;
        Release(node);
        node = next;
    }
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
    m_selectedCount = 0;
    m_changed = 1;
}

// ---- selection ----------------------------------------------------------------------------

bool NetList::SetSelection(const void* key, int mode, NetListMatcher* matcher) {
    NetListLocked locked(*this);
    if (m_config.m_selectLimit == -1) return false;
    NetListNode* node = Find(key, matcher);
    if (!node) return false;
    bool select = mode == NETLIST_TOGGLE ? !node->m_selected : mode == NETLIST_SELECT;
    // Asking for the state a record already has succeeds without raising m_changed.
    if (mode != NETLIST_TOGGLE && bool(node->m_selected) == select) return true;
    if (!select) {
        node->m_selected = 0;
        --m_selectedCount;
    } else {
        // A full selection is emptied rather than the request refused: with a limit of 3 and three
        // records selected, selecting a fourth leaves only that one selected.
        if (m_config.m_selectLimit > 0 && m_selectedCount >= m_config.m_selectLimit) {
            for (NetListNode* n = m_head; n; n = n->m_next) n->m_selected = 0;
            m_selectedCount = 0;
        }
        node->m_selected = 1;
        ++m_selectedCount;
    }
    m_changed = 1;
    return true;
}

bool NetList::GetSelected(void* out) {
    NetListLocked locked(*this);
    // Works only with a limit of exactly 1, where at most one record can be the answer.
    if (m_config.m_selectLimit != 1 || !m_head) return false;
    for (NetListNode* node = m_head; node; node = node->m_next)
        if (node->m_selected) {
            CopyOut(node, out);
            return true;
        }
    return false;
}
