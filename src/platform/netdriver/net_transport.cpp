// The ENet transport of the network driver.
#include "platform/netdriver/net_transport.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Brings up one UDP host per node, meets the other nodes and then carries the driver's datagrams
// to and from them. open() dials the lower-numbered nodes and services the host until each peer is
// both connected and introduced; after that, pump() drives everything. Both paths pass ENet events
// to handle_event(), which updates the peer table and calls back into the owning driver with
// arriving datagrams and departures. A table slot is the node number minus one, and this node's
// own slot stays without a connection. close() drops the host and the table.
constexpr uint8_t kGameChannel = 0;
constexpr uint8_t kDriverChannel = 1;
constexpr int kChannels = 2;
constexpr char kIntroMagic[4] = {'V', 'N', 'H', '1'};
// Magic, session, node and a 16-byte name field, 25 bytes in all. The receiver accepts exactly
// this size.
constexpr int kIntroBytes = 4 + 4 + 1 + 16;
constexpr int kRetryMs = 100;

bool g_enet_up = false;

// ENet is started once per process, on first need, and shut down at exit. After a failed start the
// next call tries again.
bool enet_up() {
    if (g_enet_up) return true;
    if (enet_initialize() != 0) return false;
    g_enet_up = true;
    std::atexit(enet_deinitialize);
    return true;
}

// What a connecting node tells the node it connects to.
uint32_t connect_data(uint32_t session, int node) {
    // Session in the low 24 bits, node in the top 8: session 0xABCDEF and node 2 give 0x02ABCDEF.
    // A wider session is cut here, and the introduction later compares all 32 bits.
    return (session & 0x00FFFFFFu) | (static_cast<uint32_t>(node & 0xFF) << 24);
}

using Clock = std::chrono::steady_clock;

}  // namespace

// Splits at the last colon, so "alpha:5000" gives host "alpha" and port 5000. An empty host, an
// empty port, trailing characters or a port outside 1 to 65535 fail, and the outputs are written
// only on success.
bool net_transport_resolve(const std::string& text, uint32_t* host, uint16_t* port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    char* end = nullptr;
    const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || p < 1 || p > 65535) return false;
    if (!enet_up()) return false;
    ENetAddress a{};
    if (enet_address_set_host(&a, text.substr(0, colon).c_str()) != 0) return false;
    *host = a.host;
    *port = static_cast<uint16_t>(p);
    return true;
}

NetTransport::NetTransport(NetDriver* owner) : owner_(owner) {}

NetTransport::~NetTransport() { close(); }

// Node number that owns this connection, or 0 for one that is not in the table.
int NetTransport::node_of(ENetPeer* peer) const {
    for (size_t i = 0; i < peers_.size(); ++i)
        if (peers_[i].peer == peer) return static_cast<int>(i) + 1;
    return 0;
}

// This node's own slot is skipped, since it never gets a connection. With a single node the answer
// is true at once.
bool NetTransport::all_met() const {
    for (size_t i = 0; i < peers_.size(); ++i)
        if (static_cast<int>(i) + 1 != node_ && !(peers_[i].connected && peers_[i].introduced)) return false;
    return true;
}

void NetTransport::introduce(Peer& p) {
    uint8_t intro[kIntroBytes] = {};
    std::memcpy(intro, kIntroMagic, 4);
    // Low byte first, the order in which handle_event() puts the session together again.
    for (int i = 0; i < 4; ++i) intro[4 + i] = static_cast<uint8_t>(session_ >> (8 * i));
    intro[8] = static_cast<uint8_t>(node_);
    // At most 15 bytes are copied into the zeroed field, so the name stays terminated.
    std::memcpy(intro + 9, own_name_.data(), own_name_.size() < 15 ? own_name_.size() : 15);
    ENetPacket* packet = enet_packet_create(intro, sizeof intro, ENET_PACKET_FLAG_RELIABLE);
    // A successful send hands the packet to ENet; after a failed one it still belongs to this code
    // and must be freed here.
    if (enet_peer_send(p.peer, kDriverChannel, packet) != 0) enet_packet_destroy(packet);
}

bool NetTransport::open(const NetDriverConfig& config, std::string* error) {
    node_ = config.node;
    session_ = config.session;
    own_name_ = config.name;
    peer_timeout_ms_ = config.peer_timeout_ms;
    if (!enet_up()) {
        *error = "ENet could not start";
        return false;
    }
    // Fresh slots for every node, this one's included, so that index and node number stay in step.
    peers_.assign(config.peers.size(), Peer{});
    for (size_t i = 0; i < config.peers.size(); ++i)
        if (!net_transport_resolve(config.peers[i], &peers_[i].host, &peers_[i].port)) {
            *error = "cannot read the address of node " + std::to_string(i + 1) + ": " + config.peers[i];
            return false;
        }
    ENetAddress bind{};
    // Listens on all interfaces; only the port is taken from this node's own entry in the list.
    bind.host = ENET_HOST_ANY;
    bind.port = peers_[node_ - 1].port;
    // Room for every peer and a few strangers, who are turned away.
    host_ = enet_host_create(&bind, peers_.size() + 4, kChannels, 0, 0);
    if (!host_) {
        *error = "cannot bind UDP port " + std::to_string(bind.port);
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(config.connect_timeout_ms);
    // Every retry time starts at now, so the first pass dials without waiting.
    std::vector<Clock::time_point> retry_at(peers_.size(), Clock::now());
    while (!all_met()) {
        const auto now = Clock::now();
        if (now > deadline) {
            std::string missing;
            for (size_t i = 0; i < peers_.size(); ++i)
                if (static_cast<int>(i) + 1 != node_ && !peers_[i].introduced) missing += " " + std::to_string(i + 1);
            *error = "peers did not answer in time:" + missing;
            return false;
        }
        // Only lower numbers are dialled, so each pair gets one connection: of three nodes, node 3
        // dials 1 and 2, node 2 dials 1, and node 1 just waits.
        for (int j = 1; j < node_; ++j) {
            Peer& p = peers_[j - 1];
            // A slot with a peer is connected or still trying. An emptied slot is dialled again no
            // sooner than 100 ms after its last attempt.
            if (p.peer || now < retry_at[j - 1]) continue;
            ENetAddress a{};
            a.host = p.host;
            a.port = p.port;
            p.peer = enet_host_connect(host_, &a, kChannels, connect_data(session_, node_));
            retry_at[j - 1] = now + std::chrono::milliseconds(kRetryMs);
        }
        ENetEvent event;
        if (enet_host_service(host_, &event, 10) > 0) {
            do {
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    // A connection that failed before the meeting is tried again.
                    const int node = node_of(event.peer);
                    if (node > 0 && !peers_[node - 1].introduced) {
                        Peer fresh;
                        fresh.host = peers_[node - 1].host;
                        fresh.port = peers_[node - 1].port;
                        peers_[node - 1] = fresh;
                        // In a do-while loop this jumps to the condition, which fetches the next
                        // event; handle_event() is skipped, so the node is not marked gone.
                        continue;
                    }
                }
                handle_event(&event);
            } while (enet_host_check_events(host_, &event) > 0);
        }
    }
    for (size_t i = 0; i < peers_.size(); ++i) {
        if (!peers_[i].peer) continue;
        enet_peer_ping_interval(peers_[i].peer, 250);
        // A limit of 5000 ms gives ENet a minimum of 2500 and a maximum of 5000; zero or less
        // falls back to 5000. The 250 ms pings keep an idle connection under test.
        const auto limit = static_cast<enet_uint32>(peer_timeout_ms_ > 0 ? peer_timeout_ms_ : 5000);
        enet_peer_timeout(peers_[i].peer, 0, limit / 2, limit);
    }
    // The introductions this node queued go out now: a peer may still be
    // waiting for them when this node has met everybody.
    enet_host_flush(host_);
    // From here on handle_event() turns away newcomers, even one with a valid claim.
    met_ = true;
    return true;
}

void NetTransport::handle_event(void* e) {
    ENetEvent& event = *static_cast<ENetEvent*>(e);
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
        int node = node_of(event.peer);
        if (node == 0) {
            // A node of a higher number connects: its address and its word
            // must name it, and the meeting must still be going on.
            const int claimed = static_cast<int>(event.data >> 24);
            // The source port can be compared because an ENet host dials out from the same socket
            // it is bound to, which is the port in the list.
            const bool known = claimed > node_ && claimed <= static_cast<int>(peers_.size()) &&
                               connect_data(session_, claimed) == event.data &&
                               peers_[claimed - 1].host == event.peer->address.host &&
                               peers_[claimed - 1].port == event.peer->address.port &&
                               !peers_[claimed - 1].connected && !met_;
            if (!known) {
                // A reset drops the connection without telling the other side and raises no event
                // here.
                enet_peer_reset(event.peer);
                return;
            }
            node = claimed;
            peers_[node - 1].peer = event.peer;
        }
        peers_[node - 1].connected = true;
        // Both ends get a connect event, so both introduce themselves, whoever dialled.
        introduce(peers_[node - 1]);
        break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
        const int node = node_of(event.peer);
        // These bytes live only until the packet is destroyed below, so whatever is kept from them
        // must be copied first.
        const uint8_t* data = event.packet->data;
        const int size = static_cast<int>(event.packet->dataLength);
        if (node > 0 && event.channelID == kGameChannel) {
            owner_->arrive(node, data, size);
        } else if (node > 0 && event.channelID == kDriverChannel && size == kIntroBytes &&
                   std::memcmp(data, kIntroMagic, 4) == 0) {
            uint32_t session = 0;
            for (int i = 0; i < 4; ++i) session |= static_cast<uint32_t>(data[4 + i]) << (8 * i);
            // The node in the introduction must be the one this connection already belongs to.
            if (session == session_ && data[8] == node) {
                char name[16] = {};
                std::memcpy(name, data + 9, 15);
                peers_[node - 1].name = name;
                peers_[node - 1].introduced = true;
            }
        }
        enet_packet_destroy(event.packet);
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
        const int node = node_of(event.peer);
        if (node > 0 && !peers_[node - 1].gone) {
            peers_[node - 1].gone = true;
            peers_[node - 1].connected = false;
            // ENet reuses its peer objects, so a pointer left here could make node_of() match a
            // later connection to this node.
            peers_[node - 1].peer = nullptr;
            owner_->peer_gone(node);
        }
        break;
    }
    default: break;
    }
}

// A datagram for an unknown or unconnected node is silently dropped. The others are only queued,
// and leave at the next flush() or pump().
void NetTransport::send(int node, const uint8_t* bytes, int size) {
    if (node < 1 || node > static_cast<int>(peers_.size())) return;
    Peer& p = peers_[node - 1];
    if (!p.peer || !p.connected) return;
    ENetPacket* packet = enet_packet_create(bytes, static_cast<size_t>(size), ENET_PACKET_FLAG_UNSEQUENCED);
    if (enet_peer_send(p.peer, kGameChannel, packet) != 0) enet_packet_destroy(packet);
}

void NetTransport::flush() {
    if (host_) enet_host_flush(host_);
}

void NetTransport::pump(int wait_ms) {
    if (!host_) return;
    ENetEvent event;
    int got = enet_host_service(host_, &event, static_cast<enet_uint32>(wait_ms > 0 ? wait_ms : 0));
    // Only the first service call waits; the rest drain what is already there, until ENet reports
    // nothing more or an error.
    while (got > 0) {
        handle_event(&event);
        got = enet_host_service(host_, &event, 0);
    }
}

// Can be called twice, as the second call finds no host. Peers are told before the host is
// destroyed, because their connections belong to it.
void NetTransport::close() {
    if (!host_) return;
    for (Peer& p : peers_)
        if (p.peer && p.connected) enet_peer_disconnect_now(p.peer, 0);
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
    peers_.clear();
}

bool NetTransport::connected(int node) const {
    return node >= 1 && node <= static_cast<int>(peers_.size()) && peers_[node - 1].connected;
}

const std::string& NetTransport::name(int node) const {
    static const std::string none;
    return node >= 1 && node <= static_cast<int>(peers_.size()) ? peers_[node - 1].name : none;
}
