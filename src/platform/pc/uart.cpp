// The simulated PC's 16550A serial ports over the host's serial lines.
#include "platform/pc/uart.h"

#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pc.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Register offsets from the base.
enum : uint16_t { kData, kIntEnable, kIntId, kLineControl, kModemControl, kLineStatus, kModemStatus, kScratch };

constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;
constexpr uint8_t kIerReceive = 0x01, kIerTransmit = 0x02, kIerModem = 0x08;
constexpr uint8_t kLsrReady = 0x01, kLsrHoldingEmpty = 0x20, kLsrIdle = 0x40;
constexpr size_t kFifoBytes = 16;
// A real device is waited for (in real time, on the headless host) only this
// long after the game last sent it something: the trackers answer requests.
constexpr uint64_t kAnswerWindowUs = 2000000;

struct Queued {
    uint8_t byte;
    uint64_t at;  // host time it was written
};

struct Uart {
    std::unique_ptr<PcSerialLine> line;
    bool looked_for = false;  // the host device was tried
    uint8_t ier = 0, lcr = 0x03, mcr = 0, scratch = 0;
    uint16_t divisor = 12;
    bool fifo = false;
    std::deque<uint8_t> rx;
    std::deque<Queued> tx;
    bool shifting = false;     // a byte is in the transmit shift register
    uint64_t shift_done = 0;   // host time the shift register is free again
    uint64_t last_sent = 0;    // host time the last byte left, 0 never
    bool holding_irq = false;  // the transmitter-empty interrupt is pending
    uint8_t inputs = 0;        // modem status lines
    uint8_t deltas = 0;        // modem status changes since the last read
    bool inputs_known = false;
    PcLineSettings applied;
    bool settings_sent = false;
};

Uart g_uart[4];
bool g_delivering = false;

size_t capacity(const Uart& u) { return u.fifo ? kFifoBytes : 1; }

PcLineSettings settings_of(const Uart& u) {
    PcLineSettings s;
    s.baud = PC_UART_CLOCK / (u.divisor ? u.divisor : 65536u);
    if (s.baud == 0) s.baud = 1;
    s.data_bits = 5 + (u.lcr & 3);
    s.stop_bits = (u.lcr & 4) ? 2 : 1;
    static constexpr char kParity[8] = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};
    s.parity = kParity[(u.lcr >> 3) & 7];
    return s;
}

// Host microseconds one character takes on the line, start and stop bits included.
uint64_t char_time_us(const Uart& u) {
    const PcLineSettings s = settings_of(u);
    const uint64_t bits = 1 + s.data_bits + (s.parity == 'N' ? 0 : 1) + s.stop_bits;
    return std::max<uint64_t>(1, bits * 1000000 / s.baud);
}

void pump_all(uint64_t wait_us);

// The host device of a port, opened the first time the game touches it.
void plug_in(Uart& u, int com) {
    if (u.looked_for) return;
    u.looked_for = true;
    const std::string path = pc_com_device_path(com);
    std::string why;
    u.line = pc_serial_open_device(path, &why);
    if (!u.line) {
        std::fprintf(stderr, "varno: COM%d (%s): %s; nothing is connected to it\n", com + 1, path.c_str(),
                     why.c_str());
        return;
    }
    host_set_idle_hook(pump_all);
}

void apply_settings(Uart& u) {
    const PcLineSettings s = settings_of(u);
    if (u.line && (!u.settings_sent || !(s == u.applied))) u.line->configure(s);
    u.applied = s;
    u.settings_sent = true;
}

void read_inputs(Uart& u) {
    const uint8_t now = u.line ? u.line->inputs() : 0;
    if (u.inputs_known) u.deltas |= static_cast<uint8_t>((now ^ u.inputs) >> 4);
    u.inputs = now;
    u.inputs_known = true;
}

// Sends what the line's rate let leave by host time `now`, and takes in what
// arrived, waiting up to wait_us for it when nothing waits to be read.
void update(Uart& u, uint64_t now, uint64_t wait_us) {
    for (;;) {
        if (u.shifting && now >= u.shift_done) u.shifting = false;
        if (u.shifting || u.tx.empty()) break;
        const Queued q = u.tx.front();
        u.tx.pop_front();
        if (u.tx.empty()) u.holding_irq = true;
        const uint64_t start = std::max(q.at, u.shift_done);
        u.shift_done = start + char_time_us(u);
        u.shifting = true;
        u.last_sent = start ? start : 1;
        if (u.line) u.line->send(q.byte);
    }
    if (!u.line) return;
    const size_t room = capacity(u) - std::min(capacity(u), u.rx.size());
    if (room == 0) return;
    const bool expecting = u.last_sent && now - u.last_sent < kAnswerWindowUs;
    uint8_t buf[kFifoBytes];
    const size_t n = u.line->receive(buf, room, u.rx.empty() && expecting ? wait_us : 0);
    u.rx.insert(u.rx.end(), buf, buf + n);
}

// The interrupt identification: the highest-priority condition, 1 for none.
uint8_t identification(const Uart& u) {
    if ((u.ier & kIerReceive) && !u.rx.empty()) return 0x04;
    if ((u.ier & kIerTransmit) && u.holding_irq) return 0x02;
    if ((u.ier & kIerModem) && u.deltas) return 0x00;
    return 0x01;
}

bool irq_raised(const Uart& u) { return (u.mcr & kMcrOut2) && !(identification(u) & 1); }

void pump_all(uint64_t wait_us) {
    const uint64_t now = host_time_us();
    for (Uart& u : g_uart) {
        if (!u.line) continue;
        update(u, now, wait_us);
        if (!u.rx.empty()) wait_us = 0;  // one wait per turn at most
        if (u.ier & kIerModem) read_inputs(u);
    }
    pc_uart_deliver();
}

Uart* find(uint16_t port, int* com, uint16_t* reg) {
    for (int i = 0; i < 4; ++i) {
        if (port >= PC_COM_BASE[i] && port < PC_COM_BASE[i] + 8) {
            *com = i;
            *reg = static_cast<uint16_t>(port - PC_COM_BASE[i]);
            return &g_uart[i];
        }
    }
    return nullptr;
}

uint8_t read_register(Uart& u, uint16_t reg) {
    const uint64_t now = host_time_us();
    const bool dlab = u.lcr & kLcrDlab;
    switch (reg) {
    case kData: {
        if (dlab) return static_cast<uint8_t>(u.divisor & 0xFF);
        update(u, now, 0);
        if (u.rx.empty()) return 0;
        const uint8_t b = u.rx.front();
        u.rx.pop_front();
        return b;
    }
    case kIntEnable: return dlab ? static_cast<uint8_t>(u.divisor >> 8) : u.ier;
    case kIntId: {
        update(u, now, 0);
        if (u.ier & kIerModem) read_inputs(u);
        const uint8_t id = identification(u);
        if (id == 0x02) u.holding_irq = false;  // reading it ends that interrupt
        return static_cast<uint8_t>(id | (u.fifo ? 0xC0 : 0));
    }
    case kLineControl: return u.lcr;
    case kModemControl: return u.mcr;
    case kLineStatus: {
        update(u, now, 0);
        uint8_t v = 0;
        if (!u.rx.empty()) v |= kLsrReady;
        if (u.tx.empty()) v |= kLsrHoldingEmpty;
        if (u.tx.empty() && !u.shifting) v |= kLsrIdle;
        return v;
    }
    case kModemStatus: {
        read_inputs(u);
        const uint8_t v = static_cast<uint8_t>(u.inputs | u.deltas);
        u.deltas = 0;
        return v;
    }
    default: return u.scratch;
    }
}

void write_register(Uart& u, uint16_t reg, uint8_t value) {
    const uint64_t now = host_time_us();
    const bool dlab = u.lcr & kLcrDlab;
    switch (reg) {
    case kData:
        if (dlab) {
            u.divisor = static_cast<uint16_t>((u.divisor & 0xFF00) | value);
            break;
        }
        update(u, now, 0);
        if (u.tx.size() < capacity(u)) {
            u.tx.push_back({value, now});
        } else if (!u.fifo) {
            u.tx.back() = {value, now};  // the holding register was still full: overwritten
        }
        u.holding_irq = false;
        update(u, now, 0);
        break;
    case kIntEnable:
        if (dlab) {
            u.divisor = static_cast<uint16_t>((u.divisor & 0x00FF) | (value << 8));
            break;
        }
        // Enabling the transmitter interrupt with the holding register empty
        // raises it at once, as the 16550 does.
        if (!(u.ier & kIerTransmit) && (value & kIerTransmit) && u.tx.empty()) u.holding_irq = true;
        u.ier = value & 0x0F;
        if (u.ier & kIerModem) read_inputs(u);
        break;
    case kIntId: {  // FIFO control
        const bool on = value & 1;
        if (on != u.fifo) {
            u.rx.clear();
            u.tx.clear();
        }
        u.fifo = on;
        if (value & 2) u.rx.clear();
        if (value & 4) u.tx.clear();
        break;
    }
    case kLineControl:
        u.lcr = value;
        if (!(value & kLcrDlab)) apply_settings(u);
        break;
    case kModemControl:
        u.mcr = value & 0x1F;
        if (u.line) u.line->set_outputs(u.mcr & kMcrDtr, u.mcr & kMcrRts);
        break;
    case kScratch: u.scratch = value; break;
    default: break;  // the status registers are read only
    }
}

}  // namespace

std::string pc_com_device_path(int com) {
    const std::string name = "VARNO_COM" + std::to_string(com + 1);
    if (const char* path = host_setting(name.c_str())) return path;
    return "/dev/ttyS" + std::to_string(com);
}

void pc_uart_list_ports() {
    uint8_t* table = pc_mem(PC_BIOS_COM_TABLE, 8);
    if (!table) return;
    for (int com = 0; com < 4; ++com) {
        const Uart& u = g_uart[com];
        bool listed;
        if (u.looked_for) {
            listed = u.line != nullptr;
        } else {
            const std::string path = pc_com_device_path(com);
            struct stat st{};
            listed = ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && ::access(path.c_str(), R_OK | W_OK) == 0;
        }
        const uint16_t base = listed ? PC_COM_BASE[com] : 0;
        table[com * 2] = static_cast<uint8_t>(base & 0xFF);
        table[com * 2 + 1] = static_cast<uint8_t>(base >> 8);
    }
}

bool pc_uart_in(uint16_t port, uint8_t* value) {
    int com = 0;
    uint16_t reg = 0;
    Uart* u = find(port, &com, &reg);
    if (!u) return false;
    plug_in(*u, com);
    *value = read_register(*u, reg);
    pc_uart_deliver();
    return true;
}

bool pc_uart_out(uint16_t port, uint8_t value) {
    int com = 0;
    uint16_t reg = 0;
    Uart* u = find(port, &com, &reg);
    if (!u) return false;
    plug_in(*u, com);
    write_register(*u, reg, value);
    pc_uart_deliver();
    return true;
}

void pc_uart_deliver() {
    if (g_delivering) return;
    g_delivering = true;
    // Bounded: a handler that leaves its condition standing is not called
    // for ever.
    for (int round = 0; round < 64; ++round) {
        int irq = -1;
        for (const int candidate : {3, 4}) {  // IRQ 3 before IRQ 4, as the controller ranks them
            for (int com = 0; com < 4 && irq < 0; ++com)
                if (PC_COM_IRQ[com] == candidate && irq_raised(g_uart[com]) && pc_irq_deliverable(candidate))
                    irq = candidate;
            if (irq >= 0) break;
        }
        if (irq < 0) break;
        pc_irq_deliver(irq);
    }
    g_delivering = false;
}

void pc_uart_connect(int com, std::unique_ptr<PcSerialLine> line) {
    if (com < 0 || com > 3) return;
    g_uart[com] = Uart{};
    g_uart[com].line = std::move(line);
    g_uart[com].looked_for = true;
    if (g_uart[com].line) host_set_idle_hook(pump_all);
    pc_uart_list_ports();
}

void pc_uart_reset() {
    for (Uart& u : g_uart) u = Uart{};
    pc_uart_list_ports();
}
