# 32-bit x86 Linux: the game's data and crash reports are 32-bit, so we build for i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# 64-bit file offsets: 32-bit readdir and stat fail with EOVERFLOW on large file systems.
set(TZ2_ARCH_FLAGS "-m32 -msse2 -mfpmath=sse -ffp-contract=off -fno-strict-aliasing -fno-ipa-icf -D_FILE_OFFSET_BITS=64")
set(CMAKE_C_FLAGS_INIT "${TZ2_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${TZ2_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu /usr/include/i386-linux-gnu)
list(APPEND CMAKE_PREFIX_PATH /usr/lib/i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
