// The 3D kit's start-up and shut-down for the game's view, and per-frame
// rendering.
#include "3d_world/render.h"

#include "3d_world/ball.h"
#include "3d_world/camera.h"
#include "3d_world/hud.h"
#include "3d_world/player.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "core/options.h"
#include "devices/plat.h"
#include "devices/vid.h"
#include "model/model.h"
#include "model/model_error.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/kit3d/rw.h"

#include <cstdio>
#include <string>

// Opens the 3D kit for the game's view, draws its frames and closes the kit again. render_init
// keeps a fixed order because later steps need earlier ones: the open device gives the screen
// size, and the size gives the camera and its first view. The camera and scene slots live in
// g_view, the sizes and matrices in the globals here. render_frame places the camera, draws the
// models and scenes and lays the HUD on top. render_shutdown also copes with a start that stopped
// halfway.
int screen_width = 0;
int screen_height = 0;
int screen_half_width = 0;
int screen_half_height = 0;
int view_tenths = 10;
int scenes_made = 0;
Matrix* scale_matrix = nullptr;
Matrix* work_matrix = nullptr;
uint8_t deep_colour = 0;
PaletteEntry palette[PALETTE_ENTRIES];
int palette_first = 0;
int palette_count = 0;

namespace {

// The near clip while the level's drawn-first models are drawn is the eye's
// height; the scenes then clip close to the camera.
constexpr RwReal kSceneNearClip = 0.025f;

// Set once model_open has succeeded, so that close_kit closes the reader only if it was opened.
bool g_model_open = false;

void print_open_failure(int code) {
    switch (code) {
    case 1:
        std::printf("%s%s%s%s", "The installed VESA card is unable to switch to the resolution", " requested.\n",
                    "Either install a different video adapter or use a ", "supported video mode.");
        break;
    case 2:
        std::printf("%s%s%s", "A VESA bios is unavailable on this machine.\n",
                    "Either use a VESA compatible Video Adapter or install a ", "VESA bios emulation TSR.\n");
        break;
    case 3:
        std::printf("%s%s%s", "The VESA bios on this machine is not of high enough version ",
                    "to function\ncorrectly with the 3D kit. Use a version 1.0 or", " higher VESA bios or TSR.\n");
        break;
    case 4:
        std::printf("%s%s", "No Microsoft compatible mouse driver present.\n",
                    "Install a microsoft compatible mouse driver and try again.\n");
        break;
    default: std::printf("Unknown Error! <%i>\n", code); break;
    }
}

int query(int code) {
    int32_t value = 0;
    rw_device_query(code, &value, sizeof value);
    return value;
}

// The reader closes before the kit. Each has its own test, so this also serves when only the kit
// was opened, and a second call does nothing.
void close_kit() {
    if (g_model_open) model_close();
    g_model_open = false;
    if (rw_is_open()) rw_close();
}

void destroy_scenes() {
    for (SceneSlot& slot : g_view.slots) {
        rw_scene_destroy(slot.scene);
        slot.scene = nullptr;
        slot.light_count = 0;
    }
    // The world is told too, so that it does not go on using destroyed scenes.
    world_attach_scenes(nullptr);
    scenes_made = 0;
}

// Everything the camera holds goes, then the kit closes.
void release_camera_and_kit() {
    destroy_scenes();
    cam_backdrop_free(&g_view);
    rw_camera_destroy(g_view.camera);
    g_view.camera = nullptr;
    close_kit();
}

bool open_kit() {
    RwOpenOption options[3] = {{RW_OPT_WIDTH, 320}, {RW_OPT_HEIGHT, 200}, {RW_OPT_DEPTH, 8}};
    view_tenths = 10;
    if (play_video_mode == VID_MODE_640X480) {
        options[0].value = 640;
        options[1].value = 480;
        view_tenths = 6;
    }
    int error = 0;
    if (!rw_open("DOSMOUSE", &error, 3, options)) {
        print_open_failure(error);
        return false;
    }
    if (!model_open()) {
        std::printf("Error starting the model reader\n");
        err_log("3D kit", ("Couldn't start the model reader: " + model_error_take_text()).c_str());
        close_kit();
        return false;
    }
    g_model_open = true;
    model_set_shape_path(".", MODEL_PATH_PREPEND);
    return true;
}

// The sizes come from the open device, not from the options requested. The maximum is capped at
// 640x480 and the first view at 384x288: a 320x200 screen uses 320x200 for both.
void take_screen_size() {
    screen_height = query(RW_OPT_HEIGHT);
    screen_width = query(RW_OPT_WIDTH);
    screen_half_width = screen_width / 2;
    screen_half_height = screen_height / 2;
    plat_set_mouse_centre(screen_half_width, screen_half_height);
    g_view.follow = 1;
    g_view.max_width = screen_width < 640 ? screen_width : 640;
    g_view.max_height = screen_height < 480 ? screen_height : 480;
    deep_colour = query(RW_OPT_DEPTH) > 8 ? 1 : 0;
    g_view.view_width = g_view.max_width < 384 ? g_view.max_width : 384;
    g_view.view_height = g_view.max_height < 288 ? g_view.max_height : 288;
}

// The camera with its first view; false when the camera cannot be made.
bool make_camera() {
    g_view.camera = rw_camera_create(g_view.max_width, g_view.max_height, nullptr);
    if (!g_view.camera) {
        // The code is taken before close_kit, while the kit that holds it is still open.
        const int code = rw_error_take();
        close_kit();
        std::printf(code == RW_ERR_NO_MEMORY ? "Insufficient memory to create the 3D kit camera\n"
                                             : "Error creating the 3D kit camera\n");
        return false;
    }
    g_view.backdrop = nullptr;
    return true;
}

bool set_first_view() {
    Camera* cam = g_view.camera;
    rw_camera_set_background(cam, 0.0f, 0.0f, 0.0f);
    // Centres the view: 384x288 on a 640x480 screen gives x = 128 and y = 96.
    const int x = static_cast<int>(0.5 * (screen_width - g_view.view_width));
    int y = static_cast<int>(0.5 * (screen_height - g_view.view_height));
    // If the net overlay reaches below y, the view starts under it and takes the remaining height:
    // 120 rows give y = 120 and view_height = 480 - 120 = 360.
    if (net_game() && net_overlay_height() > y) {
        y = net_overlay_height();
        g_view.view_height = g_view.max_height - y;
    }
    rw_camera_set_viewport(cam, x, y, g_view.view_width, g_view.view_height);
    // The view window takes the viewport's proportions, 288 / 384 = 0.75, so it must be worked out
    // after the overlay has changed the height.
    const RwReal aspect = static_cast<RwReal>(g_view.view_height) / static_cast<RwReal>(g_view.view_width);
    if (!rw_camera_set_viewwindow(cam, 1.0f, aspect)) {
        err_log("Camera", "Error setting viewwindow");
        return false;
    }
    return true;
}

bool make_scenes() {
    Scene* scenes[VIEW_SCENE_SLOTS] = {};
    for (int i = 0; i < VIEW_SCENE_SLOTS; ++i) {
        g_view.slots[i].light_count = 0;
        g_view.slots[i].scene = scenes[i] = rw_scene_create();
        if (!scenes[i]) {
            rw_error_take();
            // The scenes made so far are already in g_view.slots, where the release finds them.
            release_camera_and_kit();
            std::printf("Error creating the 3D kit scenes\n");
            return false;
        }
    }
    world_attach_scenes(scenes);
    scenes_made = 1;
    return true;
}

bool make_matrices() {
    scale_matrix = rw_matrix_create();
    if (scale_matrix) rw_matrix_scale(scale_matrix, 0.1f, 0.1f, 0.1f, RW_REPLACE);
    work_matrix = rw_matrix_create();
    if (!scale_matrix || !work_matrix) {
        err_log("3D kit", "Couldn't create matrix");
        return false;
    }
    return true;
}

void make_palette() {
    color_game_palette(palette);
    const int first = query(RW_QUERY_FIRST_FREE);
    const int last = query(RW_QUERY_LAST_FREE);
    palette_first = first;
    // Both ends count: first 10 and last 245 give 236 entries. The first two of them become black
    // and white if both lie inside the palette.
    palette_count = last - first + 1;
    if (first >= 0 && first + 1 < PALETTE_ENTRIES && palette_count >= 2) {
        palette[first].r = palette[first].g = palette[first].b = 0;
        palette[first + 1].r = palette[first + 1].g = palette[first + 1].b = 255;
    }
}

Level* current_level(const World3D* world) {
    Game* game = world->game ? world->game : &g_game;
    return game_level(game, game->current_level);
}

// The level's drawn-first models and the balls rising at a faceoff or held in
// a goal, drawn outside the scenes.
void render_direct(World3D* world) {
    if (Level* level = current_level(world))
        for (Clump* clump : level->world_clumps)
            if (clump) rw_clump_render(clump);
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (ball && ball->in_play && (ball->in_goal || ball->at_faceoff) && ball->obj.clump)
            rw_clump_render(ball->obj.clump);
    }
}

}  // namespace

// Stops with -1 at the first step that fails. A failure in the view, the matrices or the video
// mode leaves the kit open, and render_shutdown can then release what was made.
int render_init() {
    if (!open_kit()) return -1;
    take_screen_size();
    if (!make_camera()) return -1;
    if (!set_first_view()) return -1;
    cam_reset_angles();
    if (!make_scenes()) return -1;
    if (!make_matrices()) return -1;
    make_palette();
    // A mode the card cannot show is a failure, not a black screen.
    if (!vid_set_mode(play_video_mode)) {
        err_log("VidMode", "The video card cannot show the video mode chosen for play.");
        return -1;
    }
    return 0;
}

// The matrices go while the kit is still open. If a failed start has already closed it, the camera
// and backdrop pointers are only cleared.
void render_shutdown() {
    rw_matrix_destroy(scale_matrix);
    rw_matrix_destroy(work_matrix);
    scale_matrix = work_matrix = nullptr;
    if (rw_is_open()) release_camera_and_kit();
    g_view.camera = nullptr;
    g_view.backdrop = nullptr;
    scenes_made = 0;
}

void render_frame(World3D* world) {
    Camera* cam = g_view.camera;
    if (!cam || !world) return;
    rw_camera_begin_update(cam, 0);
    if (!(g_view.follow && world->contained)) rw_camera_clear(cam);
    cam_follow_player();
    cam_update(world, 1);
    if (world->layers >= 2) {
        // The offset is in world units: an eye height of 2.5 clips at 0.25 in the kit.
        const double eye_up = local_player ? local_player->eye_offsets[1] * 0.1 : 0.0;
        // The kit keeps its clip when the eye sits at or under the cycle.
        if (eye_up > 0.0) rw_camera_set_near_clip(cam, static_cast<RwReal>(eye_up));
        render_direct(world);
        // Set back before the scenes are drawn, or objects closer than the eye's height would be
        // cut away.
        rw_camera_set_near_clip(cam, kSceneNearClip);
        for (uint32_t i = 0; i < world->layers && i < VIEW_SCENE_SLOTS; ++i)
            if (g_view.slots[i].scene) rw_scene_render(g_view.slots[i].scene);
    } else if (g_view.slots[0].scene) {
        rw_scene_render(g_view.slots[0].scene);
    }
    rw_camera_end_update(cam);
    // The HUD is drawn after the camera's update has ended and before the picture is shown, so
    // both appear together.
    hud_draw(world);
    rw_camera_show(cam, 0);
}
