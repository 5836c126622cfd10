/*
 * Exercises the growable arrays (32-bit, 16-bit, 8-bit and pointer items) and the allocator with
 * its out-of-memory exit. The array tests run operations on a PtrArray and compare both the return
 * value and the contents, so a refused call must leave the array as it was. The memory tests
 * install failing_alloc and set g_fail_calls to the number of coming calls that shall fail. That
 * hook outlasts a test, so a test that installs it must pass nullptr to mem_set_alloc_fn before it
 * ends.
 */
#include "core/mem.h"

#include "core/startup.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// For an empty array the loop calls array_get not once, so nothing is logged and the null items
// pointer is never followed.
std::vector<int32_t> items(const PtrArray& a) {
    std::vector<int32_t> v;
    for (int i = 0; i < a.count; ++i) v.push_back(array_get(&a, i));
    return v;
}

// The struct is returned by value and owns its block, so the caller must free it exactly once with
// array_free.
PtrArray make(std::vector<int32_t> values) {
    PtrArray a;
    array_init(&a);
    for (int32_t v : values) array_append(&a, v);
    return a;
}

TEST(Array, InsertRemoveResize) {
    TempDir dir;  // bad indices are logged here
    struct Case {
        const char* what;
        std::vector<int32_t> start;
        std::function<bool(PtrArray*)> op;
        bool ok;
        std::vector<int32_t> end;
    };
    // Insert takes indices 0 to count, while remove and set stop at count - 1: with three items,
    // inserting at 3 appends and at 4 is refused. Resizing keeps no contents: going from 5 items
    // to 3 gives three zeros, not 1, 2, 3.
    const std::vector<Case> cases = {
        {"insert at 0", {1, 2, 3}, [](PtrArray* a) { return array_insert(a, 0, 7); }, true, {7, 1, 2, 3}},
        {"insert at count", {1, 2, 3}, [](PtrArray* a) { return array_insert(a, 3, 7); }, true, {1, 2, 3, 7}},
        {"insert past count", {1, 2, 3}, [](PtrArray* a) { return array_insert(a, 4, 7); }, false, {1, 2, 3}},
        {"insert at -1", {1, 2}, [](PtrArray* a) { return array_insert(a, -1, 7); }, false, {1, 2}},
        {"remove middle", {1, 2, 3}, [](PtrArray* a) { return array_remove(a, 1); }, true, {1, 3}},
        {"remove the only item", {5}, [](PtrArray* a) { return array_remove(a, 0); }, true, {}},
        {"remove at count", {1, 2}, [](PtrArray* a) { return array_remove(a, 2); }, false, {1, 2}},
        {"remove from empty", {}, [](PtrArray* a) { return array_remove(a, 0); }, false, {}},
        {"set", {1, 2}, [](PtrArray* a) { return array_set(a, 1, 9); }, true, {1, 9}},
        {"set past end", {1, 2}, [](PtrArray* a) { return array_set(a, 2, 9); }, false, {1, 2}},
        {"resize 5 to 3", {1, 2, 3, 4, 5}, [](PtrArray* a) { return array_resize(a, 3); }, true, {0, 0, 0}},
        {"resize to 0", {1, 2}, [](PtrArray* a) { return array_resize(a, 0); }, true, {}},
        {"resize to -1", {1, 2}, [](PtrArray* a) { return array_resize(a, -1); }, false, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtrArray a = make(c.start);
        EXPECT_EQ(c.op(&a), c.ok);
        EXPECT_EQ(items(a), c.end);
        // An array that becomes empty, by its last remove or by a resize to 0, must hold no block.
        if (a.count == 0) {
            EXPECT_EQ(a.items, nullptr);
        }
        array_free(&a);
    }
}

TEST(Array, FamiliesAndLimits) {
    TempDir dir;
    PtrArray a16, a8, ap;
    array16_init(&a16);
    array8_init(&a8);
    array_ptr_init(&ap);
    array16_append(&a16, -2);
    // The insert moves -2 up to index 1. 300 needs more than a byte and -2 needs a sign, so both
    // widths and signs are checked.
    array16_insert(&a16, 0, 300);
    EXPECT_EQ(array16_get(&a16, 0), 300);
    EXPECT_EQ(array16_get(&a16, 1), -2);
    // 255 must come back as 255 and not -1: byte items are unsigned.
    array8_append(&a8, 255);
    EXPECT_EQ(array8_get(&a8, 0), 255);
    EXPECT_EQ(array8_get(&a8, 1), 0);  // a bad index reads nothing, logged
    int x = 0;
    array_ptr_append(&ap, &x);
    EXPECT_EQ(array_ptr_at<int>(&ap, 0), &x);
    EXPECT_TRUE(array_ptr_remove(&ap, 0));
    EXPECT_EQ(ap.items, nullptr);
    array_ptr_append(&ap, &x);  // appending after the last remove allocates one item
    EXPECT_EQ(ap.count, 1);

    PtrArray big;
    array8_init(&big);
    ASSERT_TRUE(array8_resize(&big, ARRAY_MAX_COUNT));
    EXPECT_FALSE(array8_append(&big, 1));  // the count cannot wrap
    EXPECT_EQ(big.count, ARRAY_MAX_COUNT);
    array8_free(&big);
    array16_free(&a16);
    array8_free(&a8);
    array_ptr_free(&ap);
    EXPECT_NE(dir.read("Disp_Err.err").find("cannot hold more than 32767"), std::string::npos);
}

int g_fail_calls = 0;
// Fails while g_fail_calls is above zero, counting it down, then allocates again by itself.
void* failing_alloc(size_t size) {
    if (g_fail_calls > 0) {
        --g_fail_calls;
        return nullptr;
    }
    return std::calloc(1, size);
}

TEST(Mem, SizeZeroAndRetry) {
    EXPECT_EQ(mem_get(0), nullptr);
    EXPECT_EQ(mem_try_get(0), nullptr);
    mem_set_alloc_fn(failing_alloc);
    g_fail_calls = 1;  // the first try fails; after eviction the retry succeeds
    auto* p = static_cast<unsigned char*>(mem_get(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    mem_free(p);
    // Two failures use up the first try and the retry, so mem_try_get gives up with null where
    // mem_get would end the program.
    g_fail_calls = 2;
    EXPECT_EQ(mem_try_get(64), nullptr);
    mem_set_alloc_fn(nullptr);
}

TEST(Mem, ExhaustedHeapEndsTheProgram) {
    TempDir dir;
    CatchExit catcher;
    mem_set_alloc_fn(failing_alloc);
    g_fail_calls = 2;
    int code = 0;
    try {
        mem_get(64);
    } catch (const ExitCalled& e) {
        code = e.code;
    }
    // The hook goes first, so that the shut-down and the checks below run with the normal
    // allocator. Had mem_get returned, code would still be 0 and the check for -1 would fail.
    mem_set_alloc_fn(nullptr);
    game_shutdown_reset();
    EXPECT_EQ(code, -1);
    EXPECT_NE(dir.read("Disp_Err.err").find("Error in Memory: Out of memory error in Varno!"), std::string::npos);
}

}  // namespace
