// Memory: one allocator for the whole game, and the growable arrays.
#pragma once

#include <cstddef>
#include <cstdint>

// A zeroed block; null for a size of 0 (or below). When the heap is exhausted
// the resources nobody holds are evicted and the allocation is tried once more;
// if that fails too the game logs, shuts down and exits.
void* mem_get(int size);
// The same with the one retry, but null instead of the fatal stop.
void* mem_try_get(int size);
void mem_free(void* block);

// Tests: replace the heap's allocation (null restores calloc).
using MemAllocFn = void* (*)(size_t size);
void mem_set_alloc_fn(MemAllocFn fn);

// A growable array: a block of exactly count items, reallocated on every
// insert and remove. Families of 32-bit, 16-bit, 8-bit and pointer items.
// Every index is checked: a bad index or a count past 32,767 is a logged
// error and the operation returns false without touching the array.
struct PtrArray {
    void* items = nullptr;
    int16_t count = 0;
};

constexpr int ARRAY_MAX_COUNT = 32767;

void array_init(PtrArray* a);
void array_free(PtrArray* a);
int32_t array_get(const PtrArray* a, int i);
bool array_set(PtrArray* a, int i, int32_t value);
bool array_insert(PtrArray* a, int i, int32_t value);
bool array_remove(PtrArray* a, int i);
bool array_append(PtrArray* a, int32_t value);
bool array_resize(PtrArray* a, int count);

void array16_init(PtrArray* a);
void array16_free(PtrArray* a);
int16_t array16_get(const PtrArray* a, int i);
bool array16_set(PtrArray* a, int i, int16_t value);
bool array16_insert(PtrArray* a, int i, int16_t value);
bool array16_remove(PtrArray* a, int i);
bool array16_append(PtrArray* a, int16_t value);
bool array16_resize(PtrArray* a, int count);

void array8_init(PtrArray* a);
void array8_free(PtrArray* a);
uint8_t array8_get(const PtrArray* a, int i);
bool array8_set(PtrArray* a, int i, uint8_t value);
bool array8_insert(PtrArray* a, int i, uint8_t value);
bool array8_remove(PtrArray* a, int i);
bool array8_append(PtrArray* a, uint8_t value);
bool array8_resize(PtrArray* a, int count);

// Pointer items (the arrays never free what they point to). Pointers are wider
// than 32 bits here, so the family has its own get and set.
void array_ptr_init(PtrArray* a);
void array_ptr_free(PtrArray* a);
void* array_ptr_get(const PtrArray* a, int i);
bool array_ptr_set(PtrArray* a, int i, void* value);
bool array_ptr_insert(PtrArray* a, int i, void* value);
bool array_ptr_remove(PtrArray* a, int i);
bool array_ptr_append(PtrArray* a, void* value);
bool array_ptr_resize(PtrArray* a, int count);

// Typed view of a pointer array's item.
template <class T>
T* array_ptr_at(const PtrArray* a, int i) {
    return static_cast<T*>(array_ptr_get(a, i));
}
