// The sound card database: a command script of SOUND_CARD and MIDI_CARD
// statements read from a text resource into two growable pointer arrays,
// with a look-up of MIDI cards by name. It stands ready for a set-up screen
// that names its resource.
#pragma once

#include "core/mem.h"
#include "core/script.h"

#include <cstdint>

struct SoundCard {
    char* name;
    uint16_t values[4];       // hexadecimal
    int16_t number;
    uint16_t list_count;
    int16_t* list;
    int16_t second_number;
    uint16_t second_list_count;
    int16_t* second_list;
    char* second_name;
    char** texts;
    uint16_t text_count;
};

struct MidiCard {
    char* name;
    uint16_t values[2];       // hexadecimal
    uint16_t count;
    uint16_t* list;           // hexadecimal
};

struct CardDatabase {
    PtrArray sound_cards;     // SoundCard pointers
    PtrArray midi_cards;      // MidiCard pointers
};

// Empties both arrays and runs the named text resource; the script's result.
uint8_t snd_carddb_load(CardDatabase* db, const char* resource);
int snd_carddb_free(CardDatabase* db);
// The first MIDI card of exactly that name (case included), or -1 / null.
int snd_carddb_midi_index(const CardDatabase* db, const char* name);
MidiCard* snd_carddb_find_midi(const CardDatabase* db, const char* name);
// A number read with "%lx", kept whole; 0 for a text without hexadecimal digits.
uint32_t snd_parse_hex(const char* text);
// The command table, in its order.
extern const ScriptCommand snd_carddb_commands[2];
