// Head-tracker dispatch: opens, centres, reads and closes the tracker that
// "varno.cfg" names (1 the Visor headset, 2 the serial head tracker on a
// serial port index, 3 the Maxtrak on a COM number; 0 none). A tracker that
// cannot start, or that has given no good reading for more than 2.0 s of
// play, is switched off with a message and stays off for the rest of the run.
#pragma once

constexpr double TRACKER_SILENCE_SECONDS = 2.0;

// 0. A tracker that fails to start is switched off (kind 0).
int plat_tracker_init();
void plat_tracker_close();
// Roll, pitch and yaw in degrees: the last good reading (0 before the first);
// 0. Kinds other than 1 to 3 leave the outputs alone.
int plat_tracker_read(double* roll, double* pitch, double* yaw);
// The head's present position becomes the zero of later readings; 0 or -1.
int plat_tracker_centre();
// Play starts: the silence is counted from now (the menus before it do not
// count against the tracker).
void plat_tracker_play_start();
