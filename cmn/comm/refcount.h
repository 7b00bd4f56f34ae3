// REFCOUNT: the reference count that connections and drivers carry. Nothing frees on zero;
// an object is expected to die with its count back at 1. Another thread may hold a connection
// (a count above 1): its state pass then destroys a released connection only once let go.
#pragma once
#include <atomic>
#include <cstdint>

namespace TARNCOMM {

class REFCOUNT {
public:
    REFCOUNT() = default;
    REFCOUNT(const REFCOUNT&) {}
    REFCOUNT& operator=(const REFCOUNT&) { return *this; }
    ~REFCOUNT();
    int32_t AddRef() { return ++m_refcount; }
    int32_t Release() { return --m_refcount; }
    int32_t GetRefCount() const { return m_refcount.load(); }

private:
    std::atomic<int32_t> m_refcount{1};
};

}  // namespace TARNCOMM
