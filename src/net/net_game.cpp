// The network game record and the driver link.
#include "net/net_game.h"

#include "core/err.h"

namespace {
NetGame* g_net_game = nullptr;
NetAttachRequest g_last;
}  // namespace

const NetAttachRequest& net_last_attach() { return g_last; }
void net_forget_attach() { g_last = NetAttachRequest{}; }

NetGame* net_game() { return g_net_game; }

int net_attach(int vector, long long address, int block_mode) {
    g_last = NetAttachRequest{g_last.count + 1, vector, address, block_mode};
    // No network driver can be reached by this build: the game runs alone.
    err_log("Network", "Network play is not available; the game runs as a game that is not a network game.");
    return 0;
}
