// A doubly linked intrusive list of reference-counted nodes: the character table and its models
// and textures, the animation tables' entries and the actor list. A node is deleted by the
// holder that drops its last reference, or by the list when nothing references it.
#pragma once

#include <cstdint>

#include "source/sim/event/ceventmanager.h"

class ListNode : public CReferenceCounted {
public:
    ListNode() : m_prev(nullptr), m_next(nullptr) {}
    ~ListNode() override {}
    virtual const char* GetName() const { return "ListNode"; }

    ListNode* GetNext() const { return m_next; }
    ListNode* GetPrev() const { return m_prev; }
    void SetNext(ListNode* node) { m_next = node; }
    void SetPrev(ListNode* node) { m_prev = node; }

    ListNode* m_prev;
    ListNode* m_next;
};

class CharacterList {
public:
    CharacterList() : m_head(nullptr), m_tail(nullptr), m_count(0), m_flag(true) {}
    // Deletes the nodes nothing references; the others live on outside the list.
    virtual ~CharacterList();
    CharacterList(const CharacterList&) = delete;
    CharacterList& operator=(const CharacterList&) = delete;

    virtual void Append(ListNode* node) { InsertAfter(m_tail, node); }
    // Null current: at the head.
    void InsertAfter(ListNode* current, ListNode* node);
    void Remove(ListNode* node);
    // The node when it is an element; else null (with a message for a node given).
    ListNode* Find(ListNode* node) const;
    bool Contains(ListNode* node) const;
    // Counted from the head; null (with a message) outside the list.
    ListNode* GetAt(int index) const;
    ListNode* RemoveAt(int index);
    // Deleted unless still referenced; returns the node when it lives on, else null.
    ListNode* RemoveAndDeleteAt(int index);
    // Every node out of the list; those nothing references are deleted.
    void RemoveAll();

    int32_t GetCount() const { return m_count; }
    ListNode* GetHead() const { return m_head; }
    ListNode* GetTail() const { return m_tail; }

protected:
    // Asserts when the nodes and the count disagree.
    void CheckCount() const;

    ListNode* m_head;
    ListNode* m_tail;
    int32_t m_count;
    bool m_flag;
};
