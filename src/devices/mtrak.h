// The Maxtrak head tracker on a COM port: a small driver that polls the UART
// itself, without interrupts. It wakes and identifies the device, then asks
// for one 6-byte sample at a time with the letter S, so exactly one request is
// always outstanding, and turns each sample into yaw, pitch and roll in
// degrees relative to a centre.
#pragma once

#include <cstdint>

constexpr int MTRAK_SAMPLE_BYTES = 6;

// 0 found, 1 a COM number other than 1..4, 2 no answer.
int mtrak_init(int com);
// 0, 7 when not exactly 6 bytes came, 8 when the sample is out of step.
int mtrak_read(double* yaw, double* pitch, double* roll);
int mtrak_centre();
void mtrak_close();
// 0, or 3..6 for a bad baud rate, parity, number of bits or stop bits.
int mtrak_set_line(uint32_t baud, int data_bits, int stop_bits, int parity);
int mtrak_set_fifo(int trigger);
void mtrak_send(uint8_t byte);
int mtrak_receive(uint8_t* buffer, int count, int delay_ms);
int mtrak_flush();
// The UART in use (0 before mtrak_init picks one).
uint16_t mtrak_base();
// A sample's angles before the centre is taken off; false when one of its
// bytes 0, 2 and 4 has bit 7 set (out of step).
bool mtrak_sample_angles(const uint8_t sample[MTRAK_SAMPLE_BYTES], double* yaw, double* pitch, double* roll);
// Tests: no UART chosen, centre 0.
void mtrak_forget();
