// Head-tracker dispatch: starts, reads and closes the tracker "varno.cfg"
// names (1 Visor, 2 serial head tracker, 3 Maxtrak; 0 none).
#pragma once

// 1 when the configured tracker runs (or none is configured); 0 when it could
// not be started, and tracking is then off.
int plat_tracker_init();
void plat_tracker_close();
int plat_tracker_is_running();
