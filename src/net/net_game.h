// The network game: null when the game is not a network game.
#pragma once

#include <cstdint>

struct NetGame;

NetGame* net_game();
// Attaches to the network driver: through its command block (block mode 1) or
// through an interrupt vector and the shared record (block mode 0). Addresses
// are pseudo-addresses the driver's launcher registered, never pointers.
int net_attach(int vector, long long address, int block_mode);

// The last attachment asked for (the command line's, at start), for the
// network set-up and for tests; count is 0 before any.
struct NetAttachRequest {
    int count = 0;
    int vector = 0;
    long long address = 0;
    int block_mode = 0;
};
const NetAttachRequest& net_last_attach();
void net_forget_attach();
