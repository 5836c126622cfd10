// The allocator and the growable arrays.
#include "core/mem.h"

#include "core/err.h"
#include "core/res.h"
#include "core/startup.h"
#include "platform/host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Hands out zeroed heap blocks and builds on them the array operations for four item widths.
// Allocations go through one retry helper, which mem_get turns into a fatal stop and mem_try_get
// into a null result. The array functions at the end are thin wrappers that pick the item type for
// shared templates, and these swap in a new block whenever the count changes. An item pointer
// taken from an array therefore goes stale after an insert, remove or resize.
MemAllocFn g_alloc = nullptr;

void* heap_alloc(size_t size) { return g_alloc ? g_alloc(size) : std::calloc(1, size); }

// A size of 0 gives null silently, a negative one is logged first. Eviction happens only after a
// first failure, and the second result is final.
void* alloc_with_retry(int size) {
    if (size <= 0) {
        if (size < 0) err_log("Memory", ("Refused an allocation of " + std::to_string(size) + " bytes").c_str());
        return nullptr;
    }
    void* p = heap_alloc(static_cast<size_t>(size));
    if (!p) {
        res_evict_unused();
        p = heap_alloc(static_cast<size_t>(size));
    }
    // A replacement allocator need not zero its memory as calloc does, so the block is cleared
    // here for both.
    if (p) std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

}  // namespace

void mem_set_alloc_fn(MemAllocFn fn) { g_alloc = fn; }

void* mem_try_get(int size) { return alloc_with_retry(size); }

void* mem_get(int size) {
    void* p = alloc_with_retry(size);
    // Null for a size of 0 or below is a normal result and must not reach the fatal path.
    if (p || size <= 0) return p;
    err_log("Memory", "Out of memory error in Varno!\n");
    game_shutdown();
    std::fputs("Out of memory error in Varno!\n", stderr);
    plat_exit(-1);
}

void mem_free(void* block) { std::free(block); }

// ---- arrays ------------------------------------------------------------------

namespace {

// The constant false lets callers log and fail in one return statement.
bool bad_index(const char* op, int i, int count) {
    err_log("Array", ("Index " + std::to_string(i) + " out of range in " + op + " of an array of " +
                      std::to_string(count) + " items")
                         .c_str());
    return false;
}

// PtrArray does not record its item width, so an array must stay with the family of functions it
// was filled by.
template <class T>
T* items(const PtrArray* a) {
    return static_cast<T*>(a->items);
}

// A bad index yields zero or null, which a caller cannot tell from a stored zero.
template <class T>
T get(const PtrArray* a, int i) {
    if (!a || i < 0 || i >= a->count) {
        bad_index("get", i, a ? a->count : 0);
        return T{};
    }
    return items<T>(a)[i];
}

template <class T>
bool set(PtrArray* a, int i, T v) {
    if (!a || i < 0 || i >= a->count) return bad_index("set", i, a ? a->count : 0);
    items<T>(a)[i] = v;
    return true;
}

template <class T>
bool insert(PtrArray* a, int i, T v) {
    // An index equal to count is valid here and adds at the end.
    if (!a || i < 0 || i > a->count) return bad_index("insert", i, a ? a->count : 0);
    // The count is an int16_t, so one more item than 32767 would not fit.
    if (a->count >= ARRAY_MAX_COUNT) {
        err_log("Array", "An array cannot hold more than 32767 items");
        return false;
    }
    const int n = a->count;
    T* block = static_cast<T*>(mem_get(static_cast<int>((n + 1) * sizeof(T))));
    // With 3 items and i = 1, item 0 is copied to slot 0 and items 1 and 2 to slots 2 and 3,
    // leaving slot 1 for the new value.
    if (n) {
        std::memcpy(block, a->items, i * sizeof(T));
        std::memcpy(block + i + 1, items<T>(a) + i, (n - i) * sizeof(T));
    }
    block[i] = v;
    mem_free(a->items);
    a->items = block;
    a->count = static_cast<int16_t>(n + 1);
    return true;
}

template <class T>
bool remove(PtrArray* a, int i) {
    if (!a || i < 0 || i >= a->count) return bad_index("remove", i, a ? a->count : 0);
    const int n = a->count;
    T* block = nullptr;
    // Removing the last remaining item leaves a null block and a count of 0, the same state as
    // after init.
    if (n > 1) {
        block = static_cast<T*>(mem_get(static_cast<int>((n - 1) * sizeof(T))));
        std::memcpy(block, a->items, i * sizeof(T));
        std::memcpy(block + i, items<T>(a) + i + 1, (n - 1 - i) * sizeof(T));
    }
    mem_free(a->items);
    a->items = block;
    a->count = static_cast<int16_t>(n - 1);
    return true;
}

template <class T>
bool resize(PtrArray* a, int count) {
    if (!a) return false;
    if (count < 0 || count > ARRAY_MAX_COUNT) {
        err_log("Array", ("Bad array size " + std::to_string(count)).c_str());
        return false;
    }
    // The old block goes before the new one is made, so nothing is carried over: resizing 5 items
    // to 8 gives 8 zeroed items.
    mem_free(a->items);
    a->items = count ? mem_get(static_cast<int>(count * sizeof(T))) : nullptr;
    a->count = static_cast<int16_t>(count);
    return true;
}

// Frees nothing, so calling it on an array that still holds a block would leak that block.
void init(PtrArray* a) {
    if (!a) return;
    a->items = nullptr;
    a->count = 0;
}

void release(PtrArray* a) {
    if (!a) return;
    mem_free(a->items);
    // Resetting the fields makes a second release harmless, since freeing null does nothing.
    init(a);
}

}  // namespace

void array_init(PtrArray* a) { init(a); }
void array_free(PtrArray* a) { release(a); }
int32_t array_get(const PtrArray* a, int i) { return get<int32_t>(a, i); }
bool array_set(PtrArray* a, int i, int32_t v) { return set<int32_t>(a, i, v); }
bool array_insert(PtrArray* a, int i, int32_t v) { return insert<int32_t>(a, i, v); }
bool array_remove(PtrArray* a, int i) { return remove<int32_t>(a, i); }
// The null test must come before a->count is read; a null array gives false without a log entry.
bool array_append(PtrArray* a, int32_t v) { return a && insert<int32_t>(a, a->count, v); }
bool array_resize(PtrArray* a, int count) { return resize<int32_t>(a, count); }

void array16_init(PtrArray* a) { init(a); }
void array16_free(PtrArray* a) { release(a); }
int16_t array16_get(const PtrArray* a, int i) { return get<int16_t>(a, i); }
bool array16_set(PtrArray* a, int i, int16_t v) { return set<int16_t>(a, i, v); }
bool array16_insert(PtrArray* a, int i, int16_t v) { return insert<int16_t>(a, i, v); }
bool array16_remove(PtrArray* a, int i) { return remove<int16_t>(a, i); }
bool array16_append(PtrArray* a, int16_t v) { return a && insert<int16_t>(a, a->count, v); }
bool array16_resize(PtrArray* a, int count) { return resize<int16_t>(a, count); }

void array8_init(PtrArray* a) { init(a); }
void array8_free(PtrArray* a) { release(a); }
uint8_t array8_get(const PtrArray* a, int i) { return get<uint8_t>(a, i); }
bool array8_set(PtrArray* a, int i, uint8_t v) { return set<uint8_t>(a, i, v); }
bool array8_insert(PtrArray* a, int i, uint8_t v) { return insert<uint8_t>(a, i, v); }
bool array8_remove(PtrArray* a, int i) { return remove<uint8_t>(a, i); }
bool array8_append(PtrArray* a, uint8_t v) { return a && insert<uint8_t>(a, a->count, v); }
bool array8_resize(PtrArray* a, int count) { return resize<uint8_t>(a, count); }

void array_ptr_init(PtrArray* a) { init(a); }
// Frees only the block of pointers; the objects they point to remain the caller's to free.
void array_ptr_free(PtrArray* a) { release(a); }
void* array_ptr_get(const PtrArray* a, int i) { return get<void*>(a, i); }
bool array_ptr_set(PtrArray* a, int i, void* v) { return set<void*>(a, i, v); }
bool array_ptr_insert(PtrArray* a, int i, void* v) { return insert<void*>(a, i, v); }
bool array_ptr_remove(PtrArray* a, int i) { return remove<void*>(a, i); }
bool array_ptr_append(PtrArray* a, void* v) { return a && insert<void*>(a, a->count, v); }
bool array_ptr_resize(PtrArray* a, int count) { return resize<void*>(a, count); }
