// The far ends of the head trackers' serial lines, as the devices answer: the
// serial head tracker and the Maxtrak. Each takes the bytes the game sends,
// one at a time, and gives the bytes the device sends back. They are wired to
// a line in memory (wire_memory_line), or run over a pseudo-terminal in a
// thread of their own (PtyPeer), which the whole-program tests' peer program
// does too.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PcMemoryLine;

// The angles a peer reports, in degrees as the game reads them once its
// filters have settled (and before it takes off its centre).
struct PeerPose {
    double yaw = 0, pitch = 0, roll = 0;
};

// One step of a scripted peer: from its n-th sample request on (counting
// from 1), a pose, or silence.
struct PeerStep {
    int from_request;
    bool silent;
    PeerPose pose;
};

class TrackerPeer {
public:
    virtual ~TrackerPeer() = default;
    // The answer to one byte from the game (often nothing).
    std::string take(uint8_t byte);
    void set_pose(const PeerPose& pose);
    PeerPose pose();
    // A silent peer takes everything and answers nothing.
    std::atomic<bool> silent{false};
    std::atomic<int> requests{0};  // sample requests (S) answered
    std::atomic<int> resets{0};
    std::string received();  // every byte the game sent
    std::vector<PeerStep> script;  // set before the peer runs

protected:
    virtual std::string answer(uint8_t byte) = 0;
    // Counts a sample request and plays the script's steps that are due;
    // false when the peer falls silent.
    bool next_request();
    size_t next_step_ = 0;
    std::mutex lock_;
    PeerPose pose_;
    std::string received_;
};

// The serial head tracker: "!\r" resets (answer O), "!M1,P,B\r" sets the
// mode (O), "!V\r" gives the 60-byte version text, other commands E, and each
// S a 12-byte packet.
class SerialTrackerPeer final : public TrackerPeer {
public:
    // The next packet's sum is wrong.
    std::atomic<bool> corrupt_next{false};
    // The raw packet for values A to E, its sum in byte 11.
    static std::string packet(int16_t a, int16_t b, int16_t c, int16_t d, int16_t e);
    // A to E for a pose.
    static void encode(const PeerPose& pose, int16_t out[5]);

private:
    std::string answer(uint8_t byte) override;
    std::string command_;
    bool in_command_ = false;
};

// The Maxtrak: R wakes it, X asks who it is ("CTM"), F, G, P and N set it up,
// each S gives a 6-byte sample.
class MaxtrakPeer final : public TrackerPeer {
public:
    // The next sample comes with bit 7 of its first byte set (out of step).
    std::atomic<bool> out_of_step_next{false};
    // The sample's bytes for a pose.
    static std::string sample(const PeerPose& pose);

private:
    std::string answer(uint8_t byte) override;
};

// Answers the UART's bytes on the memory line at once.
void wire_memory_line(PcMemoryLine* line, TrackerPeer* peer);

// A pseudo-terminal whose master end a peer plays in a thread; the game opens
// the slave end (path()).
class PtyPeer {
public:
    explicit PtyPeer(TrackerPeer* peer);
    ~PtyPeer();
    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; }
    // Plugs the slave end into COM port index `com` of the simulated PC, as
    // its host device; false with the reason in *why.
    bool plug_into(int com, std::string* why) const;

private:
    void run();
    TrackerPeer* peer_;
    int master_ = -1;
    int slave_ = -1;  // held open, so the master never sees a hang-up
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
