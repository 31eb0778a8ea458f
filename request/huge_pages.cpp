#include "request/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}

void AdviseHugePages(void* block, size_t size)
{
    if (size < 2 * kHugePage) return;
    auto first = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    auto last = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
    // Only advice: where the kernel does not take it, nothing changes but the speed.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
