// The GNU C library's memrchr, which kavsh's portable modules use and the Windows C run time
// lacks: forced into their compilation on Windows (cmake/windows.cmake).
#pragma once

#include <cstddef>

inline void *memrchr(const void *s, int c, std::size_t n)
{
    const unsigned char *p = static_cast<const unsigned char *>(s) + n;
    while (n--)
        if (*--p == static_cast<unsigned char>(c))
            return const_cast<unsigned char *>(p);
    return nullptr;
}
