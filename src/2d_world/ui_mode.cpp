// The 2D world mode. The menus have no screens yet: each visit ends at once,
// asking to play while the game has a triad left to play, else to quit. A
// network game whose driver supplies the set-up starts its match at the first
// visit and ends the program at the next.
#include "2d_world/ui_mode.h"

#include "core/game.h"
#include "net/net_hooks.h"
#include "net/net_setup.h"

int ui_mode_active = 0;

int ui_mode_enter(Game*) {
    ui_mode_active = 1;
    return 0;
}

uint8_t ui_mode_frame(Game* game) {
    uint8_t code = RUN_GO_ON;
    if (net_driver_setup_step(&code)) return code;
    if (net_take_leave_request()) return RUN_NEXT;
    if (game->level_count == 0 || game->triad_index >= 3) return RUN_QUIT;
    return RUN_NEXT;
}

void ui_mode_exit(Game* game, uint8_t code) {
    ui_mode_active = 0;
    if (code == RUN_NEXT) game_enter_level_mode(game);
}

// The menus have no screens yet, so there is no screen to redraw: the next
// visit of the menus draws afresh.
void ui_refresh_current() {}
