// The 3D world mode: entering a world, its frames and leaving it.
#include "3d_world/world_mode.h"

#include "3d_world/ball.h"
#include "3d_world/camera.h"
#include "3d_world/cycle.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/render.h"
#include "3d_world/score.h"
#include "3d_world/state_hash.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "2d_world/clip_player.h"
#include "core/err.h"
#include "core/game.h"
#include "core/input.h"
#include "core/level.h"
#include "core/options.h"
#include "core/startup.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/snd.h"
#include "devices/vid.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"

#include <cstring>

int32_t world_decided = 0;
int32_t world_quit = 0;
int32_t world_paused = 0;

namespace {

// The local player at entry, restored at exit.
int g_saved_team = 0;
int g_saved_slot = 0;
void* g_world_hook = nullptr;
// The last world ended with its fade to black: the next one pushes the game
// palette again even when it keeps the screen of the world before it.
bool g_faded_to_black = false;
// The clock tick of the last frame of play, for pacing.
int32_t g_last_frame_tick = 0;

Level* level_of(Game* game) { return game_level(game, game->current_level); }

WorldEntry* current_entry(Level* level) {
    return level ? level_world(level, level->current_world) : nullptr;
}

bool after_a_3d_world(Level* level) {
    if (level->current_world == 0) return false;
    const WorldEntry* before = level_world(level, level->current_world - 1);
    return before && before->type == WORLD_THREED;
}

// The screen, palette, music and backdrop of a 3D world that does not follow
// another one.
void set_up_screen(World3D* world, Level* level) {
    vid_set_mode(play_video_mode);
    vid_push_palette();
    snd_load_sample_bank_checked(level->sample_bank);
    snd_play_music(level->song);
    g_view.follow = 1;
    rw_camera_set_background(g_view.camera, world->background[0], world->background[1], world->background[2]);
    err_clear_screen();
    cam_backdrop_load(&g_view, world->image);
    cam_backdrop_scroll(&g_view);
    g_world_hook = game_begin_world_hook(0);
    kbd_clear_buffer();
}

// The fade of a transition phase: palette A is shown at its start and
// palette B at its end.
void fade_from_screen_to(bool to_black, Game* game) {
    if (deep_colour || !game->palette_a || !game->palette_b) return;
    uint8_t* from = to_black ? game->palette_a : game->palette_b;
    uint8_t* other = to_black ? game->palette_b : game->palette_a;
    vid_get_palette(from);
    std::memset(other, 0, 768);
    if (!to_black) vid_set_palette(other);  // a race starts on a black screen
}

void drop_gadgets(World3D* world) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* p = team_player(team, j);
            if (p && p->gadget) gadget_drop(world, p->gadget);
        }
    }
}

// Frames of play come at least WORLD_FRAME_TICKS apart: the game clock is
// the only time base, so a headless run steps the same frames every time.
void pace_frame() {
    while (clock_is_started() && clock_now() - g_last_frame_tick < WORLD_FRAME_TICKS) clock_idle();
    g_last_frame_tick = clock_now();
}

// The transition phase of world_step; a runner code.
uint8_t step_transition(World3D* world, double now) {
    Game* game = world->game ? world->game : &g_game;
    if (world->dt >= WORLD_TRANSITION_SECONDS && (world_quit || world_decided || !snd_is_playing("COUNTDOWN"))) {
        world->transition = 0;
        world->dt = 0.0;
        world->last_time = now;
        if (!deep_colour && game->palette_a && game->palette_b)
            vid_palette_blend(game->palette_a, game->palette_b, 1.0f);
        if (world_quit) {
            g_faded_to_black = true;
            return RUN_LEAVE_LEVEL;
        }
        if (world_decided) {
            g_faded_to_black = true;
            return RUN_NEXT;
        }
        if (!world->net_hold) snd_play("LEVEL_START");
        return RUN_GO_ON;
    }
    const double f = world->dt / WORLD_TRANSITION_SECONDS;
    if (!deep_colour && game->palette_a && game->palette_b)
        vid_palette_blend(game->palette_a, game->palette_b, static_cast<float>(f < 1.0 ? f : 1.0));
    return RUN_GO_ON;
}

// The playing phase of world_step; a runner code.
uint8_t step_play(World3D* world, double now) {
    // A held network world counts no time: its clock is the lockstep frames.
    if (world->score && !(net_game() && world->net_hold)) world->score->elapsed += world->dt;
    if (!net_game()) world_debug_keys(world);
    if (world->net_hold || world_paused) return RUN_GO_ON;
    world->last_time = now;
    power_frame(world);
    const uint8_t code = player_frame_all(local_player ? local_player->level : nullptr, world);
    if (code != RUN_GO_ON) return code;
    if (gadget_step_all(world) < 0) return RUN_FATAL;
    ball_step_all(world);
    goal_spin_all(world);
    return RUN_GO_ON;
}

uint8_t step_world(World3D* world) {
    const double now = clock_now() / 90.0;
    if (!net_game() || world->transition) world->dt = now - world->last_time;
    // A network game pauses through the lockstep (a paused machine opens no
    // frame), so that every machine stops at the same one.
    if (world_paused && !net_game()) {
        world->last_time = now;  // paused time does not count
        return RUN_GO_ON;
    }
    if (!world->transition && !net_game() && world->dt > WORLD_MAX_FRAME_SECONDS)
        world->dt = WORLD_MAX_FRAME_SECONDS;
    snd_update_positional();
    if (world->transition) {
        const uint8_t code = step_transition(world, now);
        if (code != RUN_GO_ON) return code;
    } else {
        const uint8_t code = step_play(world, now);
        if (code != RUN_GO_ON) return code;
    }
    player_update_matrices(world);
    if (gadget_check_all(world) < 0) return RUN_FATAL;
    return RUN_GO_ON;
}

}  // namespace

int world_mode_enter(Game* game) {
    Level* level = level_of(game);
    WorldEntry* entry = current_entry(level);
    World3D* world = entry && entry->type == WORLD_THREED ? static_cast<World3D*>(entry->world) : nullptr;
    if (!world) {
        err_log("World timer", "World not initialized");
        return -1;
    }
    world->goal_limit = level->goal_limit;
    world->time_limit = level->time_limit;
    if (local_player) {
        g_saved_team = local_player->team ? local_player->team->game_index : 0;
        g_saved_slot = local_player->team_slot;
    }
    world_decided = world_quit = world_paused = 0;
    snd_set_volume(g_options.sound_volume);
    if (!after_a_3d_world(level))
        set_up_screen(world, level);
    else if (g_faded_to_black)
        vid_push_palette();  // the world before faded to black: show this one
    g_faded_to_black = false;

    if (input_poll_devices() < 0) {
        world_free(world);
        entry->world = nullptr;
        return -1;
    }
    game->poll = input_world_poll;
    world_add_lights(world);
    if (world_add_to_scenes(world) < 0) {
        world_remove_from_scenes(world);
        world_free(world);
        entry->world = nullptr;
        return -1;
    }
    if (world->mode == WORLD_MODE_GAME) snd_play("GAME_ENTRANCE");
    if (world->mode == WORLD_MODE_RACE) {
        world->transition = 1;
        fade_from_screen_to(false, game);
        snd_play("COUNTDOWN");
    }
    world->dt = 0.0;
    world->last_time = clock_now() / 90.0;
    g_last_frame_tick = clock_now();
    return 0;
}

uint8_t world_mode_frame(Game* game) {
    World3D* world = world_current(game);
    if (!world) {
        err_log("World timer", "World not initialized");
        return RUN_FATAL;
    }
    if (net_game()) {
        if (world->transition) pace_frame();
        net_tick_send();
        const uint8_t code = net_tick_step();
        if (code != RUN_GO_ON) return code;
    } else {
        pace_frame();
        const uint8_t code = world_step(world);
        if (code != RUN_GO_ON) return code;
        if (net_may_draw(world)) render_frame(world);
    }
    if (!world_decided && !world_quit) {
        const int r = score_check_end(world);
        if (r == RUN_WON) {
            if (local_player && local_player->gadget) gadget_drop(world, local_player->gadget);
            world_end_game(world);
        }
        if ((r == RUN_WON || r == RUN_LOST) && !game->practice) score_record_career(world);
    }
    return RUN_GO_ON;
}

void world_mode_exit(Game* game, uint8_t) {
    World3D* world = world_current(game);
    if (!world) return;
    drop_gadgets(world);
    world_remove_from_scenes(world);
    world_remove_lights(world);
    team_weapons_off(world);
    Level* level = level_of(game);
    const WorldEntry* next = level ? level_world(level, level->current_world + 1) : nullptr;
    if (next && next->type == WORLD_THREED && !world_quit) return;
    if (player_select_local(game, g_saved_team, g_saved_slot) < 0) {
        game_shutdown();
        plat_exit(-1);
    }
    clip_world_exit();
    game_end_world_hook(g_world_hook);
    g_world_hook = nullptr;
    err_clear_screen();
    snd_stop_all();
}

uint8_t world_step(World3D* world) {
    // A network game's world steps once per lockstep frame; its hash is
    // written for those steps alone, the same on every machine.
    const bool stepped = !net_game() || (!world->net_hold && !world->transition);
    const uint8_t code = step_world(world);
    if (stepped) state_hash_write(world);
    return code;
}

void world_end_game(World3D* world) {
    Game* game = world->game ? world->game : &g_game;
    if (local_player) local_player->control = CONTROL_LOCAL;
    world_decided = 1;
    world->transition = 1;
    fade_from_screen_to(true, game);
    if (Level* level = level_of(game)) snd_stop_music(level->song);
    snd_loop_stop_all();
}

void world_begin_quit(World3D* world) {
    Game* game = world->game ? world->game : &g_game;
    world_quit = 1;
    world->transition = 1;
    fade_from_screen_to(true, game);
}

namespace {

// The developer chords: Left Alt with another key or two.
constexpr int kAlt = 56, kCtrl = 29, kShift = 42;
constexpr int kKeyP = 25, kKeyO = 24, kKey1 = 2, kKeyF1 = 59;
float g_last_debug_test = -1000.0f;

bool held(int a, int b, int c = -1) { return kbd_is_down(a) && kbd_is_down(b) && (c < 0 || kbd_is_down(c)); }

void for_each_player(World3D* world, void (*fn)(Player*)) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j)
            if (Player* p = team_player(team, j)) fn(p);
    }
}

// Another cycle of the world becomes the local player; its clump moves to the
// local cycle's scene slot and the old one's back among the others.
void switch_local(World3D* world, Team* team, uint32_t slot) {
    Player* next = team ? team_player(team, slot) : nullptr;
    if (!next || !next->active || next->world != world || next == local_player) return;
    Game* game = world->game ? world->game : &g_game;
    Player* old = local_player;
    if (player_select_local(game, team->game_index, static_cast<int>(slot)) < 0) return;
    if (old && old->obj.clump) {
        world_scene_remove_clump(old->obj.clump);
        old->obj.scene = static_cast<int>(world->cycle_scene);
        world_scene_add_clump(old->obj.scene, old->obj.clump);
    }
    if (next->obj.clump) {
        world_scene_remove_clump(next->obj.clump);
        next->obj.scene = static_cast<int>(world->my_cycle_scene);
        world_scene_add_clump(next->obj.scene, next->obj.clump);
    }
}

}  // namespace

void world_debug_keys(World3D* world) {
    if (net_game()) return;
    const float now = static_cast<float>(clock_now() / 90.0);
    if (now - g_last_debug_test < 1.0f) return;
    g_last_debug_test = now;
    if (held(kAlt, kKeyP) && local_player) local_player->obj.power = 1.0;
    if (held(kAlt, kKeyO))
        for_each_player(world, [](Player* p) {
            if (p != local_player) p->obj.power = 0.1;
        });
    for (int goal = 0; goal < 3; ++goal) {
        // Only into a goal the world has: a race has none.
        if (!held(kAlt, kCtrl, kKey1 + goal) || world->transition || !local_player ||
            static_cast<uint32_t>(goal) >= world->goal_count)
            continue;
        Team* team = world_team(world, goal);
        if (team && team->active) score_goal_into(world, goal, local_player);
    }
    for (int chord = 0; chord < 6; ++chord)
        if (held(kAlt, kShift, kKeyF1 + chord)) switch_local(world, world_team(world, chord / 2), chord % 2);
}
