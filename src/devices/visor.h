// The client of the Visor headset's driver: finds the driver on interrupt 33h
// by probing, reads and enables its configuration packets, and turns the head
// tracker's reports into pitch, yaw and roll in degrees from a centre.
#pragma once

#include <cstdint>

constexpr int VISOR_BUFFER_BYTES = 256;
constexpr int VISOR_MAX_DESCRIPTORS = 6;
constexpr int VISOR_TRACKER_REPORT = 6;
constexpr int VISOR_PUCK_REPORT = 8;

// The driver's function base NN00h, or 0 when no driver answers.
uint32_t visor_find_driver();
// The driver's status (0 success); count is the byte count it gave.
int visor_get_config(uint32_t base, int* count, uint8_t* buffer);
int visor_enable_config(uint32_t base, const uint8_t* buffer);
int visor_get_reports(uint32_t base, int* count, uint8_t* buffer);
// 0, or -1 (after printing why).
int visor_init();
// The driver's status, or 1 when there is no head tracker to read; 0 with the
// three angles set.
int visor_read(double* roll, double* pitch, double* yaw);
int visor_centre();
void visor_close();

// What visor_init found: the port of VISORPORT, the function base, the Visor
// Puck flag and the counts of descriptors; and the configuration it enabled.
struct VisorInfo {
    uint32_t port;
    uint32_t base;
    int puck;
    int trackers;
    int pucks;
    int config_count;
    const uint8_t* config;
};
VisorInfo visor_info();
