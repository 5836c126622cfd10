// Player profiles, the save-slot directory and the SaveFile class. A profile
// keeps only the player name: loading one starts that player's game afresh,
// storing one writes nothing, and the directory lives in memory.
#include "2d_world/save.h"

#include "2d_world/menu.h"
#include "2d_world/opts.h"
#include "core/err.h"
#include "core/game.h"
#include "core/options.h"
#include "devices/plat.h"
#include "net/net_game.h"
#include "platform/host/host.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every slot starts free, with no file number taken.
struct Directory {
    // Used slots stand together at the front: a new player takes the first free one, and
    // save_slot_remove closes the gap it makes.
    SaveSlot slots[SAVE_SLOT_COUNT];
    // Nonzero marks a file number as handed out. A number isn't tied to a slot's index, since
    // slots move down on removal while their file names stay the same.
    int16_t numbers[SAVE_SLOT_COUNT];
    Directory() {
        for (SaveSlot& s : slots) {
            std::strcpy(s.name, SAVE_EMPTY);
            std::strcpy(s.file, SAVE_EMPTY);
        }
        std::memset(numbers, 0, sizeof numbers);
    }
};
Directory g_dir;
// The one buffer behind save_slot_file_name; each call overwrites the name returned before.
char g_file_name[SAVE_NAME_CHARS];

// Save files are small; a bigger one is no save file of ours.
constexpr size_t kMaxSaveBytes = 16 * 1024 * 1024;

// The file number in a slot's file name ("game07.sav" gives 7), -1 when the
// name holds none.
int file_number(const char* file) {
    if (std::strncmp(file, "game", 4) != 0) return -1;
    // The tests stop at the first character that is no digit, so a name that ends right after
    // "game" isn't read past its end.
    if (!std::isdigit(static_cast<unsigned char>(file[4])) || !std::isdigit(static_cast<unsigned char>(file[5])))
        return -1;
    return (file[4] - '0') * 10 + (file[5] - '0');
}

// The match is exact, letter case included, and the first one wins. Searching for SAVE_EMPTY
// therefore finds the first free slot.
int find_slot(const char* name) {
    for (int i = 0; i < SAVE_SLOT_COUNT; ++i)
        if (std::strcmp(g_dir.slots[i].name, name) == 0) return i;
    return -1;
}

// The game afresh for the options' player; the name survives whatever the
// game script or the defaults do to the options.
int start_afresh(Game* game, bool defaults) {
    char name[OPT_NAME_CHARS + 1];
    std::memcpy(name, g_options.player_name, sizeof name);
    game->current_level = 0;
    game->triad_index = 0;
    // The pointers are dropped without freeing what they pointed to.
    for (ScoreRecord*& s : game->triad_scores) s = nullptr;
    game->expert = 0;
    game->game_totals = StatsRecord{};
    // A network game's levels and teams come from its set-up, not from the
    // game script.
    const int result = net_game() || game_load_levels(game) >= 0 ? 0 : -1;
    // A failure is logged and returned as -1, but the defaults and the player's name are still put
    // in place below.
    if (result < 0) err_log("Profile", (std::string("Couldn't start a game for ") + name).c_str());
    if (defaults) {
        // The defaults must be in the options before the sound module is told to follow them.
        save_default_keys();
        opts_sound_follow_options();
    }
    std::memcpy(g_options.player_name, name, sizeof name);
    return result;
}

}  // namespace

// Without a configuration folder, "Net.sav" becomes save\Net.sav. The result is a name for the
// host functions, which map it to a real path.
std::string save_path(const char* file) {
    char folder[80] = "";
    char path[600];
    if (plat_config_dir(folder, sizeof folder))
        std::snprintf(path, sizeof path, "%s%s:%s", folder, "save", file);
    else
        std::snprintf(path, sizeof path, "%s\\%s", "save", file);
    return path;
}

// ---- profiles --------------------------------------------------------------------------

int save_load_profile(Game* game) { return start_afresh(game, false); }

// Differs from loading a profile in that the options, keys and sound go back to their defaults as
// well.
int save_new_profile(Game* game) { return start_afresh(game, true); }

int save_store_profile(Game*) { return 0; }

void save_default_keys() {
    opt_set_defaults();
    // The null screen resets the bindings without trying to show labels in wells.
    opts_keys_reset(nullptr);
}

void save_roster_sync() {
    host_remove_stale_temps(save_path("Net.sav"));
    // Goes through all the numbers, handed out or not, because the directory starts empty while
    // files of an earlier run may remain.
    for (int n = 0; n < SAVE_SLOT_COUNT; ++n) host_remove_stale_temps(save_path(save_slot_file_name(n)));
}

int save_write_net() {
    SaveFile f;
    save_file_init(&f);
    if (!save_file_open(&f, save_path("Net.sav").c_str(), 'W')) return 0;
    // Opening for writing only prepares a buffer; the file itself is written by the close, so the
    // close's result is the one that counts. Nothing is added in between, which gives an empty
    // file.
    return save_file_close(&f);
}

int save_read_net() {
    SaveFile f;
    save_file_init(&f);
    if (!save_file_open(&f, save_path("Net.sav").c_str(), 'R')) {
        // When the file can't be opened, the default options and keys are set, and the 0 tells the
        // caller so.
        save_default_keys();
        return 0;
    }
    save_file_close(&f);
    return 1;
}

// ---- slots and names -------------------------------------------------------------------

int save_name_not_blank(const char* text) {
    for (; text && *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text))) return 1;
    return 0;
}

const char* save_slot_file_name(int n) {
    // Numbers outside 0 to 98 share 99, so -1 gives game99.sav; 42 gives the digits 4 and 2,
    // game42.sav. The caller must use or copy the result before the next call.
    if (n < 0 || n > 98) n = 99;
    std::snprintf(g_file_name, sizeof g_file_name, "game%c%c.%s", '0' + n / 10, '0' + n % 10, "sav");
    return g_file_name;
}

int save_alloc_number() {
    for (int n = 0; n < SAVE_SLOT_COUNT; ++n)
        if (!g_dir.numbers[n]) {
            // Marked as taken at once, so a caller that finds no use for the number has to clear
            // the mark again.
            g_dir.numbers[n] = 1;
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
    const int i = find_slot(name ? name : "");
    if (i < 0) return -1;
    const int n = file_number(g_dir.slots[i].file);
    // The number is released before the shift below overwrites the slot that names it.
    if (n >= 0 && n < SAVE_SLOT_COUNT) g_dir.numbers[n] = 0;
    // With players A, B and C, removing B moves C to index 1 and frees the last slot. The returned
    // index 1 then belongs to C.
    for (int j = i; j + 1 < SAVE_SLOT_COUNT; ++j) g_dir.slots[j] = g_dir.slots[j + 1];
    std::strcpy(g_dir.slots[SAVE_SLOT_COUNT - 1].name, SAVE_EMPTY);
    std::strcpy(g_dir.slots[SAVE_SLOT_COUNT - 1].file, SAVE_EMPTY);
    return i;
}

// Returns 1 only when the player's file exists on disk. With create set, a 0 can still come with a
// usable file name in path, or with an empty one when no number or slot is free; without create, a
// 0 leaves path untouched.
int save_slot_file(char* path, int size, int create) {
    const char* player = g_options.player_name;
    const auto put = [&](const char* text) { std::snprintf(path, static_cast<size_t>(size), "%s", text); };
    const int found = find_slot(player);
    if (found >= 0) {
        if (save_file_exists(save_path(g_dir.slots[found].file).c_str())) {
            put(g_dir.slots[found].file);
            return 1;
        }
        if (!create) {
            // The directory names a file that is gone, so the slot is dropped and the player is
            // told.
            save_slot_remove(player);
            menu_report_bad_file();
            return 0;
        }
        put(g_dir.slots[found].file);
        return 0;
    }
    if (!create) return 0;
    // A new slot for the player. When every number is taken there is none to
    // give: game99.sav belongs to whoever holds number 99.
    put("");
    const int n = save_alloc_number();
    if (n < 0) return 0;
    const int free_slot = find_slot(SAVE_EMPTY);
    if (free_slot < 0) {
        // The number was taken a moment ago and has no slot to go with it, so it is given back.
        g_dir.numbers[n] = 0;
        return 0;
    }
    const char* file = save_slot_file_name(n);
    put(file);
    SaveSlot& slot = g_dir.slots[free_slot];
    std::snprintf(slot.name, sizeof slot.name, "%s", player);
    std::snprintf(slot.file, sizeof slot.file, "%s", file);
    return 0;
}

int save_delete_player(const char* name) {
    char kept[OPT_NAME_CHARS + 1];
    std::memcpy(kept, g_options.player_name, sizeof kept);
    // save_slot_file looks up the options' player, so the name to delete stands in for it until
    // the end of this function.
    std::snprintf(g_options.player_name, sizeof g_options.player_name, "%s", name ? name : "");
    char file[SAVE_NAME_CHARS] = "";
    std::string real;
    if (save_slot_file(file, sizeof file, 0) && host_map_path(save_path(file), HostPathUse::Read, &real))
        std::remove(real.c_str());
    // Gives -1 when the player had no slot, or when save_slot_file already dropped it for lack of
    // a file. The loop below then doesn't run and the result is 0.
    const int k = save_slot_remove(name ? name : "");
    int result = 0;
    // Looks from the freed place downwards for a player to select next, counted from 1. Removing C
    // from A, B, C finds B and gives 2; removing B finds C, moved into its place, and also gives
    // 2. With nobody left it gives 0.
    for (int i = k; i >= 0; --i)
        if (std::strcmp(g_dir.slots[i].name, SAVE_EMPTY) != 0) {
            result = i + 1;
            break;
        }
    std::memcpy(g_options.player_name, kept, sizeof kept);
    return result;
}

void save_replace_char(char* text, char from, char to) {
    for (; text && *text; ++text)
        if (*text == from) *text = to;
}

void save_strip_char(char* text, char c) {
    if (!text) return;
    // Works in place: out falls behind in as characters are dropped, so nothing is overwritten
    // before it is read. Stripping '-' from "a-b-c" leaves "abc".
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != c) *out++ = *in;
    *out = '\0';
}

const SaveSlot* save_slot(int index) { return index >= 0 && index < SAVE_SLOT_COUNT ? &g_dir.slots[index] : nullptr; }

void save_reset() { g_dir = Directory{}; }

// ---- SaveFile --------------------------------------------------------------------------

void save_file_init(SaveFile* f) {
    // Must run before the first open, which reads is_open. It frees nothing, so it is not for a
    // file that is still open.
    f->handle = nullptr;
    f->is_open = 0;
    f->size = 0;
    f->file_name[0] = '\0';
    f->writing = 0;
    f->bytes = nullptr;
    f->failed = 0;
}

void save_file_destroy(SaveFile* f) {
    // For a file being written this close is what stores it, so destroying an open SaveFile still
    // writes its contents.
    if (f->is_open) save_file_close(f);
    f->handle = nullptr;
}

int save_file_open(SaveFile* f, const char* name, char mode) {
    if (f->is_open || !name) return 0;
    if (mode == 'R' || mode == 'r') {
        FILE* file = host_open_read(name);
        if (!file) return 0;
        long size = -1;
        if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
        // The size is found by seeking to the end, so the position must return to the start before
        // the first read.
        if (size < 0 || static_cast<size_t>(size) > kMaxSaveBytes || std::fseek(file, 0, SEEK_SET) != 0) {
            std::fclose(file);
            return 0;
        }
        f->handle = file;
        f->size = static_cast<int32_t>(size);
        f->writing = 0;
    } else {
        // The folder must be there and the name one that can be written.
        std::string real, why;
        // A name that can't be written is refused now, before the caller has produced any data;
        // the file is not written until the close.
        if (!host_map_path(name, HostPathUse::Write, &real, &why)) return 0;
        // Owned by the SaveFile until save_file_close deletes it.
        f->bytes = new std::string;
        f->size = 0;
        f->writing = 1;
        f->failed = 0;
    }
    f->is_open = 1;
    std::snprintf(f->file_name, sizeof f->file_name, "%s", name);
    return 1;
}

int save_file_close(SaveFile* f) {
    if (!f->is_open) return 0;
    int result = 1;
    if (f->writing) {
        std::string why;
        // After a refused write the buffer lacks some of its data, so nothing is stored instead of
        // a file with a gap.
        if (f->failed || f->bytes->size() > kMaxSaveBytes) {
            err_log("Save", (std::string("Couldn't write ") + f->file_name + ": it grew too large").c_str());
            result = 0;
        } else if (!host_write_file(f->file_name, f->bytes->data(), f->bytes->size(), &why)) {
            err_log("Save", (std::string("Couldn't write ") + f->file_name + ": " + why).c_str());
            result = 0;
        }
        // Freed on failure too: the object is closed afterwards in either case and can be opened
        // again, but the data is gone.
        delete f->bytes;
        f->bytes = nullptr;
    } else {
        std::fclose(static_cast<FILE*>(f->handle));
    }
    f->handle = nullptr;
    f->is_open = 0;
    f->writing = 0;
    return result;
}

int save_file_read_byte(SaveFile* f) {
    uint8_t b = 0;
    // A byte read is 0 to 255, so -1 can't be mistaken for data.
    return save_file_read(f, &b, 1) ? b : -1;
}

void save_file_write_byte(SaveFile* f, int value) {
    const auto b = static_cast<uint8_t>(value);
    save_file_write(f, &b, 1);
}

int32_t save_file_read_word(SaveFile* f) {
    uint8_t b[2] = {};
    // Low byte first: 0x34 followed by 0x12 gives 0x1234. The result is never sign-extended, which
    // keeps -1 free to mean a failed read.
    return save_file_read(f, b, 2) ? b[0] | (b[1] << 8) : -1;
}

void save_file_write_word(SaveFile* f, int value) {
    // Only the low 16 bits are kept, so 0x12345 is stored as 0x45, 0x23.
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    save_file_write(f, b, 2);
}

int save_file_read(SaveFile* f, void* buffer, int n) {
    if (!f->is_open || f->writing || n < 0 || (n > 0 && !buffer)) return 0;
    if (n == 0) return 1;
    // A short read counts as failure, though the bytes that were there have been consumed and may
    // already be in the buffer.
    return std::fread(buffer, 1, static_cast<size_t>(n), static_cast<FILE*>(f->handle)) == static_cast<size_t>(n)
               ? 1
               : 0;
}

void save_file_write(SaveFile* f, const void* buffer, int n) {
    if (!f->is_open || !f->writing || n <= 0 || !buffer) return;
    if (f->bytes->size() + static_cast<size_t>(n) > kMaxSaveBytes) {
        // The function returns nothing, so the failure is remembered here and reported by
        // save_file_close.
        f->failed = 1;
        return;
    }
    f->bytes->append(static_cast<const char*>(buffer), static_cast<size_t>(n));
}

// The length found when the file was opened for reading. For a file being written it stays 0,
// however much has been added.
int save_file_size(const SaveFile* f) { return f->size; }
