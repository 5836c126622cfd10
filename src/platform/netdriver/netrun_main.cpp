// varno-netrun: the network driver's launcher. It meets the peers, puts the
// shared record (or the command block) in DOS memory, answers on its vector
// and then runs the game with the command line that attaches it.
#include "platform/host/host.h"
#include "platform/netdriver/netdriver.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The game's own entry (its command line as the game reads it).
void game_main(int argc, char** argv);

namespace {

// At namespace scope because leave_peers, an atexit handler, takes no arguments and has to reach
// it.
NetDriver g_driver;

// Runs at exit and prints the totals before it stops the driver.
void leave_peers() {
    const NetDriver::Stats& s = g_driver.stats();
    std::fprintf(stderr,
                 "varno-netrun: node %d: %ld driver calls, sent %ld datagrams (%ld bytes), received %ld, refused %d, "
                 "dropped by the fault stage %ld; %.3f s in the driver, %.3f s of it waiting\n",
                 g_driver.node(), s.calls, s.sent, s.sent_bytes, s.received, g_driver.refused(), s.faulted,
                 s.serve_seconds, s.wait_seconds);
    g_driver.stop();
}

void usage() {
    std::fprintf(stderr,
                 "usage: varno-netrun --node N --peers HOST:PORT,HOST:PORT,... [--name NAME] [--block]\n"
                 "         [--session S] [--vector V] [--setup SIDES --teams A,B,C --arena N --goal-limit N\n"
                 "         --time-limit MINUTES] [--auto-ready SECONDS] [--fault FAULTS]\n"
                 "         [--connect-timeout SECONDS] [--peer-timeout MS] [--] [game arguments]\n");
}

}  // namespace

// Returns 2 for a bad command line and 1 when the host, the peers or the DOS memory cannot be had.
// The driver has to start and be installed before the game runs, because the game's arguments
// carry the installed address.
int main(int argc, char** argv) {
    NetDriverConfig config;
    std::vector<std::string> game_args;
    std::string error;
    if (!netdriver_parse_options(argc, argv, &config, &game_args, &error)) {
        std::fprintf(stderr, "varno-netrun: %s\n", error.c_str());
        usage();
        return 2;
    }
    if (!host_open()) {
        std::fputs("varno-netrun: no host to run on (see VARNO_HOST)\n", stderr);
        return 1;
    }
    if (!g_driver.start(config, &error)) {
        std::fprintf(stderr, "varno-netrun: node %d: %s\n", config.node, error.c_str());
        return 1;
    }
    const uint32_t address = g_driver.install();
    if (!address) {
        std::fprintf(stderr, "varno-netrun: no DOS memory for the network record\n");
        return 1;
    }
    // Registered only once the driver is installed, so the failures above print no totals. It also
    // covers a game that ends through exit() instead of returning from game_main.
    std::atexit(leave_peers);
    std::fprintf(stderr, "varno-netrun: node %d of %d met its peers (session %u)\n", g_driver.node(),
                 g_driver.node_count(), g_driver.session());

    // These strings own the text that game_argv points into, so the list must be complete before
    // any pointer is taken: growing it can move the strings.
    std::vector<std::string> words;
    words.emplace_back(argv[0]);
    for (const std::string& a : game_args) words.push_back(a);
    if (!config.name.empty()) {
        // Works on a copy with '~' for each space, so "Ann Lee" is passed as "Ann~Lee" and
        // config.name stays as given.
        std::string name = config.name;
        for (char& c : name)
            if (c == ' ') c = '~';
        words.insert(words.end(), {"-PlayerName", name});
    }
    if (config.block_mode)
        words.insert(words.end(), {"-net", std::to_string(address)});
    else
        words.insert(words.end(), {"-netvect", std::to_string(config.vector), "-structaddr", std::to_string(address)});
    std::vector<char*> game_argv;
    for (std::string& w : words) game_argv.push_back(w.data());
    // The closing null follows the C convention for argv and is not counted in the argument count.
    game_argv.push_back(nullptr);
    game_main(static_cast<int>(words.size()), game_argv.data());
    return 0;
}
