// ZeroedBytes: a byte vector whose memory comes zeroed from the system
// allocator, so that making a large buffer touches none of its pages:
// fresh pages are zero already, and each is paid for only when first
// written. Vertex buffers, texture levels and their shadow copies are made
// large and filled in part.
//
// Contract: ZeroedBytes(n) holds n zero bytes. Size it once, when it is
// made: growing it after a shrink would bring the old bytes back, not
// zeros (make a new one instead). Everything else is std::vector's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace platform {

template <typename T>
struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}

    T* allocate(size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }

    // A value-initialised element is the zero calloc gave.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U>&) const {
        return true;
    }
};

using ZeroedBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

}  // namespace platform
