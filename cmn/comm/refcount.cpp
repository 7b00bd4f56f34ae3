// Asserts, as a counted object dies, that its count is 1.
#define TARN_ASSERT_FILE "cmn\\refcount"
#include "cmn/comm/refcount.h"

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"

namespace TARNCOMM {

REFCOUNT::~REFCOUNT() { TARN_ASSERT(m_refcount == 1); }

}  // namespace TARNCOMM
