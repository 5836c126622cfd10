// What is plugged into one of the simulated PC's serial ports: a real device
// of the host through termios (/dev/ttyS*, /dev/ttyUSB*, a pseudo-terminal),
// or an in-memory line whose far end a test plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

// The line's framing as the UART's line control and divisor set it.
struct PcLineSettings {
    uint32_t baud = 1200;
    int data_bits = 8;
    int stop_bits = 1;
    char parity = 'N';  // N, O, E, M (mark) or S (space)
    bool operator==(const PcLineSettings&) const = default;
};

// The modem inputs, as the bits of the UART's modem status register.
constexpr uint8_t PC_LINE_CTS = 0x10;
constexpr uint8_t PC_LINE_DSR = 0x20;
constexpr uint8_t PC_LINE_RI = 0x40;
constexpr uint8_t PC_LINE_DCD = 0x80;

class PcSerialLine {
public:
    virtual ~PcSerialLine() = default;
    // Bytes that arrived, at most `size`, never blocking for longer than
    // wait_us when none is there yet.
    virtual size_t receive(uint8_t* out, size_t size, uint64_t wait_us) = 0;
    virtual void send(uint8_t byte) = 0;
    virtual void configure(const PcLineSettings& settings) = 0;
    virtual void set_outputs(bool dtr, bool rts) = 0;
    // PC_LINE_* bits.
    virtual uint8_t inputs() = 0;
};

// Opens a character device (a regular file or a FIFO is refused), raw and
// non-blocking, so that nothing the line discipline does (echo, line editing)
// stands between the game and the device. Null with the reason in *why.
std::unique_ptr<PcSerialLine> pc_serial_open_device(const std::string& path, std::string* why);

// A line in memory. Whatever the UART sends goes to on_send (which may answer
// at once through deliver); deliver queues bytes for the UART to receive.
class PcMemoryLine final : public PcSerialLine {
public:
    std::function<void(uint8_t)> on_send;
    void deliver(const uint8_t* bytes, size_t size) { rx_.insert(rx_.end(), bytes, bytes + size); }
    void deliver(const std::string& text) { rx_.insert(rx_.end(), text.begin(), text.end()); }
    size_t pending() const { return rx_.size(); }
    // What the UART set last.
    PcLineSettings settings;
    bool dtr = false, rts = false;
    uint8_t modem_inputs = PC_LINE_CTS | PC_LINE_DSR | PC_LINE_DCD;
    uint32_t configured = 0;  // times configure was called

    size_t receive(uint8_t* out, size_t size, uint64_t) override;
    void send(uint8_t byte) override {
        if (on_send) on_send(byte);
    }
    void configure(const PcLineSettings& s) override {
        settings = s;
        ++configured;
    }
    void set_outputs(bool d, bool r) override {
        dtr = d;
        rts = r;
    }
    uint8_t inputs() override { return modem_inputs; }

private:
    std::deque<uint8_t> rx_;
};
