// The game port (201h). Writing the port fires the one-shot timers of the two
// axes; a read shows bits 0 and 1 set while each timer still runs and bits 4..7
// clear for each pressed button. The timers follow the host joystick's axes 0
// and 1 and run for a number of port reads, from 1 at one end through about
// 1000 at the centre to 2000 at the other; the buttons are the host's buttons 0..3.
// Without a joystick the port reads FFh: no timer ever runs out.
#pragma once

#include "platform/host/host.h"

#include <cstdint>

constexpr int PC_GAMEPORT = 0x201;
constexpr int PC_GAMEPORT_FULL_READS = 2000;  // an axis timer at full deflection

// Where the port takes the stick from (tests); null: the host's joystick.
using PcJoystickSource = HostJoystick (*)();
void pc_gameport_set_source(PcJoystickSource source);

bool pc_gameport_in(uint16_t port, uint8_t* value);
bool pc_gameport_out(uint16_t port, uint8_t value);
