// The head trackers' readers on any bytes a device could send: the serial
// head tracker's packets (also through the serial port's interrupt and
// rings), the Maxtrak's samples, and the headset driver's configuration
// packets and reports.
#include "devices/mtrak.h"
#include "devices/trk.h"
#include "devices/uart.h"
#include "devices/visor.h"
#include "platform/headset/headset.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/uart.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

PcMemoryLine* g_line = nullptr;

void packets(const uint8_t* data, size_t size) {
    TrackerState st{};
    for (size_t at = 0; at + TRK_PACKET_BYTES <= size; ++at) {
        uint8_t p[TRK_PACKET_BYTES];
        std::memcpy(p, data + at, sizeof p);
        trk_decode_packet(&st, p);
        // With its sum made right, so the orientation maths runs on the values.
        uint8_t sum = 0;
        for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(sum + p[i]);
        p[11] = sum;
        if (trk_decode_packet(&st, p) != TRK_OK) std::abort();
    }
    for (size_t at = 0; at + MTRAK_SAMPLE_BYTES <= size; at += MTRAK_SAMPLE_BYTES) {
        double y = 0, p = 0, r = 0;
        mtrak_sample_angles(data + at, &y, &p, &r);
    }
}

// The bytes arrive on COM1 and are read through the driver's rings.
void through_the_port(const uint8_t* data, size_t size) {
    TrackerState st{};
    UartPort port{};
    if (uart_open(&port, 0, data[0] & 1, 64, static_cast<uint16_t>(1 + (data[0] >> 1)))) std::abort();
    st.port = &port;
    g_line->deliver(data, size);
    for (int i = 0; i < 3; ++i) trk_read_packet(&st, trk_hundredths(2));
    uart_close(&port);
}

void headset(const uint8_t* data, size_t size) {
    HeadsetDevice d;
    d.config.assign(data, data + (size < 300 ? size : 300));
    d.config_count = size > 2 ? data[1] << 1 | data[2] : -1;
    d.trackers = data[0] % 7;
    d.pucks = (data[0] >> 4) % 7;
    headset_install(d);
    if (visor_init() == 0) {
        double r = 0, p = 0, y = 0;
        visor_read(&r, &p, &y);
        visor_centre();
        visor_read(&r, &p, &y);
    }
    visor_close();
    headset_remove();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("VARNO_HOST", "headless", 0);
        setenv("VARNO_TIME_LIMIT", "10000000", 1);  // virtual time passes with every input
        if (!host_open() || !std::freopen("/dev/null", "w", stdout)) std::abort();
        auto line = std::make_unique<PcMemoryLine>();
        g_line = line.get();
        pc_uart_connect(0, std::move(line));
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    packets(data, size);
    through_the_port(data, size);
    headset(data, size);
    pc_dos_reset();
    return 0;
}
