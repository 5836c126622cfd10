// The Visor driver's client.
#include "devices/visor.h"

#include "core/err.h"
#include "core/startup.h"
#include "devices/plat.h"
#include "platform/host/host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Talks to the headset driver through interrupt 33h, passing data in one DOS buffer, and turns its
// reports into pitch, yaw and roll. visor_init must come first: it finds the driver, reads the
// configuration packets, notes in walk_packets where each descriptor's data will lie in a report,
// and sends the packets back to enable them. visor_read and visor_centre then each fetch a fresh
// report and decode the first tracker's values. All state is in g_client; once visor_close has
// cleared the DOS address, driver calls fail with -1.
enum : uint8_t { kEnd = 0, kDevice = 2, kTrackerDescriptor = 6, kPuckDescriptor = 7 };
constexpr int kNameOffset = 0x22;
constexpr uint32_t kDefaultPort = 0x300;
constexpr int kNoTracker = 1;
constexpr int kReportBytes =
    VISOR_MAX_DESCRIPTORS * VISOR_TRACKER_REPORT + VISOR_MAX_DESCRIPTORS * VISOR_PUCK_REPORT;

struct Client {
    uint32_t dos = 0;  // linear address of the DOS buffer
    uint16_t segment = 0, selector = 0;
    uint32_t base = 0;
    uint32_t port = kDefaultPort;
    uint8_t config[VISOR_BUFFER_BYTES] = {};
    int config_count = 0;
    uint8_t report[VISOR_BUFFER_BYTES] = {};
    int report_count = 0;
    int puck = 0;
    int trackers = 0, pucks = 0;
    int tracker_at[VISOR_MAX_DESCRIPTORS] = {};  // each descriptor's data in the report
    int puck_at[VISOR_MAX_DESCRIPTORS] = {};
    int centre_pitch = 0, centre_yaw = 0, centre_roll = 0;
    bool logged = false;
};
Client g_client;

// The cast to a signed type makes the values run both ways from 0: bytes FFh FFh give -1.
int16_t le16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

// One call of the driver with the DOS buffer: EAX = base | sub-function.
int call(uint32_t base, uint8_t sub, int* count) {
    if (!g_client.dos) return -1;
    PcRealRegs r{};
    r.eax = base | sub;
    r.es = g_client.segment;
    r.edi = 0;
    visor_real_int33(&r);
    if (count) *count = static_cast<int>(r.ecx);
    return static_cast<int>(r.eax);
}

// What the driver left in the DOS buffer, never more than the buffer holds.
int take(int count, uint8_t* out) {
    // The count comes from the driver, so it is held to 0..VISOR_BUFFER_BYTES; out must have room
    // for that many bytes.
    const int n = count < 0 ? 0 : count > VISOR_BUFFER_BYTES ? VISOR_BUFFER_BYTES : count;
    if (const uint8_t* p = pc_mem(g_client.dos, VISOR_BUFFER_BYTES)) std::memcpy(out, p, static_cast<size_t>(n));
    return n;
}

// Sets bit 7 of the packet's bytes at the offsets that lie inside it.
void mark(uint8_t* packet, int length, std::initializer_list<int> offsets) {
    // Packets differ in length, and an offset past this one's end would change the next packet.
    for (const int at : offsets)
        if (at < length) packet[at] |= 0x80;
}

// Walks the configuration packets, noting the descriptors and where their
// data will sit in a report. A packet of length 0, or one running past the
// bytes the driver gave, ends the walk.
void walk_packets() {
    Client& c = g_client;
    int report_at = 0;
    c.puck = 0;
    // Needs two bytes left, length and type, before it reads them. The descriptor counts are not
    // reset here; visor_init clears them beforehand.
    for (int at = 0; at + 2 <= c.config_count;) {
        uint8_t* p = c.config + at;
        const int length = p[0], type = p[1];
        if (type == kEnd) break;
        // A length below 2 would not even cover the packet's own header, and 0 would keep the loop
        // in place for ever.
        if (length < 2 || at + length > c.config_count) {
            err_log("Visor tracking", "A configuration packet runs past the packets' end; the rest is ignored");
            break;
        }
        if (type == kDevice) {
            // The name must match in full. strnlen stays inside the packet, and only when it finds
            // exactly the name's length does memcmp run, so that never reads past the end either.
            // The result holds for the descriptors that follow, until the next device packet.
            const int room = length - kNameOffset;
            c.puck = room > 0 && strnlen(reinterpret_cast<const char*>(p + kNameOffset), static_cast<size_t>(room)) ==
                                     std::strlen("Visor Puck") &&
                     std::memcmp(p + kNameOffset, "Visor Puck", std::strlen("Visor Puck")) == 0;
        } else if (type == kTrackerDescriptor && c.trackers < VISOR_MAX_DESCRIPTORS) {
            // Reports carry the data in the order of the descriptors: with a puck first and a
            // tracker second, the tracker's data starts at VISOR_PUCK_REPORT.
            c.tracker_at[c.trackers++] = report_at;
            report_at += VISOR_TRACKER_REPORT;
            // Changes the stored configuration itself, which visor_init then hands back to the
            // driver.
            if (c.puck) mark(p, length, {0x0E, 0x16, 0x1E});
        } else if (type == kPuckDescriptor && c.pucks < VISOR_MAX_DESCRIPTORS) {
            c.puck_at[c.pucks++] = report_at;
            report_at += VISOR_PUCK_REPORT;
            if (c.puck) mark(p, length, {0x0E, 0x16, 0x1E, 0x21});
        }
        at += length;
    }
}

// The first head tracker's three raw values from the last report; false when
// there is no tracker or the report is too short to hold its data.
bool raw_values(int* yaw, int* pitch, int* roll) {
    const Client& c = g_client;
    if (c.trackers == 0) return false;
    const int at = c.tracker_at[0];
    // A short report would leave bytes of an earlier one in the buffer, to be taken for new
    // values.
    if (at + VISOR_TRACKER_REPORT > c.report_count) return false;
    *yaw = le16(c.report + at);
    *pitch = le16(c.report + at + 2);
    *roll = le16(c.report + at + 4);
    return true;
}

}  // namespace

// A report with the largest number of both descriptors must fit the buffer, or take would cut it
// off.
static_assert(kReportBytes <= VISOR_BUFFER_BYTES);

// Tries function numbers 60h to 70h and knows the driver by its swapped answer: 607Fh returns
// 7F60h. The base is then 6000h, whose low byte call fills with the sub-function. 0 means none
// answered.
uint32_t visor_find_driver() {
    for (uint32_t nn = 0x60; nn <= 0x70; ++nn) {
        PcRealRegs r{};
        r.eax = (nn << 8) | 0x7F;
        visor_real_int33(&r);
        if (pc_lo16(r.eax) == (0x7F00 | nn)) return nn << 8;
    }
    return 0;
}

int visor_get_config(uint32_t base, int* count, uint8_t* buffer) {
    int n = 0;
    const int status = call(base, 3, &n);
    if (n > VISOR_BUFFER_BYTES)
        err_log("Visor tracking", "The driver gave more configuration bytes than its buffer holds; 256 are read");
    *count = take(n, buffer);
    return status;
}

int visor_enable_config(uint32_t base, const uint8_t* buffer) {
    // The whole buffer is copied whatever the packets' length, so the caller's must be
    // VISOR_BUFFER_BYTES long.
    if (uint8_t* p = pc_mem(g_client.dos, VISOR_BUFFER_BYTES)) std::memcpy(p, buffer, VISOR_BUFFER_BYTES);
    return call(base, 4, nullptr);
}

// On an error the count is 0 and the buffer is not written, unlike visor_get_config, which copies
// whatever the status.
int visor_get_reports(uint32_t base, int* count, uint8_t* buffer) {
    int n = 0;
    const int status = call(base, 5, &n);
    *count = status == 0 ? take(n, buffer) : 0;
    return status;
}

int visor_init() {
    Client& c = g_client;
    // Frees the DOS block of an earlier start; the reset on the next line would lose its selector.
    visor_close();
    c = Client{};
    c.dos = visor_dos_alloc(VISOR_BUFFER_BYTES, &c.segment, &c.selector);
    if (!c.dos) {
        // The game cannot go on without DOS memory: a failure, through the shut-down.
        std::printf("Error getting DOS memory!\n");
        game_shutdown();
        plat_exit(-1);
    }
    if (const char* port = std::getenv("VISORPORT")) {
        // Read as hexadecimal, with or without 0x: "300" gives 300h.
        c.port = static_cast<uint32_t>(std::strtoul(port, nullptr, 16));
    } else {
        std::printf("VISORPORT Environment string not setup, using default.\n");
    }
    c.base = visor_find_driver();
    if (!c.base) {
        std::printf("No Visor devices installed\n");
        visor_close();
        return -1;
    }
    std::printf("Visor devices installed on function %x\n", c.base);
    int status = visor_get_config(c.base, &c.config_count, c.config);
    if (status != 0) {
        std::printf("Error#(%d) getting configuration packets\n", status);
        visor_close();
        return -1;
    }
    std::printf("Configuration packet sizes %d\n", c.config_count);
    walk_packets();
    // Must follow walk_packets, which sets the flag bits in these packets.
    status = visor_enable_config(c.base, c.config);
    if (status != 0) {
        std::printf("Error#(%d) enabling configuration packets\n", status);
        visor_close();
        return -1;
    }
    if (c.trackers) std::printf("Visor Head tracker device installed\n");
    if (c.pucks) std::printf("Visor Puck Pointing device installed\n");
    return 0;
}

// Returns 0 with the angles set, the driver's status if the call failed, or kNoTracker if the
// report has no tracker data. In the last two cases the outputs are untouched. A raw pitch of 6375
// is 45, and with a centre of 5 the result is -(45 - 5) = -40.
int visor_read(double* roll, double* pitch, double* yaw) {
    Client& c = g_client;
    const int status = visor_get_reports(c.base, &c.report_count, c.report);
    if (status != 0) return status;
    int y = 0, p = 0, r = 0;
    if (!raw_values(&y, &p, &r)) return kNoTracker;
    *pitch = -(p / 12750.0 * 90.0 - c.centre_pitch);
    *yaw = y / 32767.0 * 180.0 - c.centre_yaw;
    *roll = r / 12750.0 * 70.0 - c.centre_roll;
    // The first reading goes to the log, as a record of what the headset gives.
    if (!c.logged) {
        c.logged = true;
        char line[160];
        std::snprintf(line, sizeof line, "%lf, %lf, %lf", *pitch, *yaw, *roll);
        err_log("hmd", line);
        std::snprintf(line, sizeof line, "%i, %i, %i", p, y, r);
        err_log("htd data", line);
    }
    return 0;
}

// Takes the present position as the new zero for visor_read. A driver error also closes the
// client, while a report without tracker data returns -1 and keeps the old centre.
int visor_centre() {
    Client& c = g_client;
    const int status = visor_get_reports(c.base, &c.report_count, c.report);
    if (status != 0) {
        visor_close();
        char line[80];
        std::snprintf(line, sizeof line, "Error#(%d) during reporting packets\n", status);
        err_log("Visor tracking", line);
        return -1;
    }
    int y = 0, p = 0, r = 0;
    if (!raw_values(&y, &p, &r)) return -1;
    // The centre is a whole number, so up to one unit remains after centring: a raw pitch of 1000
    // is 7.06, the centre 7, and the next reading about -0.06.
    c.centre_pitch = static_cast<int>(std::trunc(p / 12750.0 * 90.0));
    c.centre_yaw = static_cast<int>(std::trunc(y / 32767.0 * 180.0));
    c.centre_roll = static_cast<int>(std::trunc(r / 12750.0 * 70.0));
    return 0;
}

// May be called repeatedly or before visor_init: the selector is 0 when no block is held. The
// configuration and counts stay readable through visor_info.
void visor_close() {
    if (g_client.selector) visor_dos_free(g_client.selector);
    g_client.dos = 0;
    g_client.segment = g_client.selector = 0;
}

VisorInfo visor_info() {
    const Client& c = g_client;
    return {c.port, c.base, c.puck, c.trackers, c.pucks, c.config_count, c.config};
}
