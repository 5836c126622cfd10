// The heads-up display. Its gauges come with the display's own piece; until
// then the view shows the arena alone (the goals' score models show the
// score) and, in a network game, the chat lines in the text overlay.
#include "3d_world/hud.h"

#include "3d_world/hud_draw.h"
#include "3d_world/world.h"
#include "net/net_hooks.h"

void hud_draw(World3D* world) {
    if (!world || world->transition) return;
    if (!hud_begin()) return;
    net_draw_chat();
    hud_end();
    hud_overlay_show();
}
