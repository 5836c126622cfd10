// The trackers' far ends.
#include "support/tracker_peers.h"

#include "platform/pc/serial_line.h"
#include "platform/pc/uart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Plays the device end of two head trackers' serial protocols. Bytes from the game enter through
// take, which logs them and hands them to the device's answer; a sample request there passes
// through next_request, which brings the script up to date before the pose is encoded. The reply
// goes back to take's caller, either the memory line's send hook or the thread that serves a
// pseudo-terminal. Pose, log and parser state are used under lock_, while counters and switches
// are atomics that a test can touch from its own thread.
constexpr double kPi = 3.14159265358979323846;

// Clamps before the cast, because converting a double outside int16_t's range is undefined.
int16_t clamp16(double v) { return static_cast<int16_t>(std::clamp(std::round(v), -32768.0, 32767.0)); }

}  // namespace

// The lock stays held through answer, so answer and next_request must use pose_ directly: calling
// pose() or set_pose() from them would lock a non-recursive mutex twice.
std::string TrackerPeer::take(uint8_t byte) {
    std::lock_guard guard(lock_);
    received_.push_back(static_cast<char>(byte));
    if (silent) return {};
    return answer(byte);
}

void TrackerPeer::set_pose(const PeerPose& pose) {
    std::lock_guard guard(lock_);
    pose_ = pose;
}

PeerPose TrackerPeer::pose() {
    std::lock_guard guard(lock_);
    return pose_;
}

// Needs lock_ held and the script sorted by from_request, since the loop stops at the first step
// not yet due. The count rises before the comparison, so steps at 1 and 3 take effect with the
// first and third requests. When several steps are due at once, the last pose wins.
bool TrackerPeer::next_request() {
    ++requests;
    for (; next_step_ < script.size() && script[next_step_].from_request <= requests; ++next_step_) {
        if (script[next_step_].silent) silent = true;
        else pose_ = script[next_step_].pose;
    }
    return !silent;
}

std::string TrackerPeer::received() {
    std::lock_guard guard(lock_);
    return received_;
}

// ---- the serial head tracker ----------------------------------------------------------

std::string SerialTrackerPeer::packet(int16_t a, int16_t b, int16_t c, int16_t d, int16_t e) {
    std::string p(12, '\0');
    p[0] = static_cast<char>(0x80);
    const int16_t values[5] = {a, b, c, d, e};
    for (int i = 0; i < 5; ++i) {
        p[1 + 2 * i] = static_cast<char>(static_cast<uint16_t>(values[i]) >> 8);
        p[2 + 2 * i] = static_cast<char>(static_cast<uint16_t>(values[i]) & 0xFF);
    }
    // The sum covers bytes 0 to 10, marker included, modulo 256: values 1, 0, 0, 0, 0 give 0x80 +
    // 0x01 = 0x81.
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(p[i]));
    p[11] = static_cast<char>(sum);
    return p;
}

// The game's pitch is minus the D angle and its roll the E angle (16384 to
// half a turn); its heading is the direction of (A, B, C) turned by D and
// then E, so the vector is the yaw's direction turned back.
void SerialTrackerPeer::encode(const PeerPose& pose, int16_t out[5]) {
    const double d = -pose.pitch / 180.0 * 16384.0, e = pose.roll / 180.0 * 16384.0;
    const double dr = -pose.pitch * kPi / 180.0, er = pose.roll * kPi / 180.0, yr = pose.yaw * kPi / 180.0;
    const double s = 8192.0;
    // With B held at 0, C and A solve c cos(dr) = s sin(yr) and a cos(er) + c sin(dr) sin(er) = s
    // cos(yr), so C must come first. Yaw 90 with no pitch or roll gives C = 8192 and A = 0.
    const double c = s * std::sin(yr) / std::cos(dr);
    const double a = (s * std::cos(yr) - c * std::sin(dr) * std::sin(er)) / std::cos(er);
    out[0] = clamp16(a);
    out[1] = 0;
    out[2] = clamp16(c);
    out[3] = clamp16(d);
    out[4] = clamp16(e);
}

std::string SerialTrackerPeer::answer(uint8_t byte) {
    // A command arrives over many calls, so its text is kept between them. Until the carriage
    // return an S is command text, not a sample request.
    if (in_command_) {
        if (byte != '\r') {
            command_.push_back(static_cast<char>(byte));
            return {};
        }
        in_command_ = false;
        if (command_.empty()) {
            ++resets;
            return "O";
        }
        if (command_ == "M1,P,B") return "O";
        if (command_ == "V") {
            // The four version numbers stand at offsets 43, 47, 51 and 55.
            std::string v = "MTRK serial head tracker";
            v.resize(43, ' ');
            v += "2   13  1   7";
            v.resize(60, ' ');
            return v;
        }
        return "E";
    }
    if (byte == '!') {
        in_command_ = true;
        command_.clear();
        return {};
    }
    if (byte != 'S' || !next_request()) return {};
    int16_t v[5];
    encode(pose_, v);
    std::string p = packet(v[0], v[1], v[2], v[3], v[4]);
    // The exchange clears the switch as it reads it, so one packet is spoilt; a request met with
    // silence returns earlier and leaves it set.
    if (corrupt_next.exchange(false)) p[11] = static_cast<char>(p[11] + 1);
    return p;
}

// ---- the Maxtrak ------------------------------------------------------------------------

std::string MaxtrakPeer::sample(const PeerPose& pose) {
    // The inner fmod may be negative; adding 360 and reducing again brings the angle into 0 to
    // 360. Yaw 90 becomes 270, sent as 24576.
    const double yaw = std::fmod(std::fmod(-pose.yaw, 360.0) + 360.0, 360.0);
    const int y = std::clamp(static_cast<int>(std::lround(yaw / 360.0 * 32768.0)), 0, 32767);
    const int p = std::clamp(static_cast<int>(std::lround(32768.0 - pose.pitch / 180.0 * 32768.0)), 0, 32767);
    const int r = std::clamp(static_cast<int>(std::lround(32768.0 - pose.roll / 180.0 * 32768.0)), 0, 32767);
    std::string s(6, '\0');
    const int values[3] = {y, p, r};
    for (int i = 0; i < 3; ++i) {
        s[2 * i] = static_cast<char>(values[i] >> 8);
        s[2 * i + 1] = static_cast<char>(values[i] & 0xFF);
    }
    return s;
}

std::string MaxtrakPeer::answer(uint8_t byte) {
    switch (byte) {
    case 'R': ++resets; return {};
    case 'X': return "CTM";
    case 'S': {
        if (!next_request()) return {};
        std::string s = sample(pose_);
        // Samples are clamped to 32767, so bit 7 of a high byte is otherwise clear and setting it
        // here is unmistakable.
        if (out_of_step_next.exchange(false)) s[0] = static_cast<char>(s[0] | 0x80);
        return s;
    }
    default: return {};
    }
}

// ---- wiring ------------------------------------------------------------------------------

void wire_memory_line(PcMemoryLine* line, TrackerPeer* peer) {
    // Both pointers are captured as they are, so line and peer must outlive the hook. take has
    // released its lock before deliver runs.
    line->on_send = [line, peer](uint8_t byte) { line->deliver(peer->take(byte)); };
}

PtyPeer::PtyPeer(TrackerPeer* peer) : peer_(peer) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    path_ = ::ptsname(master_);
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    // Raw mode keeps the terminal layer from echoing replies back to the master, holding them
    // until a newline or translating carriage returns.
    termios t{};
    if (slave_ >= 0 && ::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    // Started last, because run uses master_ at once. After an earlier return there is no thread,
    // and the destructor's joinable test covers that.
    thread_ = std::thread([this] { run(); });
}

PtyPeer::~PtyPeer() {
    // The thread must end before the descriptors close, or run could poll a closed one.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

bool PtyPeer::plug_into(int com, std::string* why) const {
    auto device = pc_serial_open_device(path_, why);
    if (!device) return false;
    pc_uart_connect(com, std::move(device));
    return true;
}

void PtyPeer::run() {
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 10 ms timeout lets the loop notice stop_ when no bytes arrive.
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
        uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            const std::string reply = peer_->take(buf[i]);
            if (!reply.empty() && ::write(master_, reply.data(), reply.size()) < 0) return;
        }
    }
}
