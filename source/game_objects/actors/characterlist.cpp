/*
 * Links, finds and unlinks the nodes of an intrusive list. Membership is tested by walking from
 * the head, so inserting and removing cost time in proportion to the length, and both check the
 * count before and after the change. The list takes no reference of its own: when it lets a node
 * go, the node's count alone decides whether it is deleted or left to its holder.
 */
#include "source/game_objects/actors/characterlist.h"

#include "source/utilities/debug/ssassert.h"

CharacterList::~CharacterList() { RemoveAll(); }

void CharacterList::CheckCount() const {
    int32_t ndx = 0;
    // The walk stops one past the count, so a chain that loops back on itself still ends and fails
    // the check.
    for (const ListNode* n = m_head; n && ndx <= m_count; n = n->m_next) ++ndx;
    SSASSERT(ndx == m_count, "list holds %d nodes but counts %d", ndx, m_count);
}

bool CharacterList::Contains(ListNode* node) const {
    if (!node) return false;
    for (const ListNode* n = m_head; n; n = n->m_next)
        if (n == node) return true;
    return false;
}

ListNode* CharacterList::Find(ListNode* node) const {
    if (!node) return nullptr;
    if (Contains(node)) return node;
    DebugPrintf("data pointer not found in the list\n");
    return nullptr;
}

void CharacterList::InsertAfter(ListNode* current, ListNode* node) {
    if (!node) return;
    CheckCount();
    SSASSERT_EXPR(current == nullptr || Contains(current), "currentNode == 0 || isElementOf(currentNode)",
                  "insertion after a node of another list");
    if (current && !Contains(current)) return;
    // A node sits in one list at a time.
    if (Contains(node)) return;
    // Append on an empty list passes its null tail and lands here too, which sets both ends.
    if (!current) {
        node->m_prev = nullptr;
        node->m_next = m_head;
        if (m_head) m_head->m_prev = node;
        m_head = node;
        if (!m_tail) m_tail = node;
    } else {
        node->m_prev = current;
        node->m_next = current->m_next;
        if (current->m_next) current->m_next->m_prev = node;
        current->m_next = node;
        if (current == m_tail) m_tail = node;
    }
    ++m_count;
    CheckCount();
}

void CharacterList::Remove(ListNode* node) {
    if (!node) return;
    CheckCount();
    if (!Contains(node)) {
        DebugPrintf("data pointer not found in the list\n");
        return;
    }
    // For a sole node both else branches run and leave head and tail null.
    if (node->m_next)
        node->m_next->m_prev = node->m_prev;
    else {
        SSASSERT_EXPR(node == m_tail, "currentNode == m_tail", "last node is not the tail");
        m_tail = node->m_prev;
    }
    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else {
        SSASSERT_EXPR(node == m_head, "currentNode == m_head", "first node is not the head");
        m_head = node->m_next;
    }
    node->m_prev = node->m_next = nullptr;
    --m_count;
    CheckCount();
}

ListNode* CharacterList::GetAt(int index) const {
    // Only a negative index returns early; one past the end walks off the list and gives null.
    if (index < 0 || index >= m_count) DebugPrintf("index requested is out of list's range\n");
    if (index < 0) return nullptr;
    ListNode* n = m_head;
    for (int i = 0; n && i < index; ++i) n = n->m_next;
    return n;
}

ListNode* CharacterList::RemoveAt(int index) {
    ListNode* node = GetAt(index);
    Remove(node);
    return node;
}

ListNode* CharacterList::RemoveAndDeleteAt(int index) {
    ListNode* node = RemoveAt(index);
    if (node && node->getRefCount() == 0) {
        delete node;
        return nullptr;
    }
    return node;
}

void CharacterList::RemoveAll() {
    // The head is read afresh each turn, and the node is unlinked before it is deleted because
    // Remove still needs its links.
    while (ListNode* node = m_head) {
        Remove(node);
        if (node->getRefCount() < 1) delete node;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}
