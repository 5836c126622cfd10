// Whether the digital and MIDI sound systems are up (the clock and the timer
// service share the kit's timer with them).
#pragma once

int snd_digital_is_up();
int snd_midi_is_up();
