/*
 * Checks the growable pointer array and the chained log writer of the network code. The array
 * holds addresses of the test's own locals, so freeing it must leave the pointed-to objects alone.
 */
#include "net/net_array.h"

#include "core/mem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(NetArray, InsertRemoveAndCopy) {
    NetPtrArray a;
    net_array_init(&a);
    int x = 1, y = 2, z = 3;
    net_array_append(&a, &x);
    net_array_append(&a, &z);
    net_array_insert(&a, 1, &y);
    ASSERT_EQ(a.count, 3);
    EXPECT_EQ(a.items[1], &y);
    EXPECT_EQ(net_array_insert(&a, 5, &x), 0);  // past the end: refused
    EXPECT_EQ(net_array_remove(&a, 3), 0);
    // The copy is a separate block that the caller frees; it is unaffected by the removals below.
    void** copy = net_array_copy(&a);
    EXPECT_EQ(copy[2], &z);
    mem_free(copy);
    net_array_remove(&a, 0);
    net_array_remove(&a, 0);
    EXPECT_EQ(a.items[0], &z);
    net_array_remove(&a, 0);
    // Removing the last item also gives up the storage, and copying an empty array yields null.
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(net_array_copy(&a), nullptr);
    net_array_reset(&a, 2);
    EXPECT_EQ(a.count, 2);
    net_array_free(&a);
}

TEST(NetLog, NumbersAndTextOnlyWithAFile) {
    NetLog log;
    net_log_construct(&log);
    EXPECT_EQ(net_log_text(net_log_number(&log, 3.0), "x"), &log);  // no file: nothing, the log back
    EXPECT_EQ(net_log_open(&log, "never.txt"), 0);  // the game attaches no file by name
    log.file = std::tmpfile();
    // Whole numbers print without decimals, others with six: 3.0 gives "3", 2.5 gives "2.500000".
    net_log_text(net_log_number(net_log_text(net_log_number(&log, 3.0), " "), 2.5), "\n");
    std::rewind(log.file);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, log.file), nullptr);
    EXPECT_EQ(std::string(line), "3 2.500000\n");
    net_log_destroy(&log);
    EXPECT_EQ(log.file, nullptr);
}

}  // namespace
