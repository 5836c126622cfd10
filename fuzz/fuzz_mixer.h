// What the fuzz targets that play sound share: the headless host and the
// sound kit's digital driver mixing at 8000 Hz, virtual time without limit.
#pragma once

#include "platform/host/host.h"
#include "platform/soundkit/soundkit.h"

#include <cstdlib>

struct FuzzMixer {
    SkDigiHardware hardware;
    SkDigiStartup startup;
    int32_t driver = -1;
    FuzzMixer() {
        ::setenv("VARNO_HOST", "headless", 1);
        ::setenv("VARNO_TIME_LIMIT", "10000000", 1);  // virtual time passes with every input
        startup.sample_rate = 8000;
        if (!host_open() || sk_digi_init_system("", 0) != SK_OK ||
            sk_digi_init_driver(SK_DIGI_HOST_OUTPUT, &hardware, &startup, &driver) != SK_OK)
            std::abort();
    }
    // Lets `us` of virtual time pass and mixes what it played.
    void mix(uint64_t us) {
        host_advance_us(us);
        startup.fill_routine();
    }
};
