// The sound card database script.
#include "devices/snd_carddb.h"

#include "core/script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the statements of a card script into owned SoundCard and MidiCard records and looks MIDI
// cards up by name. The load call empties both arrays and runs the script with the database as its
// user pointer; the two statement handlers get it back from there and append one finished card for
// each statement. Every text and list in a card is its own allocation, made by these handlers and
// released by the card's free routine. A handler returns 0 and adds nothing when its statement is
// too short or the append fails.
char* copy_text(const char* text) {
    const size_t n = std::strlen(text);
    auto* out = static_cast<char*>(mem_get(static_cast<int>(n + 1)));
    std::memcpy(out, text, n + 1);
    return out;
}

int16_t decimal(const char* text) { return static_cast<int16_t>(std::strtol(text, nullptr, 10)); }

// A statement can fail halfway, so this also runs on partly filled cards and relies on the fields
// not yet reached reading as null.
void free_sound_card(SoundCard* card) {
    if (!card) return;
    mem_free(card->list);
    mem_free(card->second_list);
    for (int i = 0; card->texts && i < card->text_count; ++i) mem_free(card->texts[i]);
    mem_free(card->second_name);
    mem_free(card->texts);
    mem_free(card->name);
    mem_free(card);
}

void free_midi_card(MidiCard* card) {
    if (!card) return;
    mem_free(card->list);
    mem_free(card->name);
    mem_free(card);
}

// A counted list of decimal numbers at argv[*at]: its count first. False when
// the count asks for more arguments than the statement has.
bool read_list(int16_t argc, char** argv, int* at, uint16_t* count, int16_t** list) {
    if (*at >= argc) return false;
    *count = static_cast<uint16_t>(decimal(argv[(*at)++]));
    // A negative count fails here too: "-1" becomes 65535 as an unsigned 16-bit number, more than
    // the arguments left.
    if (*count > argc - *at) return false;
    *list = static_cast<int16_t*>(mem_get(static_cast<int>(*count ? *count * sizeof(int16_t) : 1)));
    for (int i = 0; i < *count; ++i) (*list)[i] = decimal(argv[(*at)++]);
    return true;
}

int sound_card(ScriptState* state, int16_t argc, char** argv) {
    // Eleven is the shortest full statement: name, four hexadecimal values, number, a first count
    // of 0, second number, a second count of 0, second name and a text count of 0.
    if (argc < 11) return 0;
    auto* db = static_cast<CardDatabase*>(state->user);
    auto* card = static_cast<SoundCard*>(mem_get(sizeof(SoundCard)));
    card->name = copy_text(argv[0]);
    for (int i = 0; i < 4; ++i) card->values[i] = static_cast<uint16_t>(snd_parse_hex(argv[1 + i]));
    card->number = decimal(argv[5]);
    int at = 6;
    bool ok = read_list(argc, argv, &at, &card->list_count, &card->list);
    if (ok && at < argc) card->second_number = decimal(argv[at++]);
    ok = ok && at < argc && read_list(argc, argv, &at, &card->second_list_count, &card->second_list);
    if (ok && at + 1 < argc) {
        card->second_name = copy_text(argv[at++]);
        const uint16_t count = static_cast<uint16_t>(decimal(argv[at++]));
        ok = count <= argc - at;
        if (ok) {
            card->texts = static_cast<char**>(mem_get(static_cast<int>(count ? count * sizeof(char*) : 1)));
            card->text_count = count;
            for (int i = 0; i < count; ++i) card->texts[i] = copy_text(argv[at++]);
        }
    } else {
        ok = false;
    }
    // The array owns the card only once the append succeeds; until then it must be freed here.
    if (!ok || !array_ptr_append(&db->sound_cards, card)) {
        free_sound_card(card);
        return 0;
    }
    return 1;
}

int midi_card(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 4) return 0;
    auto* db = static_cast<CardDatabase*>(state->user);
    auto* card = static_cast<MidiCard*>(mem_get(sizeof(MidiCard)));
    card->name = copy_text(argv[0]);
    card->values[0] = static_cast<uint16_t>(snd_parse_hex(argv[1]));
    card->values[1] = static_cast<uint16_t>(snd_parse_hex(argv[2]));
    // The list has no count of its own: whatever follows the name and two values belongs to it, so
    // 4 arguments give one entry and 7 give four.
    card->count = static_cast<uint16_t>(argc - 3);
    card->list = static_cast<uint16_t*>(mem_get(static_cast<int>(card->count * sizeof(uint16_t))));
    for (int i = 0; i < card->count; ++i) card->list[i] = static_cast<uint16_t>(snd_parse_hex(argv[3 + i]));
    if (!array_ptr_append(&db->midi_cards, card)) {
        free_midi_card(card);
        return 0;
    }
    return 1;
}

}  // namespace

const ScriptCommand snd_carddb_commands[2] = {{sound_card, "SOUND_CARD"}, {midi_card, "MIDI_CARD"}};

uint32_t snd_parse_hex(const char* text) {
    unsigned long v = 0;
    // The conversion leaves v at 0 when it finds no digits. Card fields then keep the low 16 bits,
    // so "1F220" is stored as F220.
    if (text) std::sscanf(text, "%lx", &v);
    return static_cast<uint32_t>(v);
}

uint8_t snd_carddb_load(CardDatabase* db, const char* resource) {
    // The arrays are initialised without freeing what they held, so a database that was loaded
    // before must go through snd_carddb_free first.
    array_ptr_init(&db->sound_cards);
    array_ptr_init(&db->midi_cards);
    return script_run_resource(resource, db, snd_carddb_commands, 2);
}

int snd_carddb_free(CardDatabase* db) {
    // The cards go before the arrays, which hold the only pointers to them.
    for (int i = 0; i < db->sound_cards.count; ++i) free_sound_card(array_ptr_at<SoundCard>(&db->sound_cards, i));
    for (int i = 0; i < db->midi_cards.count; ++i) free_midi_card(array_ptr_at<MidiCard>(&db->midi_cards, i));
    array_ptr_free(&db->sound_cards);
    array_ptr_free(&db->midi_cards);
    return 1;
}

int snd_carddb_midi_index(const CardDatabase* db, const char* name) {
    for (int i = 0; name && i < db->midi_cards.count; ++i)
        if (std::strcmp(array_ptr_at<MidiCard>(&db->midi_cards, i)->name, name) == 0) return i;
    return -1;
}

MidiCard* snd_carddb_find_midi(const CardDatabase* db, const char* name) {
    const int i = snd_carddb_midi_index(db, name);
    return i < 0 ? nullptr : array_ptr_at<MidiCard>(&db->midi_cards, i);
}
