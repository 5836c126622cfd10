// tracker_peer serial|maxtrak LINK SCRIPT
//
// Plays a head tracker at the master end of a new pseudo-terminal, for the
// whole-program tests: LINK becomes a symbolic link to the slave end, which
// the game opens as a COM port (VARNO_COMn=LINK). SCRIPT holds one step a
// line, counted in the game's sample requests:
//
//   N pose YAW PITCH ROLL    from request N on, the head at these angles
//   N silent                 from request N on, nothing more
//
// Runs until it is sent SIGTERM (at most ten minutes).
#include "support/tracker_peers.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

bool read_script(const char* path, std::vector<PeerStep>* steps) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        PeerStep step{};
        std::string what;
        if (!(words >> step.from_request >> what)) continue;
        step.silent = what == "silent";
        if (!step.silent && !(what == "pose" && words >> step.pose.yaw >> step.pose.pitch >> step.pose.roll))
            return false;
        steps->push_back(step);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tracker_peer serial|maxtrak LINK SCRIPT\n");
        return 2;
    }
    const std::string kind = argv[1];
    SerialTrackerPeer serial;
    MaxtrakPeer maxtrak;
    TrackerPeer* peer = kind == "serial" ? static_cast<TrackerPeer*>(&serial) : kind == "maxtrak" ? &maxtrak : nullptr;
    if (!peer || !read_script(argv[3], &peer->script)) {
        std::fprintf(stderr, "tracker_peer: bad kind or script\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    PtyPeer pty(peer);
    if (!pty.ok()) {
        std::fprintf(stderr, "tracker_peer: no pseudo-terminal\n");
        return 1;
    }
    ::unlink(argv[2]);
    if (::symlink(pty.path().c_str(), argv[2]) != 0) {
        std::perror("tracker_peer: symlink");
        return 1;
    }
    for (int i = 0; i < 6000 && !g_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::unlink(argv[2]);
    std::printf("%d requests\n", peer->requests.load());
    return 0;
}
