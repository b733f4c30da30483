#pragma once
// The rest of the plain allocation functions, for a test program that
// replaces `void* operator new(std::size_t)` to watch its allocations: the
// other forms of new go through that one and every delete frees with
// std::free, so that whatever allocates frees through the same pair.
// Included by the one file of the program that defines that operator new:
// these are the program's only replacements.
#include <cstddef>
#include <cstdlib>
#include <new>

void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
