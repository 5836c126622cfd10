// The kit's display device: opening and closing, size and palette queries,
// the pointer read from the host's mouse, and screen read-back. The display
// is the PC screen that the video card also draws into.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/host/host.h"
#include "platform/kit3d/kit_internal.h"
#include "platform/pc/screen.h"

namespace {

// Keeps the display device's state at file scope and answers opening, queries, pointer control and
// screen read-back from it. rw_open checks the options, stores the size, resets the pointer and
// prepares the palette and default scene before raising the open flag, which the query, control
// and read-back calls test first or right after a null check. Pointer calls scale the host mouse
// position to the shown screen, add a stored offset and clamp to stored limits. rw_close destroys
// the remaining objects in dependency order, then drops the flag.
bool g_open = false;
int g_width = 320, g_height = 200;
// Left, top, right, bottom. Right and bottom are exclusive: with these defaults the pointer stops
// at 319, 199.
int g_limits[4] = {0, 0, 320, 200};
int g_pointer_image[5] = {0, 0, 0, 0, 0};
int g_offset_x = 0, g_offset_y = 0;  // pointer moved by the game, relative to the host's

// Copies bytes, so the block needs no alignment. A null block, or one too short for the index,
// reads as 0; index 1 needs 8 bytes.
int read_int(const void* block, int size, int index) {
    int v = 0;
    if (block && size >= (index + 1) * 4) std::memcpy(&v, static_cast<const uint8_t*>(block) + index * 4, 4);
    return v;
}

void write_ints(void* block, const int* v, int n) { std::memcpy(block, v, static_cast<size_t>(n) * 4); }

// The DOS mouse device's button word: 2 while the left button is down, 8 for
// the right, 32 for the middle.
unsigned dos_buttons(unsigned host_buttons) {
    return ((host_buttons & 1u) ? 2u : 0u) | ((host_buttons & 2u) ? 8u : 0u) | ((host_buttons & 4u) ? 32u : 0u);
}

// The pointer follows the host's mouse over the screen as it is now shown
// (the menus show 640x480 while play may be 320x200).
void pointer_position(int* x, int* y, unsigned* buttons) {
    const HostMouse m = host_mouse_read(false);
    // Multiplying before dividing loses only the final fraction: on a screen half of
    // PC_SCREEN_MAX_W wide, host x 101 becomes 50.
    int px = m.x * pc_screen_width() / PC_SCREEN_MAX_W + g_offset_x;
    int py = m.y * pc_screen_height() / PC_SCREEN_MAX_H + g_offset_y;
    // std::clamp needs its upper bound at or above the lower. Limits with right equal to left, say
    // 100 and 100, therefore pin the pointer at 100.
    px = std::clamp(px, g_limits[0], std::max(g_limits[0], g_limits[2] - 1));
    py = std::clamp(py, g_limits[1], std::max(g_limits[1], g_limits[3] - 1));
    *x = px;
    *y = py;
    *buttons = dos_buttons(m.buttons);
}

}  // namespace

int rw_open(const char* device, int* error, int option_count, const RwOpenOption* options) {
    auto refuse = [&](int code) {
        if (error) *error = code;
        return 0;
    };
    if (!device || strcasecmp(device, "DOSMOUSE") != 0) return refuse(1);
    int w = 320, h = 200, depth = 8, first = 0, last = 255;
    // A null option list keeps the defaults, unknown codes are skipped, and a code given twice
    // takes its last value.
    for (int i = 0; options && i < option_count; ++i) {
        switch (options[i].code) {
        case RW_OPT_WIDTH: w = options[i].value; break;
        case RW_OPT_HEIGHT: h = options[i].value; break;
        case RW_OPT_DEPTH: depth = options[i].value; break;
        case RW_OPT_FIRST_FREE: first = options[i].value; break;
        case RW_OPT_LAST_FREE: last = options[i].value; break;
        default: break;
        }
    }
    // These checks come before the first store, so a request refused here leaves the device state
    // as it was.
    if (w <= 0 || h <= 0 || w > PC_SCREEN_MAX_W || h > PC_SCREEN_MAX_H || depth != 8) return refuse(1);
    if (first < 0 || last > 255 || first > last) return refuse(1);
    g_width = w;
    g_height = h;
    g_limits[0] = 0;
    g_limits[1] = 0;
    g_limits[2] = w;
    g_limits[3] = h;
    g_offset_x = g_offset_y = 0;
    pc_screen_set_size(w, h);
    palette_set_free_range(first, last);
    palette_load_from_dac();
    if (!scene_default_make()) return refuse(1);
    g_open = true;
    if (error) *error = 0;
    return 1;
}

int rw_close() {
    // Every object still alive goes with the kit; top-level clumps take
    // their children.
    while (Camera* c = kit_cameras().head) rw_camera_destroy(c);
    // Destroying a clump also takes its children out of the list, so a saved next pointer could be
    // stale. The scan starts again from the head after each one.
    for (bool again = true; again;) {
        again = false;
        for (Clump* c = kit_clumps().head; c; c = c->list_next)
            if (!c->parent) {
                rw_clump_destroy(c);
                again = true;
                break;
            }
    }
    kit_free_scenes();
    while (Polygon* p = kit_polygons().head) rw_polygon_destroy(p);
    while (VertexArray* v = kit_vertex_arrays().head) {
        // No live clump is left by now, so a remaining taken_by would name a destroyed one; it is
        // cleared before the destroy call can look at it.
        v->taken_by = nullptr;
        rw_vertex_array_destroy(v);
    }
    while (Raster* r = kit_rasters().head) rw_raster_destroy(r);
    for (Texture* t = kit_textures().head; t;) {
        // Read before the destroy call, which may free the texture. One still in use can stay
        // listed, so this is a single walk and not a loop until the list is empty.
        Texture* next = t->list_next;
        rw_texture_destroy(t);
        t = next;
    }
    kit_free_materials_state();
    while (Material* m = kit_materials().head) {
        // Whatever count the users left, the next unref becomes the last one, which lets the loop
        // reach an empty list.
        m->refs = 1;
        material_unref(m);
    }
    // Textures held back by users go only now, after the materials that could point at them.
    while (Texture* t = kit_textures().head) {
        t->refs = 1;
        texture_unref(t);
    }
    kit_free_matrices();
    render_release_buffers();
    g_open = false;
    return 1;
}

int rw_is_open() { return g_open ? 1 : 0; }

// Each answer is one 4-byte int, except the palette, which is copied straight out and needs 768
// bytes. An unknown code is reported before the size is looked at.
int rw_device_query(int code, void* out, int size) {
    if (!out) return rw_error_set(RW_ERR_NULL);
    if (!g_open) return rw_error_set(RW_ERR_NOT_OPEN);
    int v;
    switch (code) {
    case RW_OPT_WIDTH: v = g_width; break;
    case RW_OPT_HEIGHT: v = g_height; break;
    case RW_OPT_DEPTH: v = 8; break;
    case RW_QUERY_FIRST_FREE: v = palette_first_free(); break;
    case RW_QUERY_LAST_FREE: v = palette_last_free(); break;
    case RW_QUERY_PALETTE:
        if (size < 768) return rw_error_set(RW_ERR_BAD_VALUE);
        std::memcpy(out, pc_screen_dac(), 768);
        return 1;
    default: return rw_error_set(RW_ERR_BAD_MODE);
    }
    if (size < 4) return rw_error_set(RW_ERR_BAD_VALUE);
    std::memcpy(out, &v, 4);
    return 1;
}

int rw_device_control(int code, int /*value*/, void* block, int size) {
    if (!g_open) return rw_error_set(RW_ERR_NOT_OPEN);
    switch (code) {
    case RW_CTL_POINTER_LIMITS:
        if (!block || size < 16) return rw_error_set(RW_ERR_BAD_VALUE);
        for (int i = 0; i < 4; ++i) g_limits[i] = read_int(block, size, i);
        return 1;
    case RW_CTL_POINTER_IMAGE:
        if (!block || size < 20) return rw_error_set(RW_ERR_BAD_VALUE);
        for (int i = 0; i < 5; ++i) g_pointer_image[i] = read_int(block, size, i);
        return 1;
    case RW_CTL_POINTER_SET: {
        if (!block || size < 8) return rw_error_set(RW_ERR_BAD_VALUE);
        const HostMouse m = host_mouse_read(false);
        // Stores the gap between the wanted place and the scaled host position; the host's mouse
        // is not moved. With the host at 50 and 200 asked for, the offset is 150, and a host move
        // to 60 then reads 210. Limits apply on reading, not here.
        g_offset_x = read_int(block, size, 0) - m.x * pc_screen_width() / PC_SCREEN_MAX_W;
        g_offset_y = read_int(block, size, 1) - m.y * pc_screen_height() / PC_SCREEN_MAX_H;
        return 1;
    }
    case RW_CTL_POINTER_READ: {
        if (!block || size < 12) return rw_error_set(RW_ERR_BAD_VALUE);
        int x, y;
        unsigned b;
        pointer_position(&x, &y, &b);
        const int v[3] = {x, y, static_cast<int>(b)};
        write_ints(block, v, 3);
        return 1;
    }
    case RW_CTL_POINTER_MOTION: {
        if (!block || size < 12) return rw_error_set(RW_ERR_BAD_VALUE);
        // Motion is passed on as the host gives it, without the scaling, offset or limits used for
        // positions.
        const HostMouse m = host_mouse_read(true);
        const int v[3] = {m.dx, m.dy, static_cast<int>(dos_buttons(m.buttons))};
        write_ints(block, v, 3);
        return 1;
    }
    default: return rw_error_set(RW_ERR_BAD_MODE);
    }
}

int rw_device_read_screen(int x, int y, int w, int h, void* out) {
    if (!out) return rw_error_set(RW_ERR_NULL);
    if (!g_open) return rw_error_set(RW_ERR_NOT_OPEN);
    // Bounds come from the screen as now shown, not the size given at opening. A zero width or
    // height passes and copies nothing.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > pc_screen_width() || y + h > pc_screen_height())
        return rw_error_set(RW_ERR_BAD_VALUE);
    const uint8_t* s = pc_screen_pixels();
    const int pitch = pc_screen_pitch();
    // Rows are packed without gaps, so the caller must supply w x h bytes: for a 4x2 area the
    // second row lands at out + 4, whatever the screen's pitch.
    for (int j = 0; j < h; ++j)
        std::memcpy(static_cast<uint8_t*>(out) + static_cast<size_t>(j) * static_cast<size_t>(w), s + (y + j) * pitch + x,
                    static_cast<size_t>(w));
    return 1;
}
