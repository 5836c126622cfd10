// Golden pictures of the sample game's menu screens: each screen as its
// first frame draws it, compared by a hash of its pixels and palette, and
// written as a PNG in BUILD/menu-screens for a person to look at.
#include "menu_fixture.h"

#include <cinttypes>
#include <cstdio>

namespace {

uint64_t fnv1a(const uint8_t* bytes, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The screen's pixels and palette, written out as a picture.
uint64_t picture(const Screen* s, const std::string& name) {
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(s->palette[i] >> 2);
    dac[0] = dac[1] = dac[2] = 0;
    const std::string folder = std::string(VARNO_BINARY_DIR) + "/menu-screens";
    std::filesystem::create_directories(folder);
    host_write_image(folder + "/" + name + ".png", HostScreen{s->pixels, UI_WIDTH, UI_HEIGHT, UI_WIDTH, dac});
    return fnv1a(dac, sizeof dac, fnv1a(s->pixels, static_cast<size_t>(UI_WIDTH * UI_HEIGHT)));
}

using SampleScreens = MenuTest;

TEST_F(SampleScreens, LookAsRecorded) {
    struct Golden {
        const char* screen;
        const char* file;
        uint64_t hash;
    };
    const Golden goldens[] = {
        {"2dw_OptionsScreen", "roster", 0xc5e2443bdffe547aull},
        {"2dw_WorldScreen", "world", 0xf206ac1bd6b18e71ull},
        {"2dw_TriadEndScreen", "triad_end", 0xbdc58ddaa3130fcbull},
        {"2dw_SetupScreen", "options", 0x9c53e46b0aefa7d5ull},
        {"2dw_StatsScreen", "stats", 0xd0cbcea46bab80a4ull},
        {"2dw_ExpStatScreen", "expert_stats", 0xfe032728c24b8396ull},
        {"2dw_ExpertScreen", "expert", 0x27c5cb30783fc9b5ull},
        {"2dw_PracticeScreen", "practice", 0x63d5d249093bdfc0ull},
        {"2dw_InfoScreen", "info", 0xc57494c554c7d40aull},
    };
    for (const Golden& g : goldens) {
        show(g.screen);
        const uint64_t h = picture(screen(), g.file);
        EXPECT_EQ(h, g.hash) << g.screen << ": 0x" << std::hex << h << " (see menu-screens/" << g.file << ".png)";
    }
    // The roster's question, as a new name brings it up.
    show("2dw_OptionsScreen");
    click_id(CTL_LID_WELL);
    for (int i = 0; i < 4; ++i) key(14);
    for (int k : {30, 49, 49}) key(k);
    click_id(CTL_PLAY_BUTTON);
    ui_draw_all(screen());
    const uint64_t h = picture(screen(), "roster_question");
    EXPECT_EQ(h, 0x2fdfde5dbc6c144bull) << "roster question: 0x" << std::hex << h;
}

}  // namespace
