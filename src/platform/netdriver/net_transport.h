// The transport under the network driver: one ENet host per node, one
// connection to each peer with ENet's time-outs, the game's datagrams as
// unreliable, unsequenced packets on channel 0, and the driver's own
// introduction (session, node and name) on channel 1.
#pragma once

#include "platform/netdriver/netdriver.h"

#include <cstdint>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

class NetTransport {
public:
    explicit NetTransport(NetDriver* owner);
    ~NetTransport();

    // Binds this node's address, connects to the peers (a node connects to
    // every node of a lower number and is connected to by the higher ones)
    // and waits until every peer has introduced itself.
    bool open(const NetDriverConfig& config, std::string* error);
    void send(int node, const uint8_t* bytes, int size);
    void flush();
    // Services the host: datagrams go to the driver, peers that leave or
    // time out are reported to it. Waits up to wait_ms for the first event.
    void pump(int wait_ms);
    void close();
    bool connected(int node) const;
    const std::string& name(int node) const;

private:
    struct Peer {
        _ENetPeer* peer = nullptr;
        uint32_t host = 0;  // the configured address, network order
        uint16_t port = 0;
        bool connected = false;
        bool introduced = false;
        bool gone = false;
        std::string name;
    };
    void handle_event(void* event);
    void introduce(Peer& p);
    int node_of(_ENetPeer* peer) const;
    bool all_met() const;

    NetDriver* owner_;
    _ENetHost* host_ = nullptr;
    std::vector<Peer> peers_;  // index node - 1
    int node_ = 0;
    uint32_t session_ = 0;
    std::string own_name_;
    int peer_timeout_ms_ = 5000;
    bool met_ = false;
};

// "host:port" as an address (network-order host, host-order port).
bool net_transport_resolve(const std::string& text, uint32_t* host, uint16_t* port);
