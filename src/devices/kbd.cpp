// The keyboard handler and its key tables.
#include "devices/kbd.h"

#include "devices/clock.h"
#include "platform/host/host.h"
#include "platform/pc/pc.h"

#include <atomic>
#include <cstring>

// Turns the bytes of the keyboard port into a held state per key and a short queue of presses,
// each a pointer to a table row. The interrupt handler fills both: it folds prefixed scan codes
// into row numbers, picks the plain or the shifted table by the shift states and appends the row.
// The main loop polls the states or takes rows in the order pressed, with interrupts held off
// while it touches the queue. Installing saves the old vector and removing puts it back, so the
// handler runs between those two calls.
const KeyName kbd_plain_table[KBD_TABLE_ROWS] = {
    {0, 0, "nothing", "none"}, {1, 0, "ESC", "esc"}, {2, 1, "1", "1"}, {3, 1, "2", "2"},
    {4, 1, "3", "3"}, {5, 1, "4", "4"}, {6, 1, "5", "5"}, {7, 1, "6", "6"},
    {8, 1, "7", "7"}, {9, 1, "8", "8"}, {10, 1, "9", "9"}, {11, 1, "0", "0"},
    {12, 1, "-", "-"}, {13, 1, "=", "="}, {14, 1, "\x08", "bckspc"}, {15, 0, "TAB", "tab"},
    {16, 1, "q", "q"}, {17, 1, "w", "w"}, {18, 1, "e", "e"}, {19, 1, "r", "r"},
    {20, 1, "t", "t"}, {21, 1, "y", "y"}, {22, 1, "u", "u"}, {23, 1, "i", "i"},
    {24, 1, "o", "o"}, {25, 1, "p", "p"}, {26, 1, "[", "["}, {27, 1, "]", "]"},
    {28, 0, "\x0A", "enter"}, {29, 0, "LEFT CTRL", "ctrl"}, {30, 1, "a", "a"}, {31, 1, "s", "s"},
    {32, 1, "d", "d"}, {33, 1, "f", "f"}, {34, 1, "g", "g"}, {35, 1, "h", "h"},
    {36, 1, "j", "j"}, {37, 1, "k", "k"}, {38, 1, "l", "l"}, {39, 1, ";", ";"},
    {40, 1, "'", "'"}, {41, 1, "'", "'"}, {42, 0, "LEFT SHIFT", "shift"}, {43, 0, "\\", "\\"},
    {44, 1, "z", "z"}, {45, 1, "x", "x"}, {46, 1, "c", "c"}, {47, 1, "v", "v"},
    {48, 1, "b", "b"}, {49, 1, "n", "n"}, {50, 1, "m", "m"}, {51, 1, ",", ","},
    {52, 1, ".", "."}, {53, 1, "/", "/"}, {54, 0, "RIGHT SHIFT", "shift"}, {55, 1, "*", "*"},
    {56, 0, "LEFT ALT", "l-alt"}, {57, 1, " ", "space"}, {58, 0, "CAPS LOCK", "caps-lk"}, {59, 0, "F1", "F1"},
    {60, 0, "F2", "F2"}, {61, 0, "F3", "F3"}, {62, 0, "F4", "F4"}, {63, 0, "F5", "F5"},
    {64, 0, "F6", "F6"}, {65, 0, "F7", "F7"}, {66, 0, "F8", "F8"}, {67, 0, "F9", "F9"},
    {68, 0, "F10", "F10"}, {69, 0, "NUMLOCK", "num-lk"}, {70, 0, "SCROLL LOCK", "scrl-lk"}, {71, 0, "HOME", "home"},
    {72, 0, "KEYPAD UP", "kpad up"}, {73, 0, "PGUP", "pg up"}, {74, 1, "-", "-"}, {75, 0, "KEYPAD LEFT", "kpad lt"},
    {76, 0, "KEYPAD MIDDLE", "kpad md"}, {77, 0, "KEYPAD RIGHT", "kpad rt"}, {78, 1, "+", "+"}, {79, 0, "END", "end"},
    {80, 0, "KEYPAD DOWN", "kpad dn"}, {81, 0, "PGDN", "pg dn"}, {82, 0, "INSERT", "insrt"}, {83, 0, "DELETE", "del"},
    {84, 0, "nothing", "none"}, {85, 0, "nothing", "none"}, {86, 0, "nothing", "none"}, {87, 0, "F11", "F11"},
    {88, 0, "F12", "F12"}, {89, 1, "\x0A", "enter"}, {90, 0, "RIGHT CTRL", "ctrl"}, {91, 0, "PRINT SCREEN", "prt scn"},
    {92, 1, "/", "/"}, {93, 0, "PRINT SCREEN", "prt scn"}, {94, 0, "RIGHT ALT", "rt alt"}, {95, 0, "HOME", "home"},
    {96, 0, "UP", "crsr up"}, {97, 0, "PGUP", "pg up"}, {98, 0, "LEFT", "crsr lt"}, {99, 0, "RIGHT", "crsr rt"},
    {100, 0, "END", "end"}, {101, 0, "DOWN", "crsr dn"}, {102, 0, "PGDN", "pg dn"}, {103, 0, "INSERT", "insrt"},
    {104, 0, "DELETE", "del"}, {105, 0, "MACRO", "macro"},
};

// Rows match kbd_plain_table number for number, so one key index serves both. Rows 71 to 83 hold
// digits and a point here: with shift held, key 71 gives "7" instead of "HOME".
const KeyName kbd_shifted_table[KBD_TABLE_ROWS] = {
    {0, 0, "nothing", "none"}, {1, 0, "ESC", "esc"}, {2, 1, "!", "!"}, {3, 1, "@", "@"},
    {4, 1, "#", "#"}, {5, 1, "$", "$"}, {6, 1, "%", "%"}, {7, 1, "^", "^"},
    {8, 1, "&", "&"}, {9, 1, "*", "*"}, {10, 1, "(", "("}, {11, 1, ")", ")"},
    {12, 1, "_", "_"}, {13, 1, "+", "+"}, {14, 1, "\x08", "bckspc"}, {15, 0, "TAB", "tab"},
    {16, 1, "Q", "Q"}, {17, 1, "W", "W"}, {18, 1, "E", "E"}, {19, 1, "R", "R"},
    {20, 1, "T", "T"}, {21, 1, "Y", "Y"}, {22, 1, "U", "U"}, {23, 1, "I", "I"},
    {24, 1, "O", "O"}, {25, 1, "P", "P"}, {26, 1, "{", "{"}, {27, 1, "}", "}"},
    {28, 0, "ENTER", "enter"}, {29, 0, "LEFT CTRL", "ctrl"}, {30, 1, "A", "A"}, {31, 1, "S", "S"},
    {32, 1, "D", "D"}, {33, 1, "F", "F"}, {34, 1, "G", "G"}, {35, 1, "H", "H"},
    {36, 1, "J", "J"}, {37, 1, "K", "K"}, {38, 1, "L", "L"}, {39, 1, ":", ":"},
    {40, 1, "\"", "\""}, {41, 1, "~", "~"}, {42, 0, "LEFT SHIFT", "shift"}, {43, 0, "|", "|"},
    {44, 1, "Z", "Z"}, {45, 1, "X", "X"}, {46, 1, "C", "C"}, {47, 1, "V", "V"},
    {48, 1, "B", "B"}, {49, 1, "N", "N"}, {50, 1, "M", "M"}, {51, 1, "<", "<"},
    {52, 1, ">", ">"}, {53, 1, "?", "?"}, {54, 0, "RIGHT SHIFT", "shift"}, {55, 1, "*", "*"},
    {56, 0, "LEFT ALT", "l-alt"}, {57, 1, " ", "space"}, {58, 0, "CAPS LOCK", "caps-lk"}, {59, 0, "F1", "F1"},
    {60, 0, "F2", "F2"}, {61, 0, "F3", "F3"}, {62, 0, "F4", "F4"}, {63, 0, "F5", "F5"},
    {64, 0, "F6", "F6"}, {65, 0, "F7", "F7"}, {66, 0, "F8", "F8"}, {67, 0, "F9", "F9"},
    {68, 0, "F10", "F10"}, {69, 0, "NUMLOCK", "num-lk"}, {70, 0, "SCROLL LOCK", "scrl-lk"}, {71, 1, "7", "7"},
    {72, 1, "8", "8"}, {73, 1, "9", "9"}, {74, 1, "-", "-"}, {75, 1, "4", "4"},
    {76, 1, "5", "5"}, {77, 1, "6", "6"}, {78, 1, "+", "+"}, {79, 1, "1", "1"},
    {80, 1, "2", "2"}, {81, 1, "3", "3"}, {82, 1, "0", "0"}, {83, 1, ".", "."},
    {84, 0, "nothing", "none"}, {85, 0, "nothing", "none"}, {86, 0, "nothing", "none"}, {87, 0, "F11", "F11"},
    {88, 0, "F12", "F12"}, {89, 1, "\x0A", "enter"}, {90, 0, "RIGHT CTRL", "ctrl"}, {91, 0, "PRINT SCREEN", "prt scn"},
    {92, 1, "/", "/"}, {93, 0, "PRINT SCREEN", "prt scn"}, {94, 0, "RIGHT ALT", "r-alt"}, {95, 0, "HOME", "home"},
    {96, 0, "UP", "up"}, {97, 0, "PGUP", "pg up"}, {98, 0, "LEFT", "crsr lt"}, {99, 0, "RIGHT", "crsr rt"},
    {100, 0, "END", "end"}, {101, 0, "DOWN", "down"}, {102, 0, "PGDN", "pg dn"}, {103, 0, "INSERT", "insrt"},
    {104, 0, "DELETE", "del"}, {105, 0, "MACRO", "macro"},
};

namespace {

struct PrefixPair {
    uint16_t code;
    uint16_t index;
};
// Second codes after an 0xE0 byte, and the row each gets. Right Ctrl sends 0xE0 0x1D: 29 becomes
// 90, which keeps it apart from left Ctrl at 29. A prefixed 42 becomes 91, so it does not count as
// a shift key.
constexpr PrefixPair kPrefix[17] = {
    {28, 89}, {29, 90}, {42, 91}, {53, 92}, {55, 93}, {56, 94}, {71, 95}, {72, 96}, {73, 97},
    {75, 98}, {77, 99}, {79, 100}, {80, 101}, {81, 102}, {82, 103}, {83, 104}, {111, 105},
};

// Written at interrupt time, read by the loop.
std::atomic<int32_t> g_keys[256];
// 1 between an 0xE0 byte and the byte it applies to; the handler alone uses it.
int32_t g_prefix = 0;
// Oldest press first; the first g_count pointers are valid. The handler stores addresses in the
// static tables, so nothing is freed when presses are dropped.
const KeyName* g_buffer[KBD_BUFFER_SIZE] = {};
int16_t g_count = 0;
int32_t g_installed = 0;
PcIsr g_saved_vector = nullptr;

// The longest kbd_remove waits for a quiet keyboard (host time).
constexpr uint64_t kQuietWaitLimitUs = 5ull * 1000000;

}  // namespace

// Handles one byte per call. The bytes 0x2A, 0x10 set states 42 and 16 and queue shifted row 16,
// "Q"; a later 0x90 clears state 16 and queues nothing. A press that repeats while the key is held
// is queued again, because the old state is not looked at.
void kbd_irq_handler() {
    const uint8_t byte = pc_inb(0x60);
    // Tells the interrupt controller that this interrupt is done; without it no further keyboard
    // interrupt would be delivered. It comes before the early returns, so no path skips it.
    pc_outb(0x20, 0x20);
    if (byte == 0xE0) {
        g_prefix = 1;
        return;
    }
    int key = byte & 0x7F;
    // Releases take the same mapping as presses, so the state set by 0xE0 0x48 (row 96) is the one
    // cleared by 0xE0 0xC8. A code without a pair keeps its own number.
    if (g_prefix) {
        g_prefix = 0;
        for (const PrefixPair& p : kPrefix) {
            if (p.code == key) {
                key = p.index;
                break;
            }
        }
    }
    if (byte & 0x80) {
        g_keys[key] = 0;
        return;
    }
    // Codes 106 to 127 get a state as well, so kbd_is_down can report them although they queue
    // nothing.
    g_keys[key] = 1;
    if (key >= KBD_TABLE_ROWS) return;  // no row for scan codes beyond the tables
    // The state was set just above, so a shift key's own press already picks the shifted table.
    const bool shifted = g_keys[KBD_LEFT_SHIFT] == 1 || g_keys[KBD_RIGHT_SHIFT] == 1;
    kbd_buffer_push(shifted ? &kbd_shifted_table[key] : &kbd_plain_table[key]);
}

// Returns 1 when the handler went in and 0 when it was there already. Without that test a second
// call would save this handler as the old vector, and kbd_remove could not restore the real one.
int kbd_install() {
    if (g_installed) return 0;
    pc_keyboard_attach();
    g_saved_vector = pc_get_vector(PC_VECTOR_KEYBOARD);
    pc_set_vector(PC_VECTOR_KEYBOARD, kbd_irq_handler);
    // States left from an earlier install are dropped, or a key whose release was missed would
    // read as held.
    for (auto& k : g_keys) k = 0;
    g_installed = 1;
    return 1;
}

int kbd_remove() {
    if (!g_installed) return 0;
    // Wait for ten quiet sweeps, so no release reaches the old handler; a key
    // held for ever does not keep the game from ending.
    const uint64_t start = host_time_us();
    int countdown = 10;
    while (countdown > 0 && host_time_us() - start < kQuietWaitLimitUs) {
        bool any = false;
        for (int k = 0; k < 256; ++k)
            if (kbd_is_down(k)) any = true;
        // A single held key starts the count over, so the ten sweeps must be quiet in a row.
        countdown = any ? 10 : countdown - 1;
        if (countdown > 0) clock_idle();
    }
    pc_set_vector(PC_VECTOR_KEYBOARD, g_saved_vector);
    g_installed = 0;
    return 1;
}

int kbd_is_installed() { return g_installed; }

// Takes a row number after the prefix mapping, so right Ctrl is 90; a number outside 0..255 reads
// as not held.
int kbd_is_down(int key) {
    if (key < 0 || key > 255) return 0;
    return g_keys[key];
}

// Looks without taking anything out. Only the index is compared, so the plain and the shifted
// press of a key both match.
int kbd_buffer_has(int key) {
    pc_disable_interrupts();
    int found = 0;
    for (int i = 0; i < g_count; ++i)
        if (static_cast<int16_t>(g_buffer[i]->index) == static_cast<int16_t>(key)) found = 1;
    pc_enable_interrupts();
    return found;
}

// Gives the oldest press, or nullptr when none waits. The rest moves down one place so that slot 0
// stays the oldest; a handler appending during the move would use a stale count, hence the
// interrupts off.
const KeyName* kbd_buffer_pop() {
    pc_disable_interrupts();
    const KeyName* row = nullptr;
    if (g_count > 0) {
        row = g_buffer[0];
        std::memmove(g_buffer, g_buffer + 1, (g_count - 1) * sizeof g_buffer[0]);
        --g_count;
    }
    pc_enable_interrupts();
    return row;
}

// With ten presses waiting, the new one is dropped and the older ones stay.
void kbd_buffer_push(const KeyName* row) {
    if (g_count >= KBD_BUFFER_SIZE || !row) return;
    g_buffer[g_count++] = row;
}

void kbd_clear_buffer() {
    pc_disable_interrupts();
    g_count = 0;
    pc_enable_interrupts();
}

// The plain table goes first and the first one-character name wins: '-' gives row 12 and not 74,
// '*' gives plain row 55 before shifted row 9 is reached, and '!' comes from shifted row 2. Longer
// names such as "F1" cannot match.
const KeyName* kbd_key_for_char(char c) {
    for (const KeyName& k : kbd_plain_table)
        if (k.name[0] == c && k.name[1] == '\0') return &k;
    for (const KeyName& k : kbd_shifted_table)
        if (k.name[0] == c && k.name[1] == '\0') return &k;
    return nullptr;
}

// Both tables carry the same indexes, so the address alone tells them apart; a copy of a shifted
// row would give false.
bool kbd_is_shifted_row(const KeyName* row) {
    return row >= kbd_shifted_table && row < kbd_shifted_table + KBD_TABLE_ROWS;
}
