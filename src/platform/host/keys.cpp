// PC set-1 scan codes of the host's keys, by name (the headless input file)
// and by SDL scancode (the window).
#include "platform/host/keys.h"

#include <strings.h>

namespace {

// Maps keys between three namings: a text name, a PC scan code and an SDL scancode. One constant
// table holds a row for each key, and both lookups walk it from the top and return the code of the
// first match, or -1 when there is none. The codes in the table are all above zero, so callers can
// tell a miss by its sign. Bit 0x100 marks the keys that a PC keyboard sends with an E0 prefix
// byte.
constexpr int E0 = 0x100;

// The low byte is the scan code itself and the E0 bit keeps twins apart: Return is 0x1C and
// KP_Enter is 0x11C, LCtrl is 0x1D and RCtrl is 0x11D. A new row needs its own name, code and SDL
// scancode, because a duplicate further down would not be found by the lookups. SDL scancodes
// stand for key positions, so the letter rows follow the US layout whatever layout the user has
// set.
constexpr HostKeyRow kKeys[] = {
    {"Escape", 0x01, SDL_SCANCODE_ESCAPE},
    {"1", 0x02, SDL_SCANCODE_1}, {"2", 0x03, SDL_SCANCODE_2}, {"3", 0x04, SDL_SCANCODE_3},
    {"4", 0x05, SDL_SCANCODE_4}, {"5", 0x06, SDL_SCANCODE_5}, {"6", 0x07, SDL_SCANCODE_6},
    {"7", 0x08, SDL_SCANCODE_7}, {"8", 0x09, SDL_SCANCODE_8}, {"9", 0x0A, SDL_SCANCODE_9},
    {"0", 0x0B, SDL_SCANCODE_0}, {"Minus", 0x0C, SDL_SCANCODE_MINUS}, {"Equals", 0x0D, SDL_SCANCODE_EQUALS},
    {"Backspace", 0x0E, SDL_SCANCODE_BACKSPACE}, {"Tab", 0x0F, SDL_SCANCODE_TAB},
    {"q", 0x10, SDL_SCANCODE_Q}, {"w", 0x11, SDL_SCANCODE_W}, {"e", 0x12, SDL_SCANCODE_E},
    {"r", 0x13, SDL_SCANCODE_R}, {"t", 0x14, SDL_SCANCODE_T}, {"y", 0x15, SDL_SCANCODE_Y},
    {"u", 0x16, SDL_SCANCODE_U}, {"i", 0x17, SDL_SCANCODE_I}, {"o", 0x18, SDL_SCANCODE_O},
    {"p", 0x19, SDL_SCANCODE_P}, {"LeftBracket", 0x1A, SDL_SCANCODE_LEFTBRACKET},
    {"RightBracket", 0x1B, SDL_SCANCODE_RIGHTBRACKET}, {"Return", 0x1C, SDL_SCANCODE_RETURN},
    {"LCtrl", 0x1D, SDL_SCANCODE_LCTRL},
    {"a", 0x1E, SDL_SCANCODE_A}, {"s", 0x1F, SDL_SCANCODE_S}, {"d", 0x20, SDL_SCANCODE_D},
    {"f", 0x21, SDL_SCANCODE_F}, {"g", 0x22, SDL_SCANCODE_G}, {"h", 0x23, SDL_SCANCODE_H},
    {"j", 0x24, SDL_SCANCODE_J}, {"k", 0x25, SDL_SCANCODE_K}, {"l", 0x26, SDL_SCANCODE_L},
    {"Semicolon", 0x27, SDL_SCANCODE_SEMICOLON}, {"Apostrophe", 0x28, SDL_SCANCODE_APOSTROPHE},
    {"Grave", 0x29, SDL_SCANCODE_GRAVE}, {"LShift", 0x2A, SDL_SCANCODE_LSHIFT},
    {"Backslash", 0x2B, SDL_SCANCODE_BACKSLASH},
    {"z", 0x2C, SDL_SCANCODE_Z}, {"x", 0x2D, SDL_SCANCODE_X}, {"c", 0x2E, SDL_SCANCODE_C},
    {"v", 0x2F, SDL_SCANCODE_V}, {"b", 0x30, SDL_SCANCODE_B}, {"n", 0x31, SDL_SCANCODE_N},
    {"m", 0x32, SDL_SCANCODE_M}, {"Comma", 0x33, SDL_SCANCODE_COMMA}, {"Period", 0x34, SDL_SCANCODE_PERIOD},
    {"Slash", 0x35, SDL_SCANCODE_SLASH}, {"RShift", 0x36, SDL_SCANCODE_RSHIFT},
    {"KP_Multiply", 0x37, SDL_SCANCODE_KP_MULTIPLY}, {"LAlt", 0x38, SDL_SCANCODE_LALT},
    {"Space", 0x39, SDL_SCANCODE_SPACE}, {"CapsLock", 0x3A, SDL_SCANCODE_CAPSLOCK},
    {"F1", 0x3B, SDL_SCANCODE_F1}, {"F2", 0x3C, SDL_SCANCODE_F2}, {"F3", 0x3D, SDL_SCANCODE_F3},
    {"F4", 0x3E, SDL_SCANCODE_F4}, {"F5", 0x3F, SDL_SCANCODE_F5}, {"F6", 0x40, SDL_SCANCODE_F6},
    {"F7", 0x41, SDL_SCANCODE_F7}, {"F8", 0x42, SDL_SCANCODE_F8}, {"F9", 0x43, SDL_SCANCODE_F9},
    {"F10", 0x44, SDL_SCANCODE_F10}, {"NumLock", 0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", 0x46, SDL_SCANCODE_SCROLLLOCK},
    {"KP_7", 0x47, SDL_SCANCODE_KP_7}, {"KP_8", 0x48, SDL_SCANCODE_KP_8}, {"KP_9", 0x49, SDL_SCANCODE_KP_9},
    {"KP_Minus", 0x4A, SDL_SCANCODE_KP_MINUS},
    {"KP_4", 0x4B, SDL_SCANCODE_KP_4}, {"KP_5", 0x4C, SDL_SCANCODE_KP_5}, {"KP_6", 0x4D, SDL_SCANCODE_KP_6},
    {"KP_Plus", 0x4E, SDL_SCANCODE_KP_PLUS},
    {"KP_1", 0x4F, SDL_SCANCODE_KP_1}, {"KP_2", 0x50, SDL_SCANCODE_KP_2}, {"KP_3", 0x51, SDL_SCANCODE_KP_3},
    {"KP_0", 0x52, SDL_SCANCODE_KP_0}, {"KP_Period", 0x53, SDL_SCANCODE_KP_PERIOD},
    {"F11", 0x57, SDL_SCANCODE_F11}, {"F12", 0x58, SDL_SCANCODE_F12},
    {"KP_Enter", E0 | 0x1C, SDL_SCANCODE_KP_ENTER}, {"RCtrl", E0 | 0x1D, SDL_SCANCODE_RCTRL},
    {"KP_Divide", E0 | 0x35, SDL_SCANCODE_KP_DIVIDE}, {"PrintScreen", E0 | 0x37, SDL_SCANCODE_PRINTSCREEN},
    {"RAlt", E0 | 0x38, SDL_SCANCODE_RALT}, {"Home", E0 | 0x47, SDL_SCANCODE_HOME},
    {"Up", E0 | 0x48, SDL_SCANCODE_UP}, {"PageUp", E0 | 0x49, SDL_SCANCODE_PAGEUP},
    {"Left", E0 | 0x4B, SDL_SCANCODE_LEFT}, {"Right", E0 | 0x4D, SDL_SCANCODE_RIGHT},
    {"End", E0 | 0x4F, SDL_SCANCODE_END}, {"Down", E0 | 0x50, SDL_SCANCODE_DOWN},
    {"PageDown", E0 | 0x51, SDL_SCANCODE_PAGEDOWN}, {"Insert", E0 | 0x52, SDL_SCANCODE_INSERT},
    {"Delete", E0 | 0x53, SDL_SCANCODE_DELETE},
};

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and nothing has to
// be freed.
std::span<const HostKeyRow> host_key_table() { return kKeys; }

// Letter case is ignored, so "return" and "Return" both give 0x1C. The whole name must match:
// "Ret" gives -1, which the input file parser reports as an unknown key.
int host_key_by_name(const std::string& name) {
    for (const HostKeyRow& k : kKeys)
        if (strcasecmp(k.name, name.c_str()) == 0) return k.pc_key;
    return -1;
}

// Keys without a row, such as the media keys, give -1, and the window's event loop then drops
// them.
int host_key_by_sdl(SDL_Scancode sc) {
    for (const HostKeyRow& k : kKeys)
        if (k.sdl == sc) return k.pc_key;
    return -1;
}
