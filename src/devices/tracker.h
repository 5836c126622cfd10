// Head-tracker dispatch: starts, reads and closes the tracker "varno.cfg"
// names (1 Visor, 2 serial head tracker, 3 Maxtrak; 0 none).
#pragma once

// 1 when the configured tracker runs (or none is configured); 0 when it could
// not be started, and tracking is then off.
int plat_tracker_init();
void plat_tracker_close();
int plat_tracker_is_running();
// The tracker's roll, pitch and yaw in degrees; 0, or -1 with the outputs
// left alone when no tracker runs.
int plat_tracker_read(double* roll, double* pitch, double* yaw);
// The head's present position becomes the zero of later readings; 0 or -1.
int plat_tracker_centre();
