// Menu screen handlers: what start-up and shut-down reach of them.
#pragma once

// Releases the frame images of the triad teams' cycle animations.
void menu_free_cycle_frames();
