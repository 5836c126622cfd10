// Network hooks. Without a network game each answers the neutral value.
#include "net/net_hooks.h"

#include "net/net_game.h"

int net_load_profile() { return 1; }  // only a network game keeps a profile of its own

int net_shutdown() {
    net_forget_attach();  // the driver link is let go
    return 1;
}

int net_level_end() { return net_game() ? 1 : 0; }

int net_cycle_out(Player*) { return 2; }
