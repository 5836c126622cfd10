// Network hooks. Without a network game each answers the neutral value.
#include "net/net_hooks.h"

#include "core/res.h"
#include "net/net_game.h"

int net_load_profile() { return 1; }  // only a network game keeps a profile of its own

int net_shutdown() {
    net_forget_attach();  // the driver link is let go
    return 1;
}

int net_level_end() { return net_game() ? 1 : 0; }

int net_cycle_out(Player*) { return 2; }

// No driver supplies a set-up without a network game.
int net_driver_has_setup() { return 0; }
int net_driver_setup_step(uint8_t*) { return 0; }

int net_tick_send() { return 0; }
uint8_t net_tick_step() { return 6; }
int net_may_draw(World3D*) { return 1; }
int net_next_action(uint8_t*) { return 0; }
void net_filter_action(World3D*, Player*, uint8_t, uint8_t, float, InputAction*, int*) {}
int net_key_input(const KeyName*) { return 0; }
int net_automap_allowed() { return 1; }
int net_send_pause(int) { return 0; }

int net_overlay_height() {
    const auto* font = static_cast<const ResFont*>(res_open_type("GothicSmaller", RES_WIN_FONT, nullptr));
    if (!font) return 0;
    const int height = 2 * font->glyph_height;
    res_release("GothicSmaller");
    return height;
}

int net_overlay_columns() { return 52; }
int net_draw_chat() { return 0; }  // only a network game has chat lines
int net_debug_print(const char*) { return 1; }

int net_credit_goal(int16_t) { return 0; }  // only a network game counts goals for its driver
