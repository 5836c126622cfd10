// The heads-up display drawn into the camera's raster after each frame of
// the 3D view: score bars, the map marker, the targeting reticle with the
// pointer arrow, the power gauge, the magnet icon and the speed arrow.
#pragma once

#include <cstdint>

struct World3D;
struct ScoreRecord;
struct Magnet;
struct Player;

// The 3D view's size, copied at the start of every display frame.
extern int hud_width;
extern int hud_height;
// The magnet icon's blink while the charge is low: shown or not, and the
// clock's seconds at its last change.
extern int magnet_blink;
extern double magnet_blink_time;

// The palette entries of team colour t and headsup colour k (0..4).
uint8_t hud_team_colour(const World3D* world, int team);
uint8_t hud_headsup_colour(const World3D* world, int k);

// The whole display for one frame; render_frame calls it between the kit's
// end of update and the show.
void hud_draw(World3D* world);
int hud_score_bars(World3D* world, const ScoreRecord* score);
// 1, or 0 without a local player.
int hud_map_marker(World3D* world);
int hud_reticle(World3D* world);
int hud_power_gauge(World3D* world, double fraction);
void hud_magnet_icon(World3D* world, const Magnet* magnet);
int hud_speed_arrow(World3D* world, const Player* player);
// A box around every ball in play that is free on the arena.
int hud_ball_markers(World3D* world);
