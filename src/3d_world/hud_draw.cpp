// The text overlay. Its buffer is made with the first overlay text; until
// then there is nothing to free.
#include "3d_world/hud_draw.h"

#include "core/mem.h"

namespace {
void* g_overlay = nullptr;
}

int hud_init() { return 1; }

int hud_overlay_free() {
    mem_free(g_overlay);
    g_overlay = nullptr;
    return 1;
}
