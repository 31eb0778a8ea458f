#pragma once
// Ownership of the C-heap blocks that Exchange hands out, so that no path leaks them.
#include <cstdlib>
#include <memory>

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using HeapBlock = std::unique_ptr<char, FreeDeleter>;
