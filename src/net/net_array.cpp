// The pointer array and the log streams of the network module.
#include "net/net_array.h"

#include "core/mem.h"
#include "platform/host/host.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps pointers in a block sized to the count, and writes debug text to two logs that stay silent
// until a file is attached. An insert or a remove builds a new block from the old one before
// freeing it, and removing the last element leaves no block. net_static_init readies both logs
// once and registers their closing for the end of the program.
NetLog g_net_log;
NetLog g_ai_log;
bool g_static_done = false;

void** new_block(int n) { return n > 0 ? static_cast<void**>(mem_get(n * static_cast<int>(sizeof(void*)))) : nullptr; }

}  // namespace

void net_array_init(NetPtrArray* array) {
    array->items = nullptr;
    array->count = 0;
}

NetPtrArray* net_array_free(NetPtrArray* array) {
    if (array->count > 0) mem_free(array->items);
    array->items = nullptr;
    array->count = 0;
    return array;
}

int net_array_insert(NetPtrArray* array, int index, void* item) {
    // An index equal to count is allowed and places the item at the end, which is how
    // net_array_append works. The limit of 32767 keeps count within its int16_t.
    if (index < 0 || index > array->count || array->count >= 32767) return 0;
    void** block = new_block(array->count + 1);
    for (int i = 0; i < index; ++i) block[i] = array->items[i];
    block[index] = item;
    for (int i = index; i < array->count; ++i) block[i + 1] = array->items[i];
    // The old block can go only now, because both loops above read from it.
    mem_free(array->items);
    array->items = block;
    array->count = static_cast<int16_t>(array->count + 1);
    return 1;
}

int net_array_remove(NetPtrArray* array, int index) {
    if (index < 0 || index >= array->count) return 0;
    array->count = static_cast<int16_t>(array->count - 1);
    if (array->count == 0) {
        mem_free(array->items);
        array->items = nullptr;
        return 1;
    }
    void** block = new_block(array->count);
    // The count is already lowered, so i <= count still visits each old element. Removing index 1
    // of 3 leaves a count of 2: i runs from 0 to 2, and j puts old elements 0 and 2 at 0 and 1.
    for (int i = 0, j = 0; i <= array->count; ++i)
        if (i != index) block[j++] = array->items[i];
    mem_free(array->items);
    array->items = block;
    return 1;
}

int net_array_append(NetPtrArray* array, void* item) { return net_array_insert(array, array->count, item); }

// n becomes the count at once, so a later append goes after these n entries instead of filling
// them.
int net_array_reset(NetPtrArray* array, int n) {
    if (n < 0 || n > 32767) return 0;
    mem_free(array->items);
    array->items = new_block(n);
    array->count = static_cast<int16_t>(n);
    return 1;
}

void** net_array_copy(const NetPtrArray* array) {
    if (array->count <= 0) return nullptr;
    void** block = new_block(array->count);
    std::memcpy(block, array->items, static_cast<size_t>(array->count) * sizeof(void*));
    return block;
}

NetLog* net_log_init(NetLog* log, const char* name) {
    log->file = nullptr;
    if (name) net_log_open(log, name);
    return log;
}

NetLog* net_log_construct(NetLog* log) { return net_log_init(log, nullptr); }

NetLog* net_log_destroy(NetLog* log) {
    net_log_close(log);
    return log;
}

int net_log_open(NetLog* log, const char* name) {
    net_log_close(log);
    // The game never names a file for its logs: a name attaches none.
    (void)name;
    return log->file != nullptr;
}

int net_log_close(NetLog* log) {
    if (log->file) std::fclose(log->file);
    log->file = nullptr;
    return 1;
}

NetLog* net_log_text(NetLog* log, const char* text) {
    if (log->file && text) {
        std::fputs(text, log->file);
        // Flushing after each text moves it out of the stream's buffer, so it is not lost there if
        // the program stops abruptly.
        std::fflush(log->file);
    }
    return log;
}

NetLog* net_log_number(NetLog* log, double x) {
    if (!log->file) return log;
    // Infinities and NaN fail the first test and fractions the second, so 3.0 prints as 3 and 2.5
    // as 2.500000.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.2e18)
        std::fprintf(log->file, "%ld", static_cast<long>(x));
    else
        std::fprintf(log->file, "%f", x);
    std::fflush(log->file);
    return log;
}

NetLog* net_log_main() { return &g_net_log; }
NetLog* net_log_ai_stream() { return &g_ai_log; }

void net_static_init() {
    if (g_static_done) return;
    g_static_done = true;
    net_log_construct(&g_net_log);
    net_log_construct(&g_ai_log);
    // A person debugging a network game can give the network log a file.
    if (const char* path = host_setting("VARNO_NETDEBUG")) g_net_log.file = std::fopen(path, "w");
    std::atexit([] {
        net_log_destroy(&g_net_log);
        net_log_destroy(&g_ai_log);
    });
}
