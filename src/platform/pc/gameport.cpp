// The game port over the host's joystick.
#include "platform/pc/gameport.h"

namespace {

PcJoystickSource g_source = nullptr;
bool g_present = false;
uint32_t g_reads = 0;  // port reads since the timers fired
uint32_t g_timer[2] = {0, 0};
uint8_t g_buttons = 0xF0;  // bits 4..7, 0 = pressed

uint32_t timer_reads(int axis) {
    const int64_t pos = int64_t{axis} + 32768;  // 0..65535
    return static_cast<uint32_t>(1 + pos * (PC_GAMEPORT_FULL_READS - 1) / 65535);
}

}  // namespace

void pc_gameport_set_source(PcJoystickSource source) { g_source = source; }

bool pc_gameport_out(uint16_t port, uint8_t) {
    if (port != PC_GAMEPORT) return false;
    const HostJoystick j = g_source ? g_source() : host_joystick_read();
    g_present = j.present;
    g_reads = 0;
    g_timer[0] = timer_reads(j.axis[0]);
    g_timer[1] = timer_reads(j.axis[1]);
    g_buttons = static_cast<uint8_t>(~(j.buttons << 4) & 0xF0);
    return true;
}

bool pc_gameport_in(uint16_t port, uint8_t* value) {
    if (port != PC_GAMEPORT) return false;
    if (!g_present) {
        *value = 0xFF;
        return true;
    }
    if (g_reads < 0xFFFFFFFFu) ++g_reads;
    uint8_t v = g_buttons | 0x0C;  // no second stick: its timers never run out
    if (g_reads <= g_timer[0]) v |= 0x01;
    if (g_reads <= g_timer[1]) v |= 0x02;
    *value = v;
    return true;
}
