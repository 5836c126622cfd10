// Golden images of small scenes rendered headless, compared by a hash of the
// raster; each image is also written as a PNG under the build folder's
// golden/ for a person to look at. A guard band around every raster and the
// pixels outside the viewport must stay untouched.
#include <cstring>
#include <limits>
#include <map>

#include "3d_world/colour.h"
#include "kit3d_fixture.h"

using namespace kit3d_test;

namespace {

// 16x16 8-bit BMP: a checkerboard of two colours (and a 24-bit form).
std::vector<uint8_t> checker_bmp(int bpp) {
    const int w = 16, h = 16, row = (w * bpp / 8 + 3) / 4 * 4;
    const int pal = bpp == 8 ? 256 * 4 : 0;
    const int off = 14 + 40 + pal, size = off + row * h;
    std::vector<uint8_t> b(static_cast<size_t>(size), 0);
    auto put32 = [&](int at, uint32_t v) { std::memcpy(&b[static_cast<size_t>(at)], &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, static_cast<uint32_t>(off));
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bpp);
    if (bpp == 8) {
        // entry 1 yellow, entry 2 blue (stored b, g, r, 0)
        b[54 + 4] = 0, b[54 + 5] = 255, b[54 + 6] = 255;
        b[54 + 8] = 255, b[54 + 9] = 0, b[54 + 10] = 0;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool on = ((x / 4) + (y / 4)) % 2 == 0;
            uint8_t* p = &b[static_cast<size_t>(off + y * row + x * bpp / 8)];
            if (bpp == 8) {
                *p = on ? 1 : 2;
            } else {
                p[0] = on ? 0 : 255;
                p[1] = on ? 255 : 0;
                p[2] = on ? 255 : 0;
            }
        }
    return b;
}

// 16x16 24-bit BMP: white disc on black.
std::vector<uint8_t> disc_bmp() {
    std::vector<uint8_t> b = checker_bmp(24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = x - 7.5f, dy = y - 7.5f;
            const uint8_t v = dx * dx + dy * dy < 49 ? 255 : 0;
            uint8_t* p = &b[static_cast<size_t>(54 + y * 48 + x * 3)];
            p[0] = p[1] = p[2] = v;
        }
    return b;
}

class KitRender : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        cam = rw_camera_create(W, H, nullptr);
        ASSERT_NE(cam, nullptr);
        scene = rw_scene_create();
        rw_camera_set_background(cam, 0.0f, 0.0f, 0.3f);
        rw_camera_set_viewwindow(cam, 1.0f, static_cast<float>(H) / W);
    }

    // Renders the scene (or the given extra scene too) and checks guard bands.
    uint64_t frame(const std::string& name, Scene* second = nullptr) {
        rw_camera_begin_update(cam, 0);
        rw_camera_clear(cam);
        rw_scene_render(scene);
        if (second) rw_scene_render(second);
        rw_camera_end_update(cam);
        EXPECT_TRUE(kit_raster_guard_intact(rw_camera_get_raster(cam))) << name;
        EXPECT_EQ(rw_error_get(), 0) << name;
        save_png(cam, name);
        return hash_view(cam);
    }

    Light* sun() {
        Light* l = rw_light_create(RW_LIGHT_DIRECTIONAL, 0.5f, -0.6f, 1.0f, 1.0f);
        rw_scene_add_light(scene, l);
        return l;
    }

    void TearDown() override {
        if (checker) rw_texture_destroy(checker);
        if (checker_raster) rw_raster_destroy(checker_raster);
        KitTest::TearDown();
    }

    // A material of the 16x16 checker texture, made current.
    Material* checker_material(float ambient, float diffuse) {
        const std::vector<uint8_t> bytes = checker_bmp(8);
        checker_raster = rw_raster_read_memory(bytes.data(), bytes.size(), 0);
        checker = rw_texture_create(checker_raster);
        Material* m = material(1, 1, 1, ambient, diffuse, 0);
        rw_material_set_texture(m, checker);
        return m;
    }

    // A sphere of the current material straight ahead at distance z, in the
    // scene.
    Clump* sphere_ahead(int rings, int segs, float z) {
        Clump* ball = sphere(1.0f, rings, segs);
        Matrix* m = rw_matrix_create();
        rw_matrix_translate(m, 0, 0, z, RW_REPLACE);
        rw_clump_transform(ball, m, RW_REPLACE);
        rw_matrix_destroy(m);
        rw_scene_add_clump(scene, ball);
        return ball;
    }

    static constexpr int W = 160, H = 120;
    Camera* cam = nullptr;
    Scene* scene = nullptr;
    Raster* checker_raster = nullptr;
    Texture* checker = nullptr;
};

// Golden hashes, recorded after the images were looked at.
const std::map<std::string, uint64_t> kGolden = {
    {"flat_triangle", 0x2be0e2dda1cf183bull},
    {"sphere_directional", 0x28c9675ed4b16594ull},
    {"sphere_point", 0xcf8d0d714e99a5e8ull},
    {"sphere_spot", 0x7342ad452c54d965ull},
    {"textured_masked_quad", 0x73af2ace062c40f3ull},
    {"sprite", 0x953f57c316d7c6d7ull},
    {"near_plane_cut", 0x82da9d334bfebaaeull},
    {"two_scenes", 0x4fdc8745099bbd4aull},
    {"backdrop_offset", 0x02e3f87c4aa66ee3ull},
    {"wireframe", 0x2381f3993d8cdc13ull},
    {"pointcloud", 0x8d3b316cdc5cbe23ull},
    {"translucent_50", 0xafaa60773210d7c3ull},
    {"game_red_facets", 0xbbee79b9cef92631ull},
    {"game_red_smooth", 0xa915899538505b3full},
};

void expect_golden(const std::string& name, uint64_t h) { ::expect_golden(kGolden, name, h); }

}  // namespace

TEST_F(KitRender, FlatTriangle) {
    material(1, 0, 0, 0.3f, 0.7f, 0);
    Clump* c = rw_clump_create(3, 1);
    rw_clump_add_vertex(c, -1, -1, 4);
    rw_clump_add_vertex(c, 0, 1, 4);
    rw_clump_add_vertex(c, 1, -0.8f, 4);
    const int idx[3] = {1, 2, 3};
    ASSERT_NE(rw_clump_add_polygon(c, 3, idx), nullptr);
    rw_clump_finish(c);
    rw_scene_add_clump(scene, c);
    sun();
    expect_golden("flat_triangle", frame("flat_triangle"));
    // The triangle's colour is one entry of the red ramp, not the background.
    const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
    const uint8_t centre = px[(H / 2) * W + W / 2];
    EXPECT_GE(centre, 16 + 24);
    EXPECT_LT(centre, 16 + 48);
}

TEST_F(KitRender, SmoothSphereUnderEachLight) {
    material(0.2f, 1, 0.2f, 0.1f, 0.8f, 0.6f, RW_VERTEX);
    sphere_ahead(16, 24, 4);

    Light* l = sun();
    expect_golden("sphere_directional", frame("sphere_directional"));
    rw_light_destroy(l);

    l = rw_light_create(RW_LIGHT_POINT, -2, 2, 1, 1.0f);
    rw_scene_add_light(scene, l);
    expect_golden("sphere_point", frame("sphere_point"));
    rw_light_destroy(l);

    l = rw_light_create(RW_LIGHT_SPOT, 0, 0, 0, 1.0f);
    rw_light_set_direction(l, 0.15f, 0.15f, 1);
    rw_light_set_cone_angle(l, 12);
    rw_scene_add_light(scene, l);
    expect_golden("sphere_spot", frame("sphere_spot"));
}

TEST_F(KitRender, TexturedMaskedQuad) {
    const std::vector<uint8_t> tex_bytes = checker_bmp(8), mask_bytes = disc_bmp();
    Raster* tex_raster = rw_raster_read_memory(tex_bytes.data(), tex_bytes.size(), 0);
    ASSERT_NE(tex_raster, nullptr);
    Texture* t = rw_texture_create(tex_raster);
    Raster* mask = rw_raster_read_memory(mask_bytes.data(), mask_bytes.size(), 0);
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(rw_texture_apply_mask(t, mask), nullptr);
    Material* m = material(1, 1, 1, 0.4f, 0.6f, 0);
    rw_material_set_texture(m, t);
    // A quad leaning away, so perspective shows.
    Clump* c = rw_clump_create(4, 1);
    rw_clump_add_vertex(c, -1.5f, -1, 3);
    rw_clump_add_vertex(c, 1.5f, -1, 3);
    rw_clump_add_vertex(c, 1.5f, 1, 6);
    rw_clump_add_vertex(c, -1.5f, 1, 6);
    rw_clump_set_vertex_uv(c, 1, 0, 2);
    rw_clump_set_vertex_uv(c, 2, 2, 2);
    rw_clump_set_vertex_uv(c, 3, 2, 0);
    rw_clump_set_vertex_uv(c, 4, 0, 0);
    const int idx[4] = {1, 4, 3, 2};
    rw_clump_add_polygon(c, 4, idx);
    rw_clump_finish(c);
    rw_scene_add_clump(scene, c);
    sun();
    expect_golden("textured_masked_quad", frame("textured_masked_quad"));
    rw_raster_destroy(tex_raster);
    rw_raster_destroy(mask);
    rw_texture_destroy(t);
}

TEST_F(KitRender, SpriteFacesTheCamera) {
    const std::vector<uint8_t> tex_bytes = checker_bmp(24), mask_bytes = disc_bmp();
    Raster* r = rw_raster_read_memory(tex_bytes.data(), tex_bytes.size(), 0);
    Texture* t = rw_texture_create(r);
    Raster* mask = rw_raster_read_memory(mask_bytes.data(), mask_bytes.size(), 0);
    rw_texture_apply_mask(t, mask);
    Clump* s = rw_raster_make_sprite(t);
    ASSERT_NE(s, nullptr);
    Matrix* m = rw_matrix_create();
    // Turning the sprite does not turn its picture.
    rw_matrix_rotate(m, 0, 1, 0, 60, RW_REPLACE);
    rw_matrix_translate(m, 0.5f, 0, 5, RW_POSTCONCAT);
    rw_clump_transform(s, m, RW_REPLACE);
    rw_scene_add_clump(scene, s);
    expect_golden("sprite", frame("sprite"));
    rw_camera_begin_update(cam, 0);
    RwRect rect;
    EXPECT_EQ(rw_clump_screen_rect(s, &rect), 1);
    // 2 units at distance 5, 90 degrees across 160 pixels: 32 pixels wide.
    EXPECT_NEAR(rect.w, 32, 2);
    EXPECT_NEAR(rect.h, 32, 2);
    EXPECT_NEAR(rect.x + rect.w / 2, 80 + 8, 2);
    rw_camera_end_update(cam);
    rw_matrix_destroy(m);
    rw_texture_destroy(t);
    rw_raster_destroy(r);
    rw_raster_destroy(mask);
}

TEST_F(KitRender, PolygonCutByTheNearPlane) {
    material(0.8f, 0.8f, 0.8f, 0.5f, 0.5f, 0);
    // A floor running from behind the camera far ahead.
    Clump* c = rw_clump_create(4, 1);
    rw_clump_add_vertex(c, -3, -1, -5);
    rw_clump_add_vertex(c, 3, -1, -5);
    rw_clump_add_vertex(c, 3, -1, 20);
    rw_clump_add_vertex(c, -3, -1, 20);
    const int idx[4] = {1, 4, 3, 2};
    rw_clump_add_polygon(c, 4, idx);
    rw_clump_finish(c);
    rw_scene_add_clump(scene, c);
    sun();
    rw_camera_set_near_clip(cam, 0.1f);
    expect_golden("near_plane_cut", frame("near_plane_cut"));
    // The rows below the horizon are floor all the way down.
    const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
    EXPECT_EQ(px[(H - 1) * W + W / 2], px[(H * 3 / 4) * W + W / 2]);
}

TEST_F(KitRender, TwoScenesLayered) {
    material(0, 0, 1, 0.4f, 0.6f, 0);
    rw_scene_add_clump(scene, quad(-2, -2, 2, 2, 8));
    sun();
    Scene* front = rw_scene_create();
    material(1, 1, 0, 0.4f, 0.6f, 0, RW_VERTEX);
    Clump* ball = sphere(0.6f, 8, 12);
    Matrix* m = rw_matrix_create();
    rw_matrix_translate(m, 0.5f, 0.3f, 4, RW_REPLACE);
    rw_clump_transform(ball, m, RW_REPLACE);
    rw_scene_add_clump(front, ball);
    rw_scene_add_light(front, rw_light_duplicate(rw_light_create(RW_LIGHT_DIRECTIONAL, 0, 0, 1, 1)));
    expect_golden("two_scenes", frame("two_scenes", front));
    rw_matrix_destroy(m);
}

TEST_F(KitRender, BackdropWithOffset) {
    const std::vector<uint8_t> bytes = checker_bmp(8);
    Raster* b = rw_raster_read_memory(bytes.data(), bytes.size(), 0);
    ASSERT_NE(b, nullptr);
    rw_camera_set_backdrop(cam, b);
    rw_camera_set_backdrop_offset(cam, 3, 2);
    rw_camera_set_backdrop_viewport(cam, 10, 20, 100, 60);
    expect_golden("backdrop_offset", frame("backdrop_offset"));
    const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
    const uint8_t* bp = rw_raster_lock(b);
    // Pixel (10, 20) of the view shows backdrop pixel (3, 2); (0, 0) the background.
    EXPECT_EQ(px[20 * W + 10], bp[2 * 16 + 3]);
    EXPECT_EQ(px[20 * W + 10 + 13], bp[2 * 16 + 0]);  // wraps across
    EXPECT_NE(px[0], bp[0]);
    rw_raster_destroy(b);
    EXPECT_EQ(rw_camera_get_backdrop(cam), nullptr);
}

// Geometry far past every edge of a viewport smaller than the raster touches
// neither the guard bands nor the pixels outside the viewport.
TEST_F(KitRender, DrawsStayInsideTheViewport) {
    Raster* r = rw_camera_get_raster(cam);
    std::memset(rw_raster_lock(r), 7, static_cast<size_t>(W * H));
    rw_camera_set_viewport(cam, 0, 0, 100, 70);
    material(1, 0, 1, 0.5f, 0.5f, 0.5f, RW_VERTEX);
    Clump* big = sphere(3.0f, 12, 16);
    Matrix* m = rw_matrix_create();
    rw_matrix_translate(m, 1, -1, 2.5f, RW_REPLACE);
    rw_clump_transform(big, m, RW_REPLACE);
    rw_scene_add_clump(scene, big);
    rw_scene_add_clump(scene, quad(-50, -50, 50, 50, 0.5f));
    sun();
    rw_camera_set_near_clip(cam, 0.3f);
    rw_camera_begin_update(cam, 0);
    rw_scene_render(scene);
    rw_camera_end_update(cam);
    EXPECT_TRUE(kit_raster_guard_intact(r));
    const uint8_t* px = rw_raster_lock(r);
    int changed_inside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x < 100 && y < 70) changed_inside += px[y * W + x] != 7;
            else ASSERT_EQ(px[y * W + x], 7) << x << "," << y;
        }
    EXPECT_GT(changed_inside, 100 * 70 / 2);
    rw_matrix_destroy(m);
}

TEST_F(KitRender, HiddenClumpsAndDirectRender) {
    material(1, 0, 0, 1, 0, 0);
    Clump* c = quad(-1, -1, 1, 1, 4);
    rw_scene_add_clump(scene, c);
    rw_clump_set_render_state(c, RW_HIDDEN);
    const uint64_t empty = frame("hidden");
    rw_clump_set_render_state(c, RW_SHOWN);
    const uint64_t shown = frame("shown");
    EXPECT_NE(empty, shown);
    // The same clump drawn directly, outside any scene, gives the same picture.
    rw_scene_remove_clump(c);
    rw_camera_begin_update(cam, 0);
    rw_camera_clear(cam);
    ASSERT_NE(rw_clump_render(c), nullptr);
    rw_camera_end_update(cam);
    EXPECT_EQ(hash_view(cam), shown);
}

// Damaged geometry (infinite or NaN positions and normals, points at the
// camera) draws what it can and never strays.
TEST_F(KitRender, DamagedGeometryNeverStrays) {
    material(1, 1, 1, 0.5f, 0.5f, 0.5f, RW_VERTEX);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    Clump* c = rw_clump_create(8, 8);
    const float pts[8][3] = {{0, 0, 4}, {1, 0, 4}, {0, 1, 4}, {inf, 0, 4}, {nan, 1, 4}, {0, 0, 0}, {1e30f, -1e30f, 1}, {0, 0, 1e-30f}};
    for (auto& p : pts) rw_clump_add_vertex(c, p[0], p[1], p[2]);
    rw_clump_set_vertex_normal(c, 1, nan, nan, nan);
    const int tris[][3] = {{1, 3, 2}, {1, 4, 2}, {5, 2, 1}, {6, 7, 8}, {1, 7, 3}, {8, 2, 6}};
    for (auto& t : tris) rw_clump_add_polygon(c, 3, t);
    rw_clump_finish(c);
    rw_scene_add_clump(scene, c);
    sun();
    rw_camera_begin_update(cam, 0);
    rw_camera_clear(cam);
    rw_scene_render(scene);
    RwRect r;
    rw_clump_screen_rect(c, &r);
    rw_camera_end_update(cam);
    EXPECT_TRUE(kit_raster_guard_intact(rw_camera_get_raster(cam)));
}

// Wireframe draws the edges only, a point cloud the vertices only.
TEST_F(KitRender, GeometrySampling) {
    Material* m = checker_material(1, 0);
    rw_material_set_geometry_sampling(m, RW_WIREFRAME);
    Clump* c = quad(-1, -1, 1, 1, 4);
    rw_scene_add_clump(scene, c);
    auto drawn = [&](const char* name) {
        expect_golden(name, frame(name));
        const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
        int n = 0;
        for (int i = 0; i < W * H; ++i) n += px[i] != px[0];
        return n;
    };
    const int edges = drawn("wireframe");
    EXPECT_GT(edges, 4 * 20);
    EXPECT_LT(edges, 4 * 60);
    rw_material_set_geometry_sampling(rw_polygon_get_material(rw_clump_get_polygon(c, 0)), RW_POINTCLOUD);
    EXPECT_EQ(drawn("pointcloud"), 4);
}

// A translucent polygon is blended over what lies behind it, even when it
// comes first in the scene: at half opacity the blend of the two colours,
// at a quarter the blend of a quarter, and below an eighth it is not drawn.
TEST_F(KitRender, TranslucentPolygonsBlendOverWhatLiesBehind) {
    Material* glass = material(1, 1, 0, 1, 0, 0);
    rw_scene_add_clump(scene, quad(-1, -1, 1, 1, 4));
    material(0, 0, 1, 1, 0, 0);
    rw_scene_add_clump(scene, quad(-4, -4, 4, 4, 8));  // twice the front's size on the screen
    const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
    const int centre = (H / 2) * W + W / 2, beside = (H / 2) * W + W / 2 + 30;
    frame("opaque");
    const uint8_t front = px[centre], back = px[beside];
    ASSERT_NE(front, back);
    struct Case {
        float opacity;
        int level;  // quarters of the front's colour; 0: not drawn
    };
    for (const Case c : {Case{0.5f, 2}, Case{0.25f, 1}, Case{0.75f, 3}, Case{0.1f, 0}}) {
        rw_material_set_opacity(glass, c.opacity);
        const std::string name = "translucent_" + std::to_string(static_cast<int>(c.opacity * 100.0f + 0.5f));
        const uint64_t h = frame(name);
        if (c.opacity == 0.5f) expect_golden(name, h);
        const uint8_t want = c.level ? palette_blend_table(c.level)[front << 8 | back] : back;
        EXPECT_EQ(px[centre], want) << c.opacity;
        EXPECT_EQ(px[beside], back) << c.opacity;
    }
    EXPECT_NE(palette_blend_table(2)[front << 8 | back], front);
}

// An unlit texture shows its own colours whatever the light; a lit one
// darkens with it.
TEST_F(KitRender, UnlitTexturesIgnoreTheLight) {
    Material* m = checker_material(0.2f, 0.8f);
    rw_material_set_texture_modes(m, 0);
    Clump* c = quad(-1, -1, 1, 1, 4);
    rw_clump_set_vertex_uv(c, 1, 0, 1);
    rw_clump_set_vertex_uv(c, 2, 1, 1);
    rw_clump_set_vertex_uv(c, 3, 1, 0);
    rw_clump_set_vertex_uv(c, 4, 0, 0);
    rw_scene_add_clump(scene, c);
    Light* light = rw_light_create(RW_LIGHT_DIRECTIONAL, 0, 0, 1, 1.0f);
    rw_scene_add_light(scene, light);
    const uint64_t unlit_bright = frame("unlit_bright");
    rw_light_set_brightness(light, 0.1f);
    const uint64_t unlit_dim = frame("unlit_dim");
    EXPECT_EQ(unlit_dim, unlit_bright);
    const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
    const uint8_t shown = px[(H / 2 - 5) * W + W / 2 - 5];
    EXPECT_EQ(shown, rw_raster_lock(checker_raster)[0]);  // a texel's own entry
    rw_material_set_texture_modes(m, RW_TEX_LIT);
    const uint64_t lit_dim = frame("lit_dim");
    EXPECT_NE(lit_dim, unlit_dim);
    rw_light_set_brightness(light, 1.0f);
    EXPECT_NE(frame("lit_bright"), lit_dim);
}

// Dithering spreads a colour between two palette entries over both; without
// it every pixel takes the nearest. Gamma correction brightens the image's
// colours before they are matched.
TEST_F(KitRender, DitheringAndGammaCorrectionOfImagesRead) {
    std::vector<uint8_t> flat = checker_bmp(24);
    for (int i = 0; i < 16 * 16; ++i) {
        flat[static_cast<size_t>(54 + i * 3)] = 20;      // blue
        flat[static_cast<size_t>(54 + i * 3 + 1)] = 60;  // green
        flat[static_cast<size_t>(54 + i * 3 + 2)] = 100; // red
    }
    auto entries = [&](int dithering, int gamma) {
        rw_texture_set_dithering(dithering);
        rw_texture_set_gamma_correction(gamma);
        Raster* r = rw_raster_read_memory(flat.data(), flat.size(), 0);
        std::map<int, int> n;
        for (int i = 0; r && i < 16 * 16; ++i) ++n[rw_raster_lock(r)[i]];
        rw_raster_destroy(r);
        return n;
    };
    const auto plain = entries(RW_DITHER_OFF, RW_GAMMA_OFF);
    EXPECT_EQ(plain.size(), 1u);
    EXPECT_GE(entries(RW_DITHER_ON, RW_GAMMA_OFF).size(), 2u);
    EXPECT_GE(entries(RW_DITHER_AUTO, RW_GAMMA_OFF).size(), 2u);
    const auto brighter = entries(RW_DITHER_OFF, RW_GAMMA_ON);
    ASSERT_EQ(brighter.size(), 1u);
    const uint8_t* pal = palette_rgb();
    const int before = plain.begin()->first, after = brighter.begin()->first;
    EXPECT_GT(pal[after * 3] + pal[after * 3 + 1] + pal[after * 3 + 2], pal[before * 3] + pal[before * 3 + 1] + pal[before * 3 + 2]);
    rw_texture_set_dithering(RW_DITHER_AUTO);
    rw_texture_set_gamma_correction(RW_GAMMA_OFF);
}

// A clump aligned to face the camera looks the same however it is turned;
// a clump behind the camera has no screen rectangle.
TEST_F(KitRender, AxisAlignmentAndScreenRects) {
    material(0, 1, 1, 0.5f, 0.5f, 0);
    Clump* c = rw_clump_create(3, 1);
    rw_clump_add_vertex(c, -1, -1, 0);
    rw_clump_add_vertex(c, 0, 1, 0);
    rw_clump_add_vertex(c, 1, -0.5f, 0);
    const int idx[3] = {1, 3, 2};  // faces +z, toward the camera once aligned
    rw_clump_add_polygon(c, 3, idx);
    rw_clump_finish(c);
    rw_clump_set_axis_alignment(c, RW_ALIGN_XYZ);
    rw_scene_add_clump(scene, c);
    Matrix* m = rw_matrix_create();
    uint64_t first = 0;
    for (float turn : {0.0f, 70.0f, 160.0f}) {
        rw_matrix_rotate(m, 0.3f, 1, 0.2f, turn, RW_REPLACE);
        rw_matrix_translate(m, 0.5f, 0.2f, 5, RW_POSTCONCAT);
        rw_clump_transform(c, m, RW_REPLACE);
        const uint64_t h = frame("aligned");
        if (turn == 0.0f) first = h;
        else EXPECT_EQ(h, first) << turn;
    }
    rw_clump_set_render_state(c, RW_HIDDEN);
    EXPECT_NE(frame("aligned_hidden"), first);  // it was drawn at all
    rw_clump_set_render_state(c, RW_SHOWN);
    RwRect r;
    rw_matrix_translate(m, 0, 0, -5, RW_REPLACE);
    rw_clump_transform(c, m, RW_REPLACE);
    EXPECT_EQ(rw_clump_screen_rect(c, &r), 0);
    rw_matrix_translate(m, 0, 0, 5, RW_REPLACE);
    rw_clump_transform(c, m, RW_REPLACE);
    ASSERT_EQ(rw_clump_screen_rect(c, &r), 1);
    EXPECT_GT(r.w, 0);
    EXPECT_LE(r.x + r.w, W);
    rw_matrix_destroy(m);
}

// A concave polygon is cut into ears, so its notch stays empty.
TEST_F(KitRender, ConcavePolygon) {
    material(1, 1, 0, 1, 0, 0);
    Clump* c = rw_clump_create(6, 1);
    // An L seen from the camera: arms along the bottom and the left.
    const float pts[6][2] = {{-1, -1}, {-1, 1}, {-0.2f, 1}, {-0.2f, -0.2f}, {1, -0.2f}, {1, -1}};
    for (auto& p : pts) rw_clump_add_vertex(c, p[0], p[1], 4);
    const int idx[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_NE(rw_clump_add_polygon(c, 6, idx), nullptr);
    rw_clump_finish(c);
    rw_scene_add_clump(scene, c);
    frame("concave");
    const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
    auto at = [&](float x, float y) {  // kit units at distance 4 to pixels
        const int sx = static_cast<int>(80 + x / 4 * 80), sy = static_cast<int>(60 - y / 4 * 80);
        return px[sy * W + sx];
    };
    const uint8_t bg = px[0];
    EXPECT_NE(at(-0.6f, 0.6f), bg);   // left arm
    EXPECT_NE(at(0.6f, -0.6f), bg);   // bottom arm
    EXPECT_EQ(at(0.5f, 0.5f), bg);    // the notch
}

// ---- under the game palette ------------------------------------------------------------------

namespace {

class GamePaletteRender : public KitRender {
protected:
    void SetUp() override {
        KitRender::SetUp();
        PaletteEntry pal[256] = {};
        color_game_palette(pal);
        ASSERT_EQ(rw_palette_set_entries(0, 256, pal, 0), 1);
    }
    // The palette entries of the view's pixels that are not the background,
    // each checked to lie on the red ramp; the brightest of them.
    int drawn_on_the_red_ramp(std::map<int, int>* entries) {
        const uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
        for (int i = 0; i < W * H; ++i)
            if (px[i] != px[0]) ++(*entries)[px[i]];
        int top = 0;
        for (const auto& [entry, n] : *entries) {
            EXPECT_GE(entry, kRed) << n << " pixels of entry " << entry;
            EXPECT_LT(entry, kRed + 23) << n << " pixels of entry " << entry;
            top = std::max(top, entry);
        }
        return top;
    }
    static constexpr int kRed = 33;  // the game palette's red ramp: 23 entries
};

}  // namespace

// A red sphere of facets under one light is drawn along the red ramp alone:
// no grey or other hue inside it, its lit side at the ramp's brightest
// entries, and its facets in many distinct shades.
TEST_F(GamePaletteRender, AFacetedRedSphereIsLitAlongTheRedRamp) {
    material(1, 0, 0, 0.2f, 0.8f, 0);
    sphere_ahead(12, 16, 4);
    rw_scene_add_light(scene, rw_light_create(RW_LIGHT_DIRECTIONAL, 0.3f, -0.3f, 1.0f, 1.0f));
    expect_golden("game_red_facets", frame("game_red_facets"));
    std::map<int, int> entries;
    EXPECT_GE(drawn_on_the_red_ramp(&entries), kRed + 21);
    EXPECT_GE(entries.size(), 12u);
}

// A smooth red sphere with a highlight reaches the ramp's top, white-most
// entry; its shading stays on the red ramp.
TEST_F(GamePaletteRender, ASmoothRedSphereHighlightsToTheRampsTop) {
    material(1, 0, 0, 0.1f, 0.7f, 0.8f, RW_VERTEX);
    sphere_ahead(16, 24, 4);
    sun();
    expect_golden("game_red_smooth", frame("game_red_smooth"));
    std::map<int, int> entries;
    EXPECT_EQ(drawn_on_the_red_ramp(&entries), kRed + 22);
}
