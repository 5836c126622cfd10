// Player profiles and the save-slot directory. A profile keeps only the
// player name: loading one starts that player's game afresh, storing one
// writes nothing, and the directory lives in memory.
#include "2d_world/save.h"

#include "2d_world/menu.h"
#include "core/game.h"
#include "core/options.h"
#include "net/net_game.h"
#include "devices/plat.h"
#include "platform/host/host.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

SaveSlot g_slots[SAVE_SLOT_COUNT];
int16_t g_numbers[SAVE_SLOT_COUNT];
char g_file_name[256];

constexpr const char* kEmpty = "~EMPTY!";

// The path of a file in the save folder.
std::string save_path(const char* file) {
    char folder[80] = "";
    char path[600];
    if (plat_config_dir(folder, sizeof folder))
        std::snprintf(path, sizeof path, "%s%s:%s", folder, "save", file);
    else
        std::snprintf(path, sizeof path, "%s\\%s", "save", file);
    return path;
}

// The file number in a slot's file name ("game07.sav" gives 7), -1 when the
// name holds none.
int file_number(const char* file) {
    if (std::strncmp(file, "game", 4) != 0) return -1;
    if (!std::isdigit(static_cast<unsigned char>(file[4])) || !std::isdigit(static_cast<unsigned char>(file[5])))
        return -1;
    return (file[4] - '0') * 10 + (file[5] - '0');
}

}  // namespace

void save_new_profile(Game* game) {
    char name[OPT_NAME_CHARS + 1];
    std::memcpy(name, g_options.player_name, sizeof name);
    game->current_level = 0;
    game->triad_index = 0;
    for (ScoreRecord*& s : game->triad_scores) s = nullptr;
    game->expert = 0;
    game->game_totals = StatsRecord{};
    // A network game's levels and teams come from its set-up, not from the
    // game script.
    if (!net_game()) game_load_levels(game);
    std::memcpy(g_options.player_name, name, sizeof name);
}

int save_load_profile(Game* game) {
    save_new_profile(game);
    return 0;
}

int save_store_profile(Game*) { return 0; }

void save_roster_sync() {}

int save_name_not_blank(const char* text) {
    for (; text && *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text))) return 1;
    return 0;
}

const char* save_slot_file_name(int n) {
    if (n < 0 || n > 98) n = 99;
    std::snprintf(g_file_name, sizeof g_file_name, "game%c%c.%s", '0' + n / 10, '0' + n % 10, "sav");
    return g_file_name;
}

int save_alloc_number() {
    for (int n = 0; n < SAVE_SLOT_COUNT; ++n)
        if (!g_numbers[n]) {
            g_numbers[n] = 1;
            return n;
        }
    return -1;
}

int save_file_exists(const char* path) {
    FILE* f = host_fopen(path, "r");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

int save_slot_remove(const char* name) {
    for (int i = 0; i < SAVE_SLOT_COUNT; ++i) {
        if (std::strcmp(g_slots[i].name, name) != 0) continue;
        const int n = file_number(g_slots[i].file);
        if (n >= 0 && n < SAVE_SLOT_COUNT) g_numbers[n] = 0;
        for (int j = i; j + 1 < SAVE_SLOT_COUNT; ++j) g_slots[j] = g_slots[j + 1];
        std::strcpy(g_slots[SAVE_SLOT_COUNT - 1].name, kEmpty);
        std::strcpy(g_slots[SAVE_SLOT_COUNT - 1].file, kEmpty);
        return i;
    }
    return -1;
}

int save_slot_file(char* path, int size, int create) {
    const char* player = g_options.player_name;
    int result = 0;
    int found = -1;
    for (int i = 0; i < SAVE_SLOT_COUNT && found < 0; ++i)
        if (std::strcmp(g_slots[i].name, player) == 0) found = i;
    if (found >= 0) {
        if (save_file_exists(save_path(g_slots[found].file).c_str())) {
            std::snprintf(path, static_cast<size_t>(size), "%s", g_slots[found].file);
            result = 1;
        } else if (!create) {
            save_slot_remove(player);
            menu_report_bad_file();
            return 0;
        }
    }
    if (!create) return result;
    if (found >= 0) {
        std::snprintf(path, static_cast<size_t>(size), "%s", g_slots[found].file);
        return result;
    }
    const char* file = save_slot_file_name(save_alloc_number());
    std::snprintf(path, static_cast<size_t>(size), "%s", file);
    SaveSlot* slot = nullptr;
    if (std::strstr(file, "game99.")) {
        g_numbers[99] = 1;
        slot = &g_slots[99];
    } else {
        for (SaveSlot& s : g_slots)
            if (std::strcmp(s.name, kEmpty) == 0) {
                slot = &s;
                break;
            }
    }
    if (slot) {
        std::snprintf(slot->name, sizeof slot->name, "%s", player);
        std::snprintf(slot->file, sizeof slot->file, "%s", file);
    }
    return 0;
}

int save_delete_player(const char* name) {
    char kept[OPT_NAME_CHARS + 1];
    std::memcpy(kept, g_options.player_name, sizeof kept);
    std::snprintf(g_options.player_name, sizeof g_options.player_name, "%s", name ? name : "");
    char file[256] = "";
    std::string real;
    if (save_slot_file(file, sizeof file, 0) && host_map_path(save_path(file), HostPathUse::Read, &real))
        std::remove(real.c_str());
    const int k = save_slot_remove(name ? name : "");
    int result = 0;
    for (int i = k; i >= 0; --i)
        if (std::strcmp(g_slots[i].name, kEmpty) != 0) {
            result = i + 1;
            break;
        }
    std::memcpy(g_options.player_name, kept, sizeof kept);
    return result;
}
