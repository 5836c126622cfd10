// The camera, the view and scene effects: the one kit camera showing the
// arena from the local cycle (follow view) or from far above (map view), its
// scrolling backdrop, the stepwise resizing of the view, and a few effects on
// whole models and scenes.
#pragma once

#include "platform/kit3d/rw.h"

#include <cstdint>

struct World3D;

constexpr int VIEW_SCENE_SLOTS = 5;
constexpr int VIEW_SLOT_LIGHTS = 5;

// One scene layer of the view with the lights placed in it.
struct SceneSlot {
    Scene* scene;
    Light* lights[VIEW_SLOT_LIGHTS];
    int light_count;
};

struct ViewState {
    Camera* camera;
    int view_width, view_height;  // current size of the 3D view in pixels
    int max_width, max_height;    // the screen, at most 640 x 480
    float eye[3];                 // follow view: the local cycle's position x 0.1
    float look[3];                // its forward
    float look_up[3];             // its up
    float view_tilt;              // the player's look up and down, degrees
    float view_pan;               // look left and right
    float view_revolve;           // roll of the view
    float shake_roll;             // jolts of crashes, halved every frame
    float shake_tilt;
    Raster* backdrop;             // or null
    uint8_t follow;               // 1 follow view, 0 map view
    SceneSlot slots[VIEW_SCENE_SLOTS];
};

// The one view.
extern ViewState g_view;

// The camera calls of the per-frame placement, the kit's own by default.
// Tests put recorders in their place to see the sequence a view makes.
struct CamKit {
    Camera* (*reset)(Camera* c);
    Camera* (*set_position)(Camera* c, RwReal x, RwReal y, RwReal z);
    Camera* (*set_look_at)(Camera* c, RwReal x, RwReal y, RwReal z);
    Camera* (*set_look_up)(Camera* c, RwReal x, RwReal y, RwReal z);
    Camera* (*pan)(Camera* c, RwReal degrees);
    Camera* (*tilt)(Camera* c, RwReal degrees);
    Camera* (*roll)(Camera* c, RwReal degrees);
    Camera* (*move)(Camera* c, RwReal x, RwReal y, RwReal z);
    Camera* (*set_backdrop_offset)(Camera* c, int x, int y);
};
extern CamKit cam_kit;
extern const CamKit cam_kit_default;

// eye, look and look_up from the local cycle.
void cam_follow_player();
// Places the camera for this frame; look_around adds the player's own view
// angles in the follow view.
void cam_update(World3D* world, int look_around);
// Zeroes the view angles and jolts and forgets the backdrop (once, before any
// backdrop exists).
void cam_reset_angles();
// The image "%s%s" (model folder, name) as the camera's backdrop; "NULL"
// gives null and keeps the current one.
Raster* cam_backdrop_load(ViewState* view, const char* name);
void cam_backdrop_free(ViewState* view);
// The backdrop's offset from the camera's heading: a full turn scrolls it by
// its width, looking up or down moves it vertically.
void cam_backdrop_scroll(ViewState* view);

// One tenth larger or smaller, centred on the screen; 0.
int render_view_grow();
int render_view_shrink();

// The opacity of every polygon of the clump.
Clump* clump_set_opacity(Clump* clump, RwReal opacity);
// Lights 0 and 1 of every scene slot brought up from 0.05 to 1.0, or down to
// 0, one rendered frame per step of 0.05.
void scene_lights_fade_up(World3D* world);
void scene_lights_fade_down(World3D* world);
// Moves every player outward from the arena centre, 25 units per rendered
// frame, until each stands at the arena's scale.
void world_push_players_out(World3D* world);
