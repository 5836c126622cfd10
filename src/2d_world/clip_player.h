// The clip player's start-up and shut-down.
#pragma once

// 1, or 0 when already started.
int clip_init();
// 1, or 0 when not started.
int clip_close();
// The last start-up step of the clip player: 1.
int clip_startup_check();
void clip_shutdown_stub();
int clip_is_ready();
// The 3D world mode's exit: nothing for the clip player to do.
void clip_world_exit();
