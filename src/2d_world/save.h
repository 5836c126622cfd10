// Player profiles, the save-slot directory, a few text operations on player
// names and a small file class of raw bytes. A profile is the player name:
// loading one starts that player's game afresh from the game script, storing
// one writes nothing, and the slot directory lives in memory.
#pragma once

#include <cstdint>
#include <string>

struct Game;

constexpr int SAVE_SLOT_COUNT = 100;
constexpr int SAVE_NAME_CHARS = 256;
// The name of a slot nobody holds.
constexpr const char* SAVE_EMPTY = "~EMPTY!";

// One slot: a player's name and the slot's file name ("game07.sav").
struct SaveSlot {
    char name[SAVE_NAME_CHARS];
    char file[SAVE_NAME_CHARS];
};

// ---- profiles --------------------------------------------------------------------------

// The options' player starts the game afresh; the options and the key
// bindings stay as they are. 0, or -1 when the game script fails (logged).
int save_load_profile(Game* game);
// A new player: the game afresh, and the options and the key bindings back
// to their defaults (the player name kept). 0 or -1 as save_load_profile.
int save_new_profile(Game* game);
int save_store_profile(Game* game);
// The options' defaults (the name cleared too) and the fifteen keys of the
// options screen back to their built-in keys in the bindings.
void save_default_keys();
// Clears what killed writers left in the save folder (NAME.tmpPID files).
void save_roster_sync();
// "Net.sav" of the network game's profile: created empty, or found. 1 or 0.
int save_write_net();
int save_read_net();

// ---- slots and names -------------------------------------------------------------------

// 1 when the text holds a character that is not white space.
int save_name_not_blank(const char* text);
// "game00.sav" .. "game98.sav"; any other number gives "game99.sav".
const char* save_slot_file_name(int n);
// The first free file number, now taken; -1 when all 100 are.
int save_alloc_number();
int save_file_exists(const char* path);
// Removes the player's slot, moving the later slots up; its index, or -1.
int save_slot_remove(const char* name);
// Whether the options' player has a slot whose file exists (its file name
// then goes into path). With create, a player without one is given a slot and
// its file name; when every number is taken it gets none and path is empty.
int save_slot_file(char* path, int size, int create);
// Deletes a player's slot and file; the number of slots before it still named.
int save_delete_player(const char* name);
void save_replace_char(char* text, char from, char to);
void save_strip_char(char* text, char c);
// The path of a file in the save folder ("save\\game07.sav").
std::string save_path(const char* file);
// A slot of the directory (0..99), for the tests.
const SaveSlot* save_slot(int index);
// Tests: the directory back to the program's start.
void save_reset();

// ---- SaveFile --------------------------------------------------------------------------

// A file of raw bytes. Read mode reads the file as it was at opening; write
// mode collects the bytes and puts them in place at closing, through a
// temporary file renamed over the old one (mode 0644), so the file is always
// either the old one or the whole new one.
struct SaveFile {
    void* handle;        // reading: the open file; null when none
    int32_t is_open;
    int32_t size;        // bytes, taken at opening (0 for a new file being written)
    char file_name[SAVE_NAME_CHARS];
    int32_t writing;
    std::string* bytes;  // writing: what the file will hold
    int32_t failed;      // writing: a write went wrong, so closing keeps the old file
};

void save_file_init(SaveFile* f);
void save_file_destroy(SaveFile* f);
// Mode 'R' or 'r' reads, any other writes. 1, or 0 when it cannot be opened.
int save_file_open(SaveFile* f, const char* name, char mode);
// 1 when an open file was closed (for writing: and its bytes put in place).
int save_file_close(SaveFile* f);
// A byte 0..255, or -1 when the file is not open or has no byte left.
int save_file_read_byte(SaveFile* f);
void save_file_write_byte(SaveFile* f, int value);
// 2 bytes little-endian, 0..65535, or -1 as read_byte.
int32_t save_file_read_word(SaveFile* f);
void save_file_write_word(SaveFile* f, int value);
// 1 when n bytes were read; 0 when the file is not open or ends before.
int save_file_read(SaveFile* f, void* buffer, int n);
void save_file_write(SaveFile* f, const void* buffer, int n);
int save_file_size(const SaveFile* f);
