// The network driver: the record or block the game shares with it, the
// interrupt that serves it, the checks on every datagram, the fault stage and
// the datagram log.
#include "platform/netdriver/netdriver.h"

#include "platform/host/host.h"
#include "platform/netdriver/net_transport.h"
#include "platform/pc/dpmi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

// Stands between the game's software interrupt and the transport. Outgoing, serve() reads a
// command from shared memory, and queue_send() puts a header on the payload and hands it over.
// Incoming, the transport calls arrive(), which checks each datagram, applies the faults and
// stores it here with a due time; receive() later takes the earliest one due. start() must succeed
// before install() can place the shared memory and hook the vector, and stop() undoes both. Events
// are processed only inside start(), pump() and receive(), so nothing arrives between those calls.
struct NetDriver::Pending {
    // In seconds on the clock of seconds(), which counts from start().
    double due;
    // Order of arrival, which decides between entries with the same due time.
    uint64_t sequence;
    int node;
    int length;
    uint8_t payload[netcomm::kPacketMax];
};

namespace {

// The interrupt handler is a plain function with no object of its own, so it finds the installed
// driver here.
NetDriver* g_current = nullptr;

// How long a headless node's receive that finds nothing waits for real: the
// millisecond its clock moves on while it waits, so that its waits (and the
// time-outs of the game's resends) take as long as a real machine's.
constexpr int kHeadlessWaitMs = 1;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void interrupt(PcRealRegs&) {
    if (g_current) g_current->serve();
}

// A session both ends compute from the list of peers they were given.
uint32_t session_of(const std::vector<std::string>& peers) {
    uint32_t h = 2166136261u;
    for (const std::string& p : peers) {
        for (char c : p) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        // The comma keeps the boundaries between entries in the hash, so "ab","c" and "a","bc"
        // differ. Every node must be given the same list, with the same spelling and order.
        h = (h ^ ',') * 16777619u;
    }
    h &= 0x00FFFFFFu;
    // Zero in the configuration means "derive one", so a hash of 0 becomes 1. The 24 bits kept
    // above fit whole into the transport's connect word.
    return h ? h : 1;
}

void copy_name(uint8_t* field, const std::string& name) {
    std::memset(field, 0, netcomm::kNameBytes);
    // Cuts at 15 bytes; the cleared field supplies the terminator.
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), netcomm::kNameBytes - 1));
}

}  // namespace

NetDriver* netdriver_current() { return g_current; }

NetDriver::NetDriver() = default;

NetDriver::~NetDriver() { stop(); }

double NetDriver::seconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() - started_;
}

// splitmix64: the fault stage's own numbers, apart from the game's generator.
double NetDriver::uniform() {
    // The state moves on by a fixed step per call, so the same seed and node give the same series
    // of draws.
    uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits divided by 2 to the 53rd, which gives 0 up to but not including 1.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
}

// Ends an earlier run first, so a driver can be started again. The interrupt is not hooked yet;
// that is left to install().
bool NetDriver::start(const NetDriverConfig& config, std::string* error) {
    stop();
    config_ = config;
    // Zeroed first so that seconds() returns the bare clock, which then becomes the new starting
    // point.
    started_ = 0.0;
    started_ = seconds();
    const int n = static_cast<int>(config_.peers.size());
    if (n < 1 || n > 8 || config_.node < 1 || config_.node > n) {
        *error = "the node must be one of 1 to " + std::to_string(n) + " nodes (at most 8)";
        return false;
    }
    // Settled before the transport opens, since the transport takes its copy of the session there.
    if (config_.session == 0) config_.session = session_of(config_.peers);
    // The node number is mixed in so that nodes sharing one seed draw different faults.
    rng_ = config_.faults.seed * 0x2545F4914F6CDD1Dull + static_cast<uint64_t>(config_.node);
    names_.assign(static_cast<size_t>(n), std::string());
    for (int i = 0; i < n; ++i) names_[i] = "Player " + std::to_string(i + 1);
    if (!config_.name.empty()) names_[config_.node - 1] = config_.name;
    // Opened ahead of the transport, because datagrams can arrive, and be logged, while the peers
    // are still meeting.
    if (!config_.log_path.empty()) {
        log_file_ = std::fopen(config_.log_path.c_str(), "w");
        if (!log_file_) {
            *error = "cannot write the datagram log " + config_.log_path;
            return false;
        }
    }
    transport_ = std::make_unique<NetTransport>(this);
    if (!transport_->open(config_, error)) {
        transport_.reset();
        return false;
    }
    // The names came with the introductions. A peer that sent an empty one keeps its "Player 2"
    // style default.
    for (int i = 1; i <= n; ++i)
        if (i != config_.node && !transport_->name(i).empty()) names_[i - 1] = transport_->name(i);
    return true;
}

uint32_t NetDriver::install() {
    if (!transport_) return 0;
    const int bytes = config_.block_mode ? netblock::kBytes : netcomm::kBytes;
    uint16_t segment = 0, largest = 0;
    // DOS memory is handed out in 16-byte paragraphs, rounded up: 516 bytes take 33 and 271 take
    // 17.
    if (!pc_dpmi_dos_alloc(static_cast<uint16_t>((bytes + 15) / 16), &segment, &selector_, &largest)) return 0;
    // A real-mode segment starts at sixteen times its number.
    address_ = static_cast<uint32_t>(segment) << 4;
    uint8_t* m = pc_mem(address_, static_cast<uint32_t>(bytes));
    const int n = node_count();
    if (config_.block_mode) {
        put16(m + netblock::kVector, config_.vector);
        put16(m + netblock::kOwnNode, config_.node);
        put16(m + netblock::kNodeCount, n);
        // Minus one means that no datagram is waiting.
        put16(m + netblock::kNode, -1);
    } else {
        put16(m + netcomm::kPlayerCount, n);
        for (int i = 0; i < netcomm::kPlayers; ++i) {
            // Slots are filled in node order: with two nodes the ids are 1, 2 and then seven times
            // -1.
            put16(m + netcomm::kPlayerIds + 2 * i, i < n ? i + 1 : -1);
            copy_name(m + netcomm::kPlayerNames + netcomm::kNameBytes * i, i < n ? names_[i] : std::string());
        }
        put16(m + netcomm::kOwnId, config_.node);
        put16(m + netcomm::kDriverSetup, config_.setup ? 1 : 0);
        for (int i = 0; i < 9; ++i) put16(m + netcomm::kSetupIds + 2 * i, config_.setup_ids[i]);
        for (int i = 0; i < 3; ++i) put16(m + netcomm::kSetupChoices + 2 * i, config_.setup_choices[i]);
        put16(m + netcomm::kSetupArena, config_.setup_arena);
        put16(m + netcomm::kSetupGoalLimit, config_.setup_goal_limit);
        put16(m + netcomm::kSetupTimeLimit, config_.setup_time_limit);
        put16(m + netcomm::kAutoReady, config_.auto_ready);
    }
    // Set before the vector is hooked, so that the first interrupt already finds its driver.
    g_current = this;
    pc_set_real_int_handler(static_cast<uint8_t>(config_.vector), interrupt);
    installed_ = true;
    return address_;
}

// Also serves a driver that was never started or only partly started, since each step checks what
// exists. The vector is released before the memory its handler works on is freed.
void NetDriver::stop() {
    if (installed_) {
        pc_set_real_int_handler(static_cast<uint8_t>(config_.vector), nullptr);
        pc_dpmi_dos_free(selector_);
        installed_ = false;
    }
    if (g_current == this) g_current = nullptr;
    if (transport_) transport_->close();
    transport_.reset();
    queue_.clear();
    if (log_file_) std::fclose(static_cast<FILE*>(log_file_));
    log_file_ = nullptr;
}

const std::string& NetDriver::peer_name(int node) const {
    static const std::string none;
    return node >= 1 && node <= node_count() ? names_[node - 1] : none;
}

bool NetDriver::peer_connected(int node) const { return transport_ && transport_->connected(node); }

void NetDriver::log(const char* direction, int node, const uint8_t* payload, int length) {
    if (!log_file_) return;
    auto* f = static_cast<FILE*>(log_file_);
    std::fprintf(f, "%.6f %s %d ", seconds(), direction, node);
    // The payload as hex digits, without the driver's header; the flush after each line keeps the
    // log current if the process dies.
    for (int i = 0; i < length; ++i) std::fprintf(f, "%02x", payload[i]);
    std::fputc('\n', f);
    std::fflush(f);
}

void NetDriver::refuse(int from, const char* why, const uint8_t* bytes, int size) {
    ++refused_;
    if (!log_file_) return;
    std::fprintf(static_cast<FILE*>(log_file_), "%.6f refuse %d %s %d bytes\n", seconds(), from, why, size);
    std::fflush(static_cast<FILE*>(log_file_));
    (void)bytes;
}

// Checks run from the outside in: total size, session, sender, stated length, then the game's own
// first byte. The first failure refuses the datagram, and no fault draw is spent on it.
void NetDriver::arrive(int from, const uint8_t* bytes, int size) {
    // At least one payload byte and at most 255, so 7 to 261 bytes in all.
    if (size < NETDRIVER_HEADER_BYTES + 1 || size > NETDRIVER_HEADER_BYTES + netcomm::kPacketMax)
        return refuse(from, "size", bytes, size);
    uint32_t session = 0;
    for (int i = 0; i < 4; ++i) session |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    if (session != config_.session) return refuse(from, "session", bytes, size);
    if (bytes[4] != from) return refuse(from, "node", bytes, size);
    const int length = bytes[5];
    // The stated length must match exactly: a datagram of 10 bytes has to say 4.
    if (length < 1 || size != NETDRIVER_HEADER_BYTES + length) return refuse(from, "size", bytes, size);
    const uint8_t* payload = bytes + NETDRIVER_HEADER_BYTES;
    // The high half of the payload's first byte must carry the sender's number, so node 3 sends
    // 0x30 to 0x3F.
    if ((payload[0] >> 4) != (from & 0x0F)) return refuse(from, "sender", bytes, size);
    const NetFaults& f = config_.faults;
    // A fault set to zero draws no number, so switching one on or off shifts the draws of those
    // after it.
    if (f.drop > 0 && uniform() < f.drop) {
        ++stats_.faulted;
        log("drop", from, payload, length);
        return;
    }
    const int copies = f.duplicate > 0 && uniform() < f.duplicate ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
        Pending p{};
        // Drawn anew for each copy, so a duplicate can come due at another time than its twin. A
        // delay of 100 and a jitter of 20 give 100 to just under 120 ms.
        p.due = seconds() + (f.delay_ms + (f.jitter_ms > 0 ? f.jitter_ms * uniform() : 0.0)) / 1000.0;
        if (f.reorder > 0 && uniform() < f.reorder) p.due += f.reorder_ms / 1000.0;
        p.sequence = sequence_++;
        p.node = from;
        p.length = length;
        std::memcpy(p.payload, payload, static_cast<size_t>(length));
        queue_.push_back(p);
    }
}

void NetDriver::peer_gone(int node) {
    // A departure during the meeting comes before install(), when there is no record to mark; the
    // command block has no drop flags.
    if (!installed_ || config_.block_mode) return;
    uint8_t* m = pc_mem(address_, netcomm::kBytes);
    // The slot is found by the id now in the record, not by counting from the node number.
    for (int i = 0; m && i < netcomm::kPlayers; ++i)
        if (static_cast<int16_t>(get16(m + netcomm::kPlayerIds + 2 * i)) == node) m[netcomm::kDropFlags + i] = 1;
}

void NetDriver::pump(int wait_ms) {
    if (transport_) transport_->pump(wait_ms);
}

// Queues one datagram and sends it at once, where send_to_all() flushes once after the last peer.
void NetDriver::send_to(int node, const uint8_t* payload, int length) {
    queue_send(node, payload, length);
    if (transport_) transport_->flush();
}

void NetDriver::queue_send(int node, const uint8_t* payload, int length) {
    // Lengths outside 1 to 255 are ignored, which also keeps the copy below within its buffer and
    // the length within one byte. This node never sends to itself.
    if (!transport_ || length < 1 || length > netcomm::kPacketMax || node == config_.node) return;
    uint8_t datagram[NETDRIVER_HEADER_BYTES + netcomm::kPacketMax];
    // Low byte first, as arrive() reads it.
    for (int i = 0; i < 4; ++i) datagram[i] = static_cast<uint8_t>(config_.session >> (8 * i));
    datagram[4] = static_cast<uint8_t>(config_.node);
    datagram[5] = static_cast<uint8_t>(length);
    std::memcpy(datagram + NETDRIVER_HEADER_BYTES, payload, static_cast<size_t>(length));
    transport_->send(node, datagram, NETDRIVER_HEADER_BYTES + length);
    ++stats_.sent;
    stats_.sent_bytes += NETDRIVER_HEADER_BYTES + length;
    log("send", node, payload, length);
}

void NetDriver::send_to_all(const uint8_t* payload, int length) {
    for (int node = 1; node <= node_count(); ++node)
        if (node != config_.node) queue_send(node, payload, length);
    if (transport_) transport_->flush();  // one flush sends them all
}

bool NetDriver::receive(int* node, uint8_t* payload, int* length) {
    // A second pass happens only on a headless host, after the short wait below; otherwise an
    // empty queue returns false at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pump(0);
        const double now = seconds();
        auto best = queue_.end();
        // The queue is in order of arrival, not of due time, so all of it is searched. Entries not
        // yet due stay for a later call.
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (it->due <= now && (best == queue_.end() || it->due < best->due ||
                                   (it->due == best->due && it->sequence < best->sequence)))
                best = it;
        if (best != queue_.end()) {
            *node = best->node;
            *length = best->length;
            // The caller's buffer needs room for up to 255 bytes. It is left alone when nothing is
            // due.
            std::memcpy(payload, best->payload, static_cast<size_t>(best->length));
            queue_.erase(best);
            ++stats_.received;
            log("recv", *node, payload, *length);
            return true;
        }
        // A headless game's clock moves only while it waits: when nothing has
        // come, the wait takes real time (it ends early when a datagram
        // arrives), so that a waiting node does not race through its
        // time-outs before its peers can answer.
        if (attempt == 0 && host_is_headless()) {
            const double before = seconds();
            pump(kHeadlessWaitMs);
            stats_.wait_seconds += seconds() - before;
        } else {
            break;
        }
    }
    return false;
}

void NetDriver::serve() {
    const int bytes = config_.block_mode ? netblock::kBytes : netcomm::kBytes;
    // Without an installed record or block there is nothing to serve, and the call is not counted.
    uint8_t* m = installed_ ? pc_mem(address_, static_cast<uint32_t>(bytes)) : nullptr;
    if (!m) return;
    const double before = seconds();
    ++stats_.calls;
    if (config_.block_mode)
        serve_block(m);
    else
        serve_record(m);
    stats_.serve_seconds += seconds() - before;
}

// Command 0 sends the data to every other node, command 1 fetches one datagram; other values do
// nothing. The record has no field for a receiver.
void NetDriver::serve_record(uint8_t* m) {
    const int16_t command = static_cast<int16_t>(get16(m + netcomm::kCommand));
    if (command == 0) {
        const int16_t length = static_cast<int16_t>(get16(m + netcomm::kLength));
        if (length >= 1 && length <= netcomm::kPacketMax) send_to_all(m + netcomm::kData, length);
    } else if (command == 1) {
        int node = 0, length = 0;
        // The payload goes straight into the record: 255 bytes from offset 198 end at 453, just
        // short of the received flag at 454.
        if (receive(&node, m + netcomm::kData, &length)) {
            put16(m + netcomm::kLength, length);
            put16(m + netcomm::kReceived, 1);
        } else {
            // The length and data of the previous datagram stay in place, so this flag is what
            // tells an empty answer apart.
            put16(m + netcomm::kReceived, 0);
        }
    }
}

// Unlike the record, the block names one receiver: command 1 sends to that node and command 2
// fetches.
void NetDriver::serve_block(uint8_t* m) {
    const int16_t command = static_cast<int16_t>(get16(m + netblock::kCommand));
    if (command == 1) {
        const int16_t node = static_cast<int16_t>(get16(m + netblock::kNode));
        const int16_t length = static_cast<int16_t>(get16(m + netblock::kLength));
        // Node and length come from the game's memory and are checked before use; a bad pair sends
        // nothing and reports nothing back.
        if (node >= 1 && node <= node_count() && length >= 1 && length <= netcomm::kPacketMax)
            send_to(node, m + netblock::kData, length);
    } else if (command == 2) {
        int node = 0, length = 0;
        if (receive(&node, m + netblock::kData, &length)) {
            put16(m + netblock::kNode, node);
            put16(m + netblock::kLength, length);
        } else {
            // An empty answer is told by the node field alone. It is also the field a send reads,
            // so the game sets it anew before sending.
            put16(m + netblock::kNode, -1);
        }
    }
}
