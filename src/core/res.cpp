// The resource manager. No RES file can be opened yet: every lookup finds
// nothing, and there is never anything to evict.
#include "core/res.h"

int res_init(int16_t, int64_t) { return 1; }
int res_add_file(const char*) { return 0; }
int res_close_file(const char*) { return 0; }
int res_shutdown() { return 0; }
int64_t res_set_budget(int64_t) { return 0; }
int res_unload_all() { return 1; }
void* res_get(const char*, ResEntry** entry) {
    if (entry) *entry = nullptr;
    return nullptr;
}
void* res_get_handle(ResHandle, ResEntry** entry) { return res_get(nullptr, entry); }
void* res_open(const char*, ResEntry**) { return nullptr; }
void* res_open_handle(ResHandle, ResEntry**) { return nullptr; }
int res_release(const char*) { return 0; }
int res_release_handle(ResHandle) { return 0; }
int res_release_entry(ResEntry*) { return 0; }
void* res_set_use_count_handle(ResHandle, int) { return nullptr; }
void* res_set_use_count(const char*, int) { return nullptr; }
int res_evict_unused() { return 1; }
ResHandle res_find(const char*) { return RES_NONE; }
const char* res_name_of(ResHandle) { return nullptr; }
int res_section_index(const char*, const char*) { return -1; }
int res_section_count(const char*) { return -1; }
int res_section_preload(const char*) { return -1; }
int res_is_up() { return 0; }
