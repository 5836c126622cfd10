// Game sound effects: start-up and shut-down of sound.
#pragma once

struct Options;

// 1 when sound started; 0 when already started or when no sound device can be
// used, and the game then plays silent.
int snd_init(Options* options);
int snd_shutdown();
int snd_is_up();
