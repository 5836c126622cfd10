// The headset driver: a simulated head-tracking headset with its resident
// driver, reached by real-mode interrupt 33h beside the mouse functions there.
// There is no such hardware here; the head's pose comes from a test, or from
// the file that the setting VARNO_HEADSET names, which loads the driver when
// the PC starts (as the driver was loaded before the game):
//
//   device Visor Puck      optional: the device's name ("Visor Headset")
//   WHEN pose YAW PITCH ROLL   the head's angles in degrees from then on
//   WHEN silent                 report calls fail from then on (unplugged)
//   WHEN answer                 and answer again
//
// WHEN is a time as in the input file (VARNO_INPUT): milliseconds, seconds
// ("2.5s") or frames shown ("f120"). '#' starts a comment.
//
// The driver's calls, with EAX = function, ES:DI = the caller's 256-byte DOS
// buffer: NN7Fh answers EAX = 7FNNh (the probe); NN03h writes the
// configuration packets and gives their byte count in ECX; NN04h takes the
// 256 bytes of configuration back (enable); NN05h writes a report (6 bytes per
// head tracker: yaw, pitch, roll as signed 16-bit words, 32767 = 180 degrees
// of yaw, 12750 = 90 degrees of pitch and 70 of roll; 8 bytes per puck) and
// its byte count. EAX = 0 on success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HeadsetDevice {
    uint8_t function = 0x64;  // NN of the calls NN00h..
    std::string name = "Visor Headset";
    int trackers = 1;  // head-tracker report descriptors
    int pucks = 0;     // puck report descriptors
    // Tests: configuration bytes to give instead of the device's own, and the
    // byte count to report for them (negative: their size).
    std::vector<uint8_t> config;
    int config_count = -1;
};

constexpr int HEADSET_BUFFER_BYTES = 256;

void headset_install(const HeadsetDevice& device);
void headset_remove();
bool headset_installed();
void headset_set_pose(double yaw, double pitch, double roll);
void headset_set_silent(bool silent);
// The configuration the caller enabled last (empty before any).
const std::vector<uint8_t>& headset_enabled_config();
// The device's own configuration packets.
std::vector<uint8_t> headset_config_packets(const HeadsetDevice& device);

// Reads a VARNO_HEADSET file and installs the driver it describes; false with
// the reason in *why.
bool headset_load(const std::string& path, std::string* why);
