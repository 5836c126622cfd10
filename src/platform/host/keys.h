// The host's key table: names, PC set-1 codes (E0 keys with 0x100 set) and
// SDL scancodes.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <span>
#include <string>

struct HostKeyRow {
    const char* name;
    int pc_key;
    SDL_Scancode sdl;
};

std::span<const HostKeyRow> host_key_table();
int host_key_by_sdl(SDL_Scancode sc);
