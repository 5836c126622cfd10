// Player profiles and the roster.
#pragma once

struct Game;

// A fresh profile for the options' player name: the game starts anew.
int save_load_profile(Game* game);
void save_new_profile(Game* game);
int save_store_profile(Game* game);
void save_roster_sync();
