// The end-of-triad and information screens.
#include "2d_world/triad_end.h"

#include "2d_world/ui_mode.h"
#include "2d_world/wgt.h"
#include "core/game.h"

#include <cstdio>

namespace {

// Handles the messages of the triad's closing picture and of the paged information screen. The
// closing picture takes the mouse and the focus when created and leads to the statistics. On the
// information screen g_page is the shared state: creating the picture resets it, and the two
// buttons change it, tell the picture to step along and switch each other on or off at the ends.
constexpr uint8_t kInfoPage = 210, kInfoAhead = 211, kInfoBack = 212;

int16_t g_page = 1;
char g_picture_name[UI_RES_NAME_CHARS];

}  // namespace

const char* end_picture_name(const char* prefix) {
    const uint32_t team = game_next_opponent(&g_game);
    // Team 3 after "Win" gives "Win03". The prefix is cut at 40 characters, and just the last two
    // decimal digits of the team are used.
    std::snprintf(g_picture_name, sizeof g_picture_name, "%.40s%1hd%1hd", prefix ? prefix : "",
                  static_cast<short>(team / 10 % 10), static_cast<short>(team % 10));
    return g_picture_name;
}

int info_page() { return g_page; }

uint8_t triad_end_bitmap(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    switch (code) {
    case UI_MSG_CREATE:
        // Two wins in the triad are enough for the winning picture.
        wgt_bitmap_set(screen, widget, g_game.triad_totals.wins >= 2 ? "DemoWinBitmap" : "DemoLoseBitmap");
        // Every click and key of the screen comes here.
        ui_capture(screen, widget);
        ui_set_focus(screen, widget);
        break;
    case UI_MSG_DESTROY: game_end_world_hook(nullptr); break;
    case UI_MSG_MOUSE_DOWN:
    case UI_MSG_KEY: ui_goto_screen(ui_world(), "2dw_StatsScreen"); break;
    default: break;
    }
    return UI_GO_ON;
}

uint8_t info_page_picture(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_CREATE) return UI_GO_ON;
    // The page, both buttons and the picture are set together, so a screen opened again starts at
    // page 1.
    g_page = 1;
    ui_send(screen, kInfoAhead, UI_MSG_ENABLE, 0, nullptr);
    ui_send(screen, kInfoBack, UI_MSG_DISABLE, 0, nullptr);
    ui_dispatch(screen, widget, UI_MSG_SET_INDEX, 1, nullptr);
    return UI_GO_ON;
}

uint8_t info_ahead(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE || g_page >= INFO_PAGES) return UI_GO_ON;
    ++g_page;
    ui_send(screen, kInfoBack, UI_MSG_ENABLE, 0, nullptr);
    // The picture moves by one step and is not given g_page, so each change of the page needs
    // exactly one such message to keep the two in step.
    ui_send(screen, kInfoPage, UI_MSG_UP, 0, nullptr);
    // The widget here is the button itself, which goes dead on the last page until info_back
    // enables it again.
    if (g_page == INFO_PAGES) ui_dispatch(screen, widget, UI_MSG_DISABLE, 0, nullptr);
    return UI_GO_ON;
}

uint8_t info_back(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE || g_page <= 1) return UI_GO_ON;
    --g_page;
    ui_send(screen, kInfoAhead, UI_MSG_ENABLE, 0, nullptr);
    ui_send(screen, kInfoPage, UI_MSG_DOWN, 0, nullptr);
    if (g_page == 1) ui_dispatch(screen, widget, UI_MSG_DISABLE, 0, nullptr);
    return UI_GO_ON;
}
