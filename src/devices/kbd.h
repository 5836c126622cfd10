// The keyboard: the IRQ1 handler, 256 key states, a buffer of 10 presses and
// the two 106-row key tables.
#pragma once

#include <cstdint>

struct KeyName {
    int32_t index;
    int32_t printable;
    const char* name;
    const char* label;
};

constexpr int KBD_TABLE_ROWS = 106;
constexpr int KBD_BUFFER_SIZE = 10;
constexpr int KBD_LEFT_SHIFT = 42;
constexpr int KBD_RIGHT_SHIFT = 54;

extern const KeyName kbd_plain_table[KBD_TABLE_ROWS];
extern const KeyName kbd_shifted_table[KBD_TABLE_ROWS];

int kbd_install();
int kbd_remove();
int kbd_is_installed();
int kbd_is_down(int key);
int kbd_buffer_has(int key);
const KeyName* kbd_buffer_pop();
void kbd_buffer_push(const KeyName* row);
void kbd_clear_buffer();
const KeyName* kbd_key_for_char(char c);
bool kbd_is_shifted_row(const KeyName* row);
void kbd_irq_handler();
