// The world's models, scenes, lights and team colours in the 3D kit.
#include "3d_world/ball.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "model/model_error.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <string>

namespace {

// The two scene marks: distinct addresses reserved for the user-data word.
char g_in_scene_mark;
char g_out_of_scene_mark;
void* const kInScene = &g_in_scene_mark;
void* const kOutOfScene = &g_out_of_scene_mark;

// The view's scene slots and the lights recorded in each.
Scene* g_scenes[WORLD_MAX_LAYERS];
Light* g_slot_lights[WORLD_MAX_LAYERS][WORLD_MAX_LIGHTS];
// Written when lights are added and read when they are removed, so removal does not depend on the
// world's light_count staying the same.
uint32_t g_slot_light_count[WORLD_MAX_LAYERS];

// Calls f on the non-null entries. A null array counts as empty, so callers can pass a world's
// arrays without checking them.
template <class T, class F>
void each(T** array, uint32_t count, F f) {
    for (uint32_t i = 0; array && i < count; ++i)
        if (array[i]) f(array[i]);
}

// Visits the players of the non-null teams without looking at their state; a caller that wants
// only active or local ones must filter in f.
template <class F>
void each_player(World3D* world, F f) {
    each(world->teams, world->team_count, [&](Team* team) {
        for (uint32_t j = 0; j < team->player_count; ++j)
            if (Player* player = team_player(team, j)) f(player);
    });
}

// Takes the pointer by reference so that the owner's own field is cleared and no later pass meets
// a released clump.
void destroy(Clump*& clump) {
    rw_clump_destroy(clump);
    clump = nullptr;
}

void destroy(Matrix*& matrix) {
    rw_matrix_destroy(matrix);
    matrix = nullptr;
}

// Team painting: the reference colours that mark a team's parts in models.
struct TeamMark {
    float reference[3];
    // Wider on the channel that is full in the reference, so a slightly dimmed marker colour still
    // counts.
    float tolerance[3];
};
// Indexed by the team's place in the world: 0 green, 1 blue, 2 red. For team 0, (0.01, 0.96, 0)
// matches because green is off by 0.04, under 0.05; (0.03, 1, 0) does not, as red may be off by
// less than 0.02 only.
const TeamMark kTeamMarks[3] = {
    {{0, 1, 0}, {0.02f, 0.05f, 0.02f}},
    {{0, 0, 1}, {0.02f, 0.02f, 0.05f}},
    {{1, 0, 0}, {0.05f, 0.02f, 0.02f}},
};

// What the polygon callback needs, handed through the kit's void pointer. It lives on the stack of
// world_paint_team_colors for the length of the traversal.
struct Paint {
    const Team* team;
    const TeamMark* mark;
    int tag;
};

// A negative component means "keep the polygon's own value", so a team can override some of the
// three and leave the rest to the model.
void set_lighting(Polygon* p, const float lighting[3]) {
    if (lighting[0] >= 0.0f) rw_polygon_set_ambient(p, lighting[0]);
    if (lighting[1] >= 0.0f) rw_polygon_set_diffuse(p, lighting[1]);
    if (lighting[2] >= 0.0f) rw_polygon_set_specular(p, lighting[2]);
}

Polygon* paint_polygon(Polygon* p, void* data) {
    const Paint* paint = static_cast<const Paint*>(data);
    RwReal rgb[3];
    rw_polygon_get_color(p, rgb);
    // One channel out of tolerance leaves the polygon untouched. The negated comparison also turns
    // away a NaN, which would pass a plain "greater or equal" test.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(rgb[i] - paint->mark->reference[i]) < paint->mark->tolerance[i])) return p;
    set_lighting(p, paint->team->lighting);
    rw_polygon_set_color(p, paint->team->colour[0], paint->team->colour[1], paint->team->colour[2]);
    // The reference colour has just been overwritten, so the tag is what lets blacken_polygon find
    // this team's parts later.
    rw_polygon_set_tag(p, paint->tag);
    return p;
}

Clump* paint_clump(Clump* c, void* data) {
    rw_clump_for_all_polygons_data(c, paint_polygon, data);
    return c;
}

Polygon* blacken_polygon(Polygon* p, void* data) {
    if (rw_polygon_get_tag(p) != *static_cast<const int*>(data)) return p;
    // The surface goes to zero along with the colour, which also undoes the lighting values that
    // painting gave the polygon.
    rw_polygon_set_surface(p, 0, 0, 0);
    rw_polygon_set_color(p, 0, 0, 0);
    return p;
}

Clump* blacken_clump(Clump* c, void* data) {
    rw_clump_for_all_polygons_data(c, blacken_polygon, data);
    return c;
}

Polygon* colour_polygon(Polygon* p, void* rgb) { return rw_polygon_set_color_v(p, rgb); }

// A world without a game of its own falls back to the global one. The result can be null, and the
// caller checks for it.
Level* current_level(World3D* world) {
    Game* game = world->game ? world->game : &g_game;
    return game_level(game, game->current_level);
}

}  // namespace

Clump* world_load_clump(const char* file_name) {
    Clump* clump = world_read_model(file_name);
    if (!clump) {
        // The general message is logged on each failure; the second one, with the file name and
        // the reader's text, only when the reader left a nonzero code.
        int code = 0;
        const std::string text = model_error_take_text(&code);
        err_log("loading clump", "Internal 3D kit error");
        if (code) err_log(file_name, ("3D kit error " + std::to_string(code) + ": " + text).c_str());
        return nullptr;
    }
    // The scale matrix is needed for this one transform only and is released straight after it.
    Matrix* scale = rw_matrix_create();
    rw_matrix_scale(scale, 0.1f, 0.1f, 0.1f, RW_REPLACE);
    rw_clump_transform(clump, scale, RW_PRECONCAT);
    rw_matrix_destroy(scale);
    // Set before the clump is handed out, because adding and removing both decide by this mark
    // whether the clump is in a scene.
    rw_clump_set_user_data(clump, kOutOfScene);
    return clump;
}

void world_destroy_clump(Clump* clump) { rw_clump_destroy(clump); }

void world_attach_scenes(Scene* const scenes[WORLD_MAX_LAYERS]) {
    // The pointers are copied, so the caller's array may go away afterwards. A null array empties
    // all the slots.
    for (uint32_t i = 0; i < WORLD_MAX_LAYERS; ++i) g_scenes[i] = scenes ? scenes[i] : nullptr;
}

Scene* world_scene_slot(int slot) {
    return slot >= 0 && static_cast<uint32_t>(slot) < WORLD_MAX_LAYERS ? g_scenes[slot] : nullptr;
}

// Returns the clump only when this call put it into the scene. Null covers a null clump, a bad
// slot, a kit error and a clump that is already in a scene.
Clump* world_scene_add_clump(int slot, Clump* clump) {
    if (!clump) return nullptr;
    if (slot < 0 || static_cast<uint32_t>(slot) >= WORLD_MAX_LAYERS) {
        err_log("Clump addition", "Bad scene index");
        return nullptr;
    }
    // A clump is never added twice. To move one to another slot, remove it first; otherwise this
    // test leaves it where it is.
    if (rw_clump_get_user_data(clump) == kInScene) return nullptr;
    if (!rw_scene_add_clump(g_scenes[slot], clump)) {
        rw_error_take();
        err_log("3D kit", "Error adding clump to scene");
        return nullptr;
    }
    // Marked only after the kit accepted it, so a failed addition is not followed by a removal
    // from a scene it never joined.
    rw_clump_set_user_data(clump, kInScene);
    return clump;
}

Clump* world_scene_remove_clump(Clump* clump) {
    if (!clump) return nullptr;
    // The kit is asked only for clumps marked as in a scene, so removing one that was never added,
    // or removing it twice, does no harm. If the kit fails, the mark stays and the removal can be
    // tried again.
    if (rw_clump_get_user_data(clump) == kInScene && !rw_scene_remove_clump(clump)) {
        rw_error_take();
        err_log("3D kit", "Error removing clump from scene");
        return nullptr;
    }
    rw_clump_set_user_data(clump, kOutOfScene);
    return clump;
}

int world_add_lights(World3D* world) {
    if (!world->lights) return 0;
    for (uint32_t j = 0; j < world->layers && j < WORLD_MAX_LAYERS; ++j) {
        g_slot_light_count[j] = world->light_count;
        for (uint32_t k = 0; k < world->light_count; ++k) {
            Light* light = world->lights[k];
            // Layer 0 uses the world's own lights and each further layer gets copies: with 3
            // layers and 2 lights, the 2 originals and 4 duplicates are recorded.
            if (light && j > 0) light = rw_light_duplicate(light);
            // Recorded even when the slot has no scene attached, so that world_remove_lights still
            // finds the duplicate and destroys it.
            g_slot_lights[j][k] = light;
            if (light && g_scenes[j]) rw_scene_add_light(g_scenes[j], light);
        }
    }
    return 0;
}

int world_remove_lights(World3D* world) {
    // Layer 0 holds the world's own lights, which it keeps for a later entry:
    // they go back to the default scene; the duplicates of the other layers go.
    for (uint32_t j = 0; j < world->layers && j < WORLD_MAX_LAYERS; ++j) {
        for (uint32_t k = 0; k < g_slot_light_count[j] && k < WORLD_MAX_LIGHTS; ++k) {
            Light*& light = g_slot_lights[j][k];
            if (j > 0)
                rw_light_destroy(light);
            else if (light)
                rw_scene_remove_light(light);
            light = nullptr;
        }
        // With the count at zero, a second call finds nothing to release.
        g_slot_light_count[j] = 0;
    }
    return 0;
}

int world_add_to_scenes(World3D* world) {
    // Clumps take successive slots from world_scene, and those beyond the last layer share it.
    // With 3 layers, top is 2 and five clumps get offsets 0, 1, 2, 2, 2.
    const uint32_t top = world->layers > 0 ? world->layers - 1 : 0;
    for (uint32_t i = 0; i < world->clump_count && i < WORLD_MAX_CLUMPS; ++i)
        world_scene_add_clump(static_cast<int>(world->world_scene + (i < top ? i : top)), world->clumps[i]);
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (!ball) continue;
        ball_make_marker(world, ball);
        // A ball waiting at a faceoff stays out of the scene. For the others a null result is
        // fatal, and that includes a ball already in a scene, so balls must have been removed
        // before the world is entered again.
        if (ball->obj.clump && !ball->at_faceoff && !world_scene_add_clump(ball->obj.scene, ball->obj.clump)) {
            err_log("Loading world", "Could not add ball clump to scene");
            return -1;
        }
    }
    // From here on a clump that cannot be added is at most logged, and the world still starts
    // without it.
    each(world->power_sources, world->power_count,
         [](PowerSource* source) { world_scene_add_clump(source->scene, source->clump); });
    each(world->goals, world->goal_count, [](Goal* goal) {
        world_scene_add_clump(goal->scene, goal->clump);
        world_scene_add_clump(goal->score_scene, goal->score_clump);
    });
    // A faceoff's model is drawn in its scene slot too.
    each(world->faceoffs, world->faceoff_count,
         [](Faceoff* faceoff) { world_scene_add_clump(faceoff->scene, faceoff->clump); });
    each_player(world, [world](Player* player) {
        if (player->active && player->world == world && player->obj.clump && player->control != CONTROL_REMOTE)
            world_scene_add_clump(player->obj.scene, player->obj.clump);
    });
    each(world->gadgets, world->gadget_count,
         [](Gadget* gadget) { world_scene_add_clump(gadget->obj.scene, gadget->obj.clump); });
    // The shape may have no such hook. On a failure here or at a ball, the clumps added so far
    // stay in their scenes; world_mode_enter then calls world_remove_from_scenes.
    if (world->shape_ops.show_sections && world->shape_ops.show_sections(world) < 0) return -1;
    return 1;
}

// Goes through everything that might be in a scene, without repeating the conditions used when
// adding; the marks make the extra removals harmless.
int world_remove_from_scenes(World3D* world) {
    for (uint32_t i = 0; i < world->clump_count && i < WORLD_MAX_CLUMPS; ++i) world_scene_remove_clump(world->clumps[i]);
    if (Level* level = current_level(world)) {
        level->world_clumps[0] = world->clumps[0];
        level->world_clumps[1] = world->clumps[1];
    }
    each(world->balls, world->ball_count, [](Ball* ball) {
        world_scene_remove_clump(ball->obj.clump);
        world_scene_remove_clump(ball->marker);
    });
    each(world->power_sources, world->power_count, [](PowerSource* source) {
        world_scene_remove_clump(source->clump);
        for (int32_t i = 0; source->beams && i < source->beam_count; ++i)
            world_scene_remove_clump(source->beams[i].beam_clump);
    });
    each(world->goals, world->goal_count, [](Goal* goal) {
        world_scene_remove_clump(goal->clump);
        world_scene_remove_clump(goal->score_clump);
    });
    each(world->faceoffs, world->faceoff_count, [](Faceoff* faceoff) { world_scene_remove_clump(faceoff->clump); });
    each_player(world, [](Player* player) { world_scene_remove_clump(player->obj.clump); });
    each(world->gadgets, world->gadget_count, [](Gadget* gadget) { world_scene_remove_clump(gadget->obj.clump); });
    // Runs last, so the clumps above have been taken out even when the shape reports an error.
    if (world->shape_ops.hide_sections && world->shape_ops.hide_sections(world) < 0) return -1;
    return 1;
}

int world_destroy_clumps(World3D* world) {
    // Covers the whole array rather than clump_count entries; a null slot does nothing.
    for (uint32_t i = 0; i < WORLD_MAX_CLUMPS; ++i) destroy(world->clumps[i]);
    each(world->balls, world->ball_count, [](Ball* ball) {
        destroy(ball->obj.clump);
        destroy(ball->marker);
    });
    each(world->power_sources, world->power_count, [](PowerSource* source) { destroy(source->clump); });
    each(world->goals, world->goal_count, [](Goal* goal) {
        destroy(goal->clump);
        destroy(goal->score_clump);
    });
    each(world->faceoffs, world->faceoff_count, [](Faceoff* faceoff) { destroy(faceoff->clump); });
    each(world->gadgets, world->gadget_count, [](Gadget* gadget) { destroy(gadget->obj.clump); });
    return 1;
}

void world_free_matrices(World3D* world) {
    each(world->balls, world->ball_count, [](Ball* ball) { destroy(ball->obj.matrix); });
    each(world->goals, world->goal_count, [](Goal* goal) { destroy(goal->matrix); });
    each(world->power_sources, world->power_count, [](PowerSource* source) {
        // The beams are turned off while the source still has its matrix.
        power_beams_off(source);
        destroy(source->matrix);
    });
    each(world->gadgets, world->gadget_count, [](Gadget* gadget) { destroy(gadget->obj.matrix); });
}

void world_paint_team_colors(World3D* world) {
    for (int t = 0; t < 3; ++t) {
        const Team* team = world_team(world, t);
        if (!team) continue;
        // Tags start at 1, so team 0 gets tag 1 and team 2 gets tag 3. world_blacken_team computes
        // the same number from the team's slot, and the two must stay in step.
        Paint paint{team, &kTeamMarks[t], t + 1};
        for (uint32_t i = 0; i < world->clump_count && i < WORLD_MAX_CLUMPS; ++i)
            if (world->clumps[i]) rw_clump_for_all_clumps_data(world->clumps[i], paint_clump, &paint);
    }
}

void world_blacken_team(World3D* world, Team* team) {
    if (!team) return;
    // Matches only polygons that world_paint_team_colors has tagged, so painting has to come
    // first. The team in slot 1 looks for tag 2.
    int tag = team->slot + 1;
    for (uint32_t i = 0; i < world->clump_count && i < WORLD_MAX_CLUMPS; ++i)
        if (world->clumps[i]) rw_clump_for_all_clumps_data(world->clumps[i], blacken_clump, &tag);
}

Clump* clump_paint(Clump* clump, float r, float g, float b) {
    RwReal rgb[3] = {r, g, b};
    // Paints the polygons of this clump in a single pass, without the walk over the clump
    // hierarchy that team painting makes. A null clump is passed back as null.
    if (clump) rw_clump_for_all_polygons_data(clump, colour_polygon, rgb);
    return clump;
}
