// The 3D kit drawing a representative frame of play: the inside of a sphere
// arena (the camera riding near its surface), nine cycles, three balls, three
// goals and a backdrop, about 5,000 polygons, lit, flat and smooth, part
// textured. Frames per second at 640x480 and 320x200; the "allocs" counter
// must stay 0 (nothing is allocated per frame).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/host/host.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/screen.h"
#include <string>

namespace {

// An atomic, since operator new may run on any thread. Its constant initialization means
// allocations made by other static initializers are already counted. It sits in a namespace block
// of its own because the replacement operators below must be at global scope.
std::atomic<long> g_allocs{0};

}  // namespace

// Counting allocations: operator new and delete over malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    // Relaxed order is enough: only the total matters, and no other data is published through it.
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    // A request for zero bytes must still give a non-null pointer, while malloc(0) may return
    // null, which would be taken here for a failure.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Fills ten colour ramps of 23 shades at indices 10 to 239 (the last is 10 + 9 * 23 + 22) and
// leaves the other entries black.
void palette() {
    RwPaletteEntry pal[256];
    const float hues[10][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                               {0, 1, 1}, {1, 0, 1}, {1, .5f, 0}, {.6f, .4f, .2f}, {.5f, .5f, 1}};
    for (auto& e : pal) e = {0, 0, 0, 0};
    for (int r = 0; r < 10; ++r)
        for (int k = 0; k < 23; ++k) {
            // The first 17 shades scale the hue up from black; the last six hold it at full
            // strength and blend towards white. For red, k = 22 gives t = 6/7, so the entry is
            // (255, 218, 218).
            const float v = k < 17 ? k / 17.0f : 1.0f, t = k < 17 ? 0.0f : (k - 16) / 7.0f;
            auto c = [&](float h) { return static_cast<uint8_t>(255.0f * (h * v + (1.0f - h * v) * t)); };
            pal[10 + r * 23 + k] = {c(hues[r][0]), c(hues[r][1]), c(hues[r][2]), 0};
        }
    rw_palette_set_entries(0, 256, pal, 0);
}

// Leaves the new material pushed on return. The ellipsoid() call that follows builds its polygons
// under it and pops it, so the two must be called in pairs, in that order.
Material* material(float r, float g, float b, int sampling, Texture* tex) {
    rw_material_push();
    Material* m = rw_material_make_private();
    rw_material_set_color(m, r, g, b);
    rw_material_set_surface(m, 0.3f, 0.7f, sampling == RW_VERTEX ? 0.4f : 0.0f);
    rw_material_set_light_sampling(m, sampling);
    rw_material_set_texture(m, tex);
    return m;
}

// A sphere (or ellipsoid) of rings x segs quads, faces outward or inward.
Clump* ellipsoid(float rx, float ry, float rz, int rings, int segs, bool inward, float uv_repeat) {
    Clump* c = rw_clump_create((rings + 1) * segs, rings * segs);
    // Both ends of the range are included, so there are rings + 1 rows. At the first and last row
    // the segs vertices fall together at a pole, and the quads there narrow to triangles.
    for (int r = 0; r <= rings; ++r) {
        const double th = 3.14159265358979 * r / rings;
        for (int s = 0; s < segs; ++s) {
            const double ph = 2 * 3.14159265358979 * s / segs;
            const int i = rw_clump_add_vertex(c, static_cast<float>(rx * std::sin(th) * std::cos(ph)),
                                              static_cast<float>(ry * std::cos(th)),
                                              static_cast<float>(rz * std::sin(th) * std::sin(ph)));
            if (uv_repeat > 0)
                rw_clump_set_vertex_uv(c, i, static_cast<float>(uv_repeat * s / segs), static_cast<float>(uv_repeat * r / rings));
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segs; ++s) {
            // Polygon indices count from one, in the order the vertices were added. The modulo
            // closes each ring: with 48 segments, row 0 and s = 47 give a = 48 and b = 1, so the
            // quad is 48, 1, 49, 96.
            const int a = r * segs + s + 1, b = r * segs + (s + 1) % segs + 1;
            int idx[4] = {a, b, b + segs, a + segs};
            // Swapping two opposite corners reverses the winding, which turns the face towards the
            // inside, where the arena's camera is.
            if (inward) std::swap(idx[1], idx[3]);
            rw_clump_add_polygon(c, 4, idx);
        }
    rw_clump_finish(c);
    rw_material_pop();
    return c;
}

// Draws a checkerboard of 8 by 8 squares straight in palette indices, 40 to 47 in one kind of
// square and 150 to 157 in the other.
Texture* make_texture(int size) {
    Raster* r = rw_raster_create(size, size, 8);
    uint8_t* px = rw_raster_lock(r);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) px[y * size + x] = static_cast<uint8_t>(((x / 8 + y / 8) & 1) ? 40 + (x & 7) : 150 + (y & 7));
    Texture* t = rw_texture_create(r);
    rw_raster_destroy(r);
    return t;
}

struct Arena {
    Camera* cam = nullptr;
    Scene* scene = nullptr;
    Raster* backdrop = nullptr;
    std::vector<Clump*> clumps;
    std::vector<Matrix*> matrices;
    int polygons = 0;

    // Takes a finished clump into the scene and adds its polygons to the total that run() reports.
    // The scene must exist before the first call.
    void place(Clump* c, float x, float y, float z, float turn) {
        Matrix* m = rw_matrix_create();
        rw_matrix_rotate(m, 0, 1, 0, turn, RW_REPLACE);
        // The move is applied after the turn, so the clump spins about its own centre; in the
        // other order it would swing around the world's vertical axis.
        rw_matrix_translate(m, x, y, z, RW_POSTCONCAT);
        rw_clump_transform(c, m, RW_REPLACE);
        matrices.push_back(m);
        rw_scene_add_clump(scene, c);
        clumps.push_back(c);
        polygons += rw_clump_polygon_count(c);
    }

    Arena(int w, int h, bool textured) {
        ::setenv("VARNO_HOST", "headless", 0);  // drawing only; nothing is shown
        host_open();
        int err = 0;
        const RwOpenOption opts[3] = {{RW_OPT_WIDTH, w}, {RW_OPT_HEIGHT, h}, {RW_OPT_DEPTH, 8}};
        rw_open("DOSMOUSE", &err, 3, opts);
        palette();
        cam = rw_camera_create(w, h, nullptr);
        // The window's height follows the screen's shape, 0.75 at 640x480 and 0.625 at 320x200.
        rw_camera_set_viewwindow(cam, 1.0f, static_cast<float>(h) / static_cast<float>(w));
        rw_camera_set_near_clip(cam, 0.025f);
        scene = rw_scene_create();
        Texture* tex = textured ? make_texture(64) : nullptr;
        backdrop = rw_raster_create(w * 2, h, 8);
        uint8_t* bp = rw_raster_lock(backdrop);
        // Horizontal bands: the index depends only on the row and repeats every 16 rows, from 200
        // to 215, which all lie in the ninth colour ramp of palette().
        for (int i = 0; i < w * 2 * h; ++i) bp[i] = static_cast<uint8_t>(200 + (i / (w * 2)) % 16);
        rw_camera_set_backdrop(cam, backdrop);

        // The arena: camera inside a sphere of radius 50, riding near its bottom.
        material(0.6f, 0.6f, 0.7f, RW_FACET, tex);
        place(ellipsoid(50, 50, 50, 40, 48, true, 16), 0, 0, 0, 0);
        // Nine cycles fan out ahead of the camera in red, green and blue by turns, the odd ones
        // textured when textures are on. The angle runs from -1.4 to 1.4: i = 4 has angle 0 and
        // stands at x = 0, z = 15. With the arena's 1920 quads, 2160 here, 480 for the balls and
        // 288 for the goals, the scene has 4848 polygons.
        for (int i = 0; i < 9; ++i) {
            material(i % 3 == 0 ? 1.f : 0.2f, i % 3 == 1 ? 1.f : 0.2f, i % 3 == 2 ? 1.f : 0.2f, RW_VERTEX,
                     textured && i % 2 ? tex : nullptr);
            const float a = static_cast<float>(i) * 0.35f - 1.4f;
            place(ellipsoid(0.6f, 0.35f, 1.2f, 12, 20, false, textured ? 2.0f : 0.0f), std::sin(a) * (4 + i),
                  -46.5f + 0.1f * i, 8 + std::cos(a) * (3 + i), 20.0f * i);
        }
        for (int i = 0; i < 3; ++i) {
            material(1, 1, 0, RW_VERTEX, nullptr);
            place(ellipsoid(0.5f, 0.5f, 0.5f, 10, 16, false, 0), -3.0f + 3.0f * i, -46.0f, 12.0f + 2 * i, 0);
        }
        for (int i = 0; i < 3; ++i) {
            material(1, 0, 1, RW_FACET, nullptr);
            place(ellipsoid(2.0f, 1.5f, 0.3f, 8, 12, false, 0), -12.0f + 12.0f * i, -45.0f, 30.0f, 0);
        }
        Light* sun = rw_light_create(RW_LIGHT_DIRECTIONAL, 0.3f, -1.0f, 0.5f, 0.9f);
        rw_scene_add_light(scene, sun);
        Light* lamp = rw_light_create(RW_LIGHT_POINT, 0, -40, 10, 0.6f);
        rw_scene_add_light(scene, lamp);
        rw_scene_set_ambient(scene, 0.6f);
        rw_texture_destroy(tex);
        // Eye behind and above a cycle, looking ahead along the surface.
        rw_camera_set_position(cam, 0, -47.5f, 0);
        rw_camera_set_look_at(cam, 0, -0.05f, 1);
        rw_camera_tilt(cam, 8);
    }

    ~Arena() { rw_close(); }

    void frame() {
        rw_camera_begin_update(cam, 0);
        rw_camera_clear(cam);
        rw_scene_render(scene);
        rw_camera_end_update(cam);
    }
};

// The benchmark library may call this several times while it settles on an iteration count, and
// each call builds a new Arena. Only the loop over state is timed, not the building or the image.
void run(benchmark::State& state, int w, int h, bool textured) {
    Arena arena(w, h, textured);
    arena.frame();  // warms the tables and buffers
    // With the variable set to a folder, the frame just drawn is saved there for a look by eye, as
    // frame640t.png for the textured 640x480 run.
    if (const char* dir = std::getenv("VARNO_BENCH_PNG")) {
        Raster* r = rw_camera_get_raster(arena.cam);
        const std::string name = std::string(dir) + "/frame" + std::to_string(w) + (textured ? "t" : "") + ".png";
        host_write_image(name, HostScreen{rw_raster_lock(r), w, h, rw_raster_stride(r), pc_screen_dac()});
    }
    // Frames after the first allocate nothing.
    const long warm = g_allocs.load();
    // Counted before the timed loop, so the counter is the total over these five frames, whatever
    // the iteration count. Only operator new is seen; direct malloc calls are not.
    for (int i = 0; i < 5; ++i) arena.frame();
    state.counters["allocs"] = static_cast<double>(g_allocs.load() - warm);
    for (auto _ : state) {
        arena.frame();
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["polygons"] = arena.polygons;
}

// The same geometry in all four runs, so 640x480 against 320x200 (4.8 times the pixels) shows how
// far the cost follows pixels rather than polygons.
void BM_Frame640(benchmark::State& s) { run(s, 640, 480, false); }
void BM_Frame640Textured(benchmark::State& s) { run(s, 640, 480, true); }
void BM_Frame320(benchmark::State& s) { run(s, 320, 200, false); }
void BM_Frame320Textured(benchmark::State& s) { run(s, 320, 200, true); }

}  // namespace

BENCHMARK(BM_Frame640)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame640Textured)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame320)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame320Textured)->Unit(benchmark::kMicrosecond);
