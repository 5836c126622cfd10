// The sound systems' started flags. No sound driver is started by this game
// yet, so neither system is ever up.
#include "devices/snd_state.h"

int snd_digital_is_up() { return 0; }
int snd_midi_is_up() { return 0; }
