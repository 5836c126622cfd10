// The simulated PC's serial ports: four 16550A UARTs, COM1 to COM4 at 3F8h,
// 2F8h, 3E8h and 2E8h on IRQ 4, 3, 4 and 3, listed in the BIOS data area at
// 400h. Each is wired to a device of the host: COMn is the device that the
// setting VARNO_COMn names, /dev/ttyS0 to /dev/ttyS3 by default; a port whose
// device does not exist (or cannot be read and written) is not listed, and a
// UART with nothing plugged in sends into the void and receives nothing.
//
// Bytes leave at the line's rate (so a holding register stays full for a
// character's time) and arrive as the device sends them; the UART raises its
// IRQ through the interrupt controller (pc.h) as its interrupt enable, OUT2 and
// the controller's mask allow. The line is looked at whenever the game reads
// the UART and at every turn of a wait (host_set_idle_hook).
#pragma once

#include "platform/pc/serial_line.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr uint16_t PC_COM_BASE[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int PC_COM_IRQ[4] = {4, 3, 4, 3};
constexpr uint32_t PC_BIOS_COM_TABLE = 0x400;  // four words: the ports' base addresses
constexpr uint32_t PC_UART_CLOCK = 115200;      // the rate of divisor 1

bool pc_uart_in(uint16_t port, uint8_t* value);
bool pc_uart_out(uint16_t port, uint8_t value);
// Raises whatever IRQ a UART holds up, when the controller and the interrupt
// flag let it through (the ports call it when interrupts are enabled again).
void pc_uart_deliver();
// Writes the BIOS data area's table of serial ports from the host's devices.
void pc_uart_list_ports();

// The host device of COM port index 0..3.
std::string pc_com_device_path(int com);

// Tests: wire a port to a line (null: nothing plugged in, and the port not
// listed), with the UART as after power-on; and every port back to its host
// device and power-on state.
void pc_uart_connect(int com, std::unique_ptr<PcSerialLine> line);
void pc_uart_reset();
