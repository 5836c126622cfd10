// Player profiles, the save-slot directory and a few text operations on
// player names.
#pragma once

struct Game;

constexpr int SAVE_SLOT_COUNT = 100;

// One slot: a player's name and the slot's file name ("game07.sav").
struct SaveSlot {
    char name[256];
    char file[256];
};

// A fresh profile for the options' player name: the game starts anew.
int save_load_profile(Game* game);
void save_new_profile(Game* game);
int save_store_profile(Game* game);
void save_roster_sync();

// 1 when the text holds a character that is not white space.
int save_name_not_blank(const char* text);
// "game00.sav" .. "game98.sav"; any other number gives "game99.sav".
const char* save_slot_file_name(int n);
int save_alloc_number();
int save_file_exists(const char* path);
// Removes the player's slot, moving the later slots up; its index, or -1.
int save_slot_remove(const char* name);
// Whether the options' player has a slot whose file exists (its file name
// then goes into path); with create, a player without one gets a slot.
int save_slot_file(char* path, int size, int create);
// Deletes a player's slot and file; the number of slots before it still named.
int save_delete_player(const char* name);
