// Serial lines: a host device through termios, or a line in memory.
#include "platform/pc/serial_line.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The termios speed nearest to a baud rate (the UART's divisors give rates
// such as 7200 that no termios speed names).
speed_t nearest_speed(uint32_t baud) {
    struct Rate {
        uint32_t baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},   {200, B200},
        {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400}, {4800, B4800},
        {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
    };
    const Rate* best = &kRates[0];
    for (const Rate& r : kRates) {
        // The values are unsigned, so the smaller is taken from the larger to keep the distance
        // from wrapping. A tie keeps the earlier, slower rate: 7200 is 2400 away from both 4800
        // and 9600, and gives B4800.
        const uint32_t d = r.baud > baud ? r.baud - baud : baud - r.baud;
        const uint32_t bd = best->baud > baud ? best->baud - baud : baud - best->baud;
        if (d < bd) best = &r;
    }
    return best->speed;
}

class TermiosLine final : public PcSerialLine {
public:
    explicit TermiosLine(int fd) : fd_(fd) {}
    // The line owns its descriptor: it is closed here and nowhere else once the line exists.
    ~TermiosLine() override { ::close(fd_); }

    size_t receive(uint8_t* out, size_t size, uint64_t wait_us) override {
        if (size == 0) return 0;
        ssize_t n = ::read(fd_, out, size);
        if (n > 0) return static_cast<size_t>(n);
        // An empty line may read as 0 bytes (VMIN is 0) or as EAGAIN, so both go on to the wait
        // below; other errors end the call.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return 0;  // hung up
        if (wait_us == 0) return 0;
        pollfd p{fd_, POLLIN, 0};
        // Rounded up to whole milliseconds, so that a short wait does not become a poll of 0: 1500
        // us gives 2 ms. One second is the longest wait, whatever the caller asks for.
        const int ms = static_cast<int>(wait_us >= 1000000 ? 1000 : (wait_us + 999) / 1000);
        if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return 0;
        n = ::read(fd_, out, size);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    void send(uint8_t byte) override {
        // The kernel's buffer takes it; a line that cannot take even one byte
        // loses it, as a UART with nothing listening would.
        for (int tries = 0; tries < 100; ++tries) {
            // Each failed try is followed by a poll of up to 1 ms, so a full buffer holds the
            // caller for about 100 ms before the byte is dropped. Errors other than EAGAIN and
            // EINTR drop it at once.
            const ssize_t n = ::write(fd_, &byte, 1);
            if (n == 1) return;
            if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 1);
        }
    }

    void configure(const PcLineSettings& s) override {
        termios t{};
        if (::tcgetattr(fd_, &t) != 0) return;
        make_raw(&t);
        // The character size is a field of several bits, not a flag: without clearing it first,
        // the new size would be mixed with the old one.
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
        t.c_cflag |= s.data_bits == 5 ? CS5 : s.data_bits == 6 ? CS6 : s.data_bits == 7 ? CS7 : CS8;
        if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
        if (s.parity == 'O' || s.parity == 'E') t.c_cflag |= PARENB;
        if (s.parity == 'O') t.c_cflag |= PARODD;
        const speed_t speed = nearest_speed(s.baud);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        ::tcsetattr(fd_, TCSANOW, &t);
    }

    void set_outputs(bool dtr, bool rts) override {
        // TIOCMBIS and TIOCMBIC change just the bits they are given, so DTR and RTS are each set
        // or cleared without disturbing the other.
        int bits = TIOCM_DTR;
        ::ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &bits);
        bits = TIOCM_RTS;
        ::ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &bits);
    }

    uint8_t inputs() override {
        int bits = 0;
        // A pseudo-terminal has no modem lines: it reads as a device that is
        // there and ready.
        if (::ioctl(fd_, TIOCMGET, &bits) != 0) return PC_LINE_CTS | PC_LINE_DSR | PC_LINE_DCD;
        uint8_t v = 0;
        if (bits & TIOCM_CTS) v |= PC_LINE_CTS;
        if (bits & TIOCM_DSR) v |= PC_LINE_DSR;
        if (bits & TIOCM_RI) v |= PC_LINE_RI;
        if (bits & TIOCM_CD) v |= PC_LINE_DCD;
        return v;
    }

    static void make_raw(termios* t) {
        ::cfmakeraw(t);
        // CLOCAL makes the driver ignore the carrier line, so a device that does not raise it can
        // still be used; CREAD turns the receiver on.
        t->c_cflag |= CLOCAL | CREAD;
        // With both values 0 a read returns at once with what is there, which receive needs to do
        // its own waiting through poll.
        t->c_cc[VMIN] = 0;
        t->c_cc[VTIME] = 0;
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<PcSerialLine> pc_serial_open_device(const std::string& path, std::string* why) {
    // O_NOCTTY keeps the device from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps the open itself from waiting for a carrier.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        *why = "not a character device";
        return nullptr;
    }
    termios t{};
    // This also tests the device: /dev/null is a character device and passes the check above, but
    // has no terminal settings.
    if (::tcgetattr(fd, &t) != 0) {
        *why = "not a terminal device";
        ::close(fd);
        return nullptr;
    }
    TermiosLine::make_raw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIOFLUSH);
    return std::make_unique<TermiosLine>(fd);
}

size_t PcMemoryLine::receive(uint8_t* out, size_t size, uint64_t) {
    size_t n = 0;
    // Bytes beyond size stay queued for the next call. The wait is ignored, since only deliver
    // adds bytes.
    while (n < size && !rx_.empty()) {
        out[n++] = rx_.front();
        rx_.pop_front();
    }
    return n;
}
