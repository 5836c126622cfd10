// The network module's own small classes: a growable array of pointers and
// the debug log streams (the network log and the AI log).
#pragma once

#include <cstdint>
#include <cstdio>

// A block of exactly count pointers, null when empty. The array owns the
// block, not what the pointers point to.
struct NetPtrArray {
    void** items = nullptr;
    int16_t count = 0;
};

void net_array_init(NetPtrArray* array);
NetPtrArray* net_array_free(NetPtrArray* array);
// Callers pass 0..count for an insert and 0..count-1 for a remove; an index
// outside that is refused (0) and changes nothing.
int net_array_insert(NetPtrArray* array, int index, void* item);
int net_array_remove(NetPtrArray* array, int index);
int net_array_append(NetPtrArray* array, void* item);
// A block of n pointers (all null here) in place of the old one.
int net_array_reset(NetPtrArray* array, int n);
// A copy of the pointers in a block of mem_get, which the caller frees with
// mem_free; null when the array is empty.
void** net_array_copy(const NetPtrArray* array);

// A text stream that writes to its file when one is attached, else nothing.
struct NetLog {
    FILE* file = nullptr;
};

NetLog* net_log_init(NetLog* log, const char* name);
NetLog* net_log_construct(NetLog* log);
NetLog* net_log_destroy(NetLog* log);
int net_log_open(NetLog* log, const char* name);
int net_log_close(NetLog* log);
NetLog* net_log_text(NetLog* log, const char* text);
// A whole number as "%ld", anything else as "%f".
NetLog* net_log_number(NetLog* log, double x);

// The two logs of the run: made without a file at program start.
NetLog* net_log_main();
NetLog* net_log_ai_stream();
void net_static_init();
