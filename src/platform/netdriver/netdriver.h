// The network driver: it meets its peers over UDP (ENet), keeps the shared
// 516-byte record (or the command block) in DOS memory under a pseudo-address,
// answers the game's software interrupt on its vector, and moves the game's
// datagrams between the nodes. Every datagram is checked on arrival; a fault
// stage can drop, duplicate, reorder and delay them from a seed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The record's layout as the driver writes it (little-endian byte offsets).
namespace netcomm {
constexpr int kPlayerCount = 0, kPlayerIds = 2, kPlayerNames = 20, kGoals = 164, kDropFlags = 182;
constexpr int kOwnId = 192, kCommand = 194, kLength = 196, kData = 198, kReceived = 454;
constexpr int kDriverSetup = 456, kSetupIds = 458, kSetupChoices = 476, kSetupArena = 482;
constexpr int kSetupGoalLimit = 484, kSetupTimeLimit = 486, kAutoReady = 488, kBytes = 516;
constexpr int kPlayers = 9, kNameBytes = 16, kPacketMax = 255;
}  // namespace netcomm

// The driver's command block of block mode.
namespace netblock {
constexpr int kVector = 0, kCommand = 2, kNode = 4, kLength = 6, kOwnNode = 8, kNodeCount = 10, kData = 16;
constexpr int kBytes = 271;
}  // namespace netblock

// Faults put on the datagrams this node receives (probabilities 0..1,
// times in milliseconds).
struct NetFaults {
    double drop = 0.0;
    double duplicate = 0.0;
    double reorder = 0.0;
    double delay_ms = 0.0;
    double jitter_ms = 0.0;
    double reorder_ms = 20.0;  // how far a reordered datagram is held back
    uint64_t seed = 1;
    bool any() const { return drop > 0 || duplicate > 0 || reorder > 0 || delay_ms > 0 || jitter_ms > 0; }
};

// "drop=0.05,dup=0.02,reorder=0.05,delay=100,jitter=20,seed=7"; false with a
// reason on a word it does not know or a value out of range.
bool netdriver_parse_faults(const std::string& text, NetFaults* faults, std::string* error);

struct NetDriverConfig {
    int node = 0;                     // this machine, 1..n
    std::vector<std::string> peers;   // "host:port" of nodes 1..n, this one's included
    std::string name;                 // this player's name
    bool block_mode = false;          // the command block instead of the shared record
    uint32_t session = 0;             // 0: derived from the peer list
    int vector = 0x61;
    // A set-up the driver supplies (record mode): the game then shows no set-up screen.
    bool setup = false;
    int16_t setup_ids[9] = {-2, -2, -2, -2, -2, -2, -2, -2, -2};  // node, -1 computer player, -2 empty
    int16_t setup_choices[3] = {0, 1, 2};
    int16_t setup_arena = 0;
    int16_t setup_goal_limit = 0;
    int16_t setup_time_limit = 0;
    int16_t auto_ready = 0;
    NetFaults faults;
    int connect_timeout_ms = 30000;
    int peer_timeout_ms = 5000;
    std::string log_path;             // VARNO_NETLOG: one line per datagram
};

// Reads the launcher's options; the words after "--" (or the first word that
// is not an option) are the game's. False with a reason.
bool netdriver_parse_options(int argc, char** argv, NetDriverConfig* config, std::vector<std::string>* game_args,
                             std::string* error);

// The datagram a driver sends: session, sender node, payload length, payload.
constexpr int NETDRIVER_HEADER_BYTES = 6;

class NetTransport;

class NetDriver {
public:
    NetDriver();
    ~NetDriver();
    NetDriver(const NetDriver&) = delete;
    NetDriver& operator=(const NetDriver&) = delete;

    // Binds this node's address and meets every peer (each connected and
    // introduced) within the connect time-out. False with a reason.
    bool start(const NetDriverConfig& config, std::string* error);
    // The record (or block) in DOS memory, filled, and the driver answering
    // on its vector. Its pseudo-address, or 0 on failure.
    uint32_t install();
    // Leaves the peers (they see this node gone at once) and the vector.
    void stop();

    // What the interrupt does: one command of the record or the block.
    void serve();

    // The datagram operations under the commands (tests use them directly).
    void send_to(int node, const uint8_t* payload, int length);
    void send_to_all(const uint8_t* payload, int length);
    // The next datagram due, with its sender node; false when none is.
    bool receive(int* node, uint8_t* payload, int* length);
    // Processes the transport's events without taking a datagram.
    void pump(int wait_ms = 0);

    int node() const { return config_.node; }
    int node_count() const { return static_cast<int>(config_.peers.size()); }
    uint32_t session() const { return config_.session; }
    const std::string& peer_name(int node) const;
    bool peer_connected(int node) const;
    // Datagrams refused on arrival (any check).
    int refused() const { return refused_; }
    // What the driver did for the game: datagrams and bytes sent, datagrams
    // handed to it, datagrams the fault stage dropped, real seconds spent
    // serving its interrupt and, of those, waiting for a datagram.
    struct Stats {
        long sent = 0, sent_bytes = 0, received = 0, faulted = 0, calls = 0;
        double serve_seconds = 0.0, wait_seconds = 0.0;
    };
    const Stats& stats() const { return stats_; }
    uint32_t address() const { return address_; }

    // A datagram as it arrives from node `from` (the transport hands each
    // one here): checked, then through the fault stage into the queue.
    void arrive(int from, const uint8_t* bytes, int size);
    // The transport reports a node gone.
    void peer_gone(int node);

private:
    struct Pending;
    void queue_send(int node, const uint8_t* payload, int length);
    void log(const char* direction, int node, const uint8_t* payload, int length);
    void refuse(int from, const char* why, const uint8_t* bytes, int size);
    void serve_record(uint8_t* comm);
    void serve_block(uint8_t* block);
    double seconds() const;
    double uniform();

    NetDriverConfig config_;
    std::unique_ptr<NetTransport> transport_;
    std::vector<Pending> queue_;
    std::vector<std::string> names_;
    uint64_t rng_ = 1;
    uint64_t sequence_ = 0;
    int refused_ = 0;
    Stats stats_;
    uint32_t address_ = 0;
    uint16_t selector_ = 0;
    bool installed_ = false;
    void* log_file_ = nullptr;
    double started_ = 0.0;
};

// The driver the vector reaches (one per process, as a resident driver is).
NetDriver* netdriver_current();
