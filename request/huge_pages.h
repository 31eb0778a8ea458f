#pragma once
// Large response blocks are written once from end to end; asking the kernel for huge pages
// there saves most of the page faults that filling fresh memory otherwise costs.
#include <cstddef>

void AdviseHugePages(void* block, size_t size);
