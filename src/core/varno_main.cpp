// varno: the game.
#include "core/game.h"
#include "platform/host/host.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (!host_open()) {
        std::fputs("varno: no host to run on (see VARNO_HOST)\n", stderr);
        return 1;
    }
    game_main(argc, argv);
    return 0;  // not reached: the game ends through plat_exit
}
