// Recycled<T>: a class-level operator new and delete for objects that play
// makes and deletes by the dozen (a thrown piece, a landing's dust, a score
// popup). A deleted object's block is kept on a free list of its class and
// handed to the next object of that class, so steady play makes them
// without a heap allocation; only a first object, or one more than were ever
// alive at once, takes a block from the heap.
//
// Contract:
// - class X : public Base, public Recycled<X> { ... }; new X / delete X then
//   go through the free list. Construction and destruction are unchanged:
//   a recycled block holds a freshly constructed object.
// - Only blocks of exactly sizeof(T) are recycled; a derived class of
//   another size (new Derived where Derived inherits X) uses the heap as if
//   X had no operator new of its own.
// - Blocks are never given back to the heap; the list holds at most as many
//   as were alive at the busiest moment. Main thread only.
// - SpareBlocks() counts the blocks waiting, for tests.
#pragma once

#include <cstddef>
#include <new>

template <typename T>
class Recycled {
public:
    static void* operator new(std::size_t size) {
        static_assert(sizeof(T) >= sizeof(Block), "a free block is kept in the object's own bytes");
        if (size == sizeof(T) && spares != nullptr) {
            Block* block = spares;
            spares = block->next;
            --spareCount;
            return block;
        }
        return ::operator new(size);
    }

    static void operator delete(void* p, std::size_t size) noexcept {
        if (p == nullptr) return;
        if (size != sizeof(T)) {
            ::operator delete(p);
            return;
        }
        Block* block = static_cast<Block*>(p);
        block->next = spares;
        spares = block;
        ++spareCount;
    }

    static int SpareBlocks() { return spareCount; }

protected:
    Recycled() = default;
    ~Recycled() = default;

private:
    struct Block {
        Block* next;
    };
    static_assert(sizeof(Block) <= sizeof(void*), "a free block holds one pointer");

    static inline Block* spares = nullptr;
    static inline int spareCount = 0;
};
