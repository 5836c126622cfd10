/*
 * Checks how material statements in model files end up on polygons. Most tests write a short model
 * text, read it back through the fixture and inspect the material of each polygon; others call the
 * rwx operations directly, with no file being read. A failed read gives a null clump and leaves an
 * error number, which rw_error_take fetches. Clumps that were read successfully are destroyed by
 * the test itself.
 */
#include "model/rwx_material.h"

#include "model/rwx_read.h"
#include "model_fixture.h"

namespace {

using RwxMaterial = ModelTest;

// Vertices without a polygon, so each test adds its own triangles. Statements number vertices from
// 1, while polygons are fetched from 0 in file order.
const char* kVertices = "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n";

// Returns a vector so that one comparison covers the three components and a failure prints them
// together.
std::vector<float> colour_of(Clump* c, int polygon) {
    RwReal rgb[3];
    rw_polygon_get_color(rw_clump_get_polygon(c, polygon), rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

// A 24-bit BMP of w x h pixels, every pixel from fn(x, y) as 0xRRGGBB.
template <class Fn>
std::string bmp24(int w, int h, Fn fn) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3)
    // / 4 * 4 = 16.
    const int row = (w * 3 + 3) / 4 * 4;
    std::string out;
    // BMP numbers are stored lowest byte first.
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    auto le16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "BM";
    // 54 is the 14-byte file header plus the 40-byte info header; an 8 x 8 picture gives 54 + 24 *
    // 8 = 246 bytes.
    le32(static_cast<uint32_t>(54 + row * h));
    le32(0);
    le32(54);
    le32(40);
    le32(static_cast<uint32_t>(w));
    // A positive height means the rows are stored bottom-up, which is why the loop below starts at
    // h - 1.
    le32(static_cast<uint32_t>(h));
    le16(1);
    le16(24);
    le32(0);
    le32(static_cast<uint32_t>(row * h));
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    for (int y = h - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = fn(x, y);
            // Pixels are stored blue, green, red: 0x804020 becomes 20 40 80.
            line.push_back(static_cast<char>(c & 0xFF));
            line.push_back(static_cast<char>(c >> 8 & 0xFF));
            line.push_back(static_cast<char>(c >> 16 & 0xFF));
        }
        line.resize(static_cast<size_t>(row), '\0');
        out += line;
    }
    return out;
}

TEST_F(RwxMaterial, ChangesNeverReachEarlierPolygons) {
    Clump* c = read("clumpbegin\n" + std::string(kVertices) +
                    "color 1 0 0\ntriangle 1 2 3\n"
                    "materialbegin\ncolor 0 1 0\ntriangle 1 3 2\nmaterialend\n"
                    "triangle 2 1 3\ncolor 0 0 1\ntriangle 2 3 1\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    EXPECT_EQ(colour_of(c, 0), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(colour_of(c, 1), (std::vector<float>{0, 1, 0}));
    // materialend brings back the red that was current before materialbegin.
    EXPECT_EQ(colour_of(c, 2), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(colour_of(c, 3), (std::vector<float>{0, 0, 1}));
    rw_clump_destroy(c);
}

TEST_F(RwxMaterial, ReflectancesSamplingAndModes) {
    Clump* c = read("clumpbegin\n" + std::string(kVertices) +
                    "surface 0.1 0.2 0.3\nspecular 0.9\ngeometrysampling wireframe\nlightsampling vertex\n"
                    "texturemodes filter foreshorten\nopacity 0.25\ntriangle 1 2 3\n"
                    "surface 0.4 0.5 0.6\ntexturemode null\ntriangle 1 3 2\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    Material* first = rw_polygon_get_material(rw_clump_get_polygon(c, 0));
    EXPECT_FLOAT_EQ(rw_material_get_ambient(first), 0.1f);
    EXPECT_FLOAT_EQ(rw_material_get_diffuse(first), 0.2f);
    EXPECT_FLOAT_EQ(rw_material_get_specular(first), 0.9f);  // specular alone
    EXPECT_FLOAT_EQ(rw_material_get_opacity(first), 0.25f);
    EXPECT_EQ(rw_material_get_geometry_sampling(first), RW_WIREFRAME);
    EXPECT_EQ(rw_material_get_light_sampling(first), RW_VERTEX);
    // The listed modes replace the default RW_TEX_LIT instead of adding to it.
    EXPECT_EQ(rw_material_get_texture_modes(first), RW_TEX_FILTER | RW_TEX_FORESHORTEN);
    Material* second = rw_polygon_get_material(rw_clump_get_polygon(c, 1));
    // The later surface sets all three reflectances, so it overrides the separate specular of 0.9.
    EXPECT_FLOAT_EQ(rw_material_get_specular(second), 0.6f);
    EXPECT_EQ(rw_material_get_texture_modes(second), 0);
    EXPECT_FLOAT_EQ(rw_material_get_specular(first), 0.9f);
    rw_clump_destroy(c);
}

TEST_F(RwxMaterial, EachModelStartsFromTheDefaultMaterial) {
    // White differs from the default black, so a material leaking into the model would show in its
    // polygon.
    ASSERT_TRUE(rwx_color(1, 1, 1));  // the base context's material
    Clump* c = read("modelbegin\nclumpbegin\n" + std::string(kVertices) + "triangle 1 2 3\nclumpend\nmodelend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    EXPECT_EQ(colour_of(c, 0), (std::vector<float>{0, 0, 0}));
    Material* m = rw_polygon_get_material(rw_clump_get_polygon(c, 0));
    EXPECT_EQ(rw_material_get_geometry_sampling(m), RW_SOLID);
    EXPECT_EQ(rw_material_get_texture_modes(m), RW_TEX_LIT);
    EXPECT_FLOAT_EQ(rw_material_get_opacity(m), 1.0f);
    rw_clump_destroy(c);
    RwReal rgb[3];
    rw_material_get_color(rw_material_current(), rgb);
    EXPECT_EQ(rgb[0], 1.0f);  // and leaves it as it was
}

TEST_F(RwxMaterial, TexturesAndMasks) {
    // wood and holes have equal sizes, as a texture and its mask must; small exists to break that
    // rule.
    dir.write("wood.bmp", bmp24(8, 8, [](int x, int) { return x < 4 ? 0x804020u : 0x402010u; }));
    dir.write("holes.bmp", bmp24(8, 8, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }));
    dir.write("small.bmp", bmp24(4, 4, [](int, int) { return 0xFFFFFFu; }));
    const std::string head = "clumpbegin\n" + std::string(kVertices);

    Clump* c = read(head + "texture wood mask holes\ntriangle 1 2 3\ntexture NULL\ntriangle 1 3 2\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    Texture* t = rw_material_get_texture(rw_polygon_get_material(rw_clump_get_polygon(c, 0)));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(rw_texture_name(t), "wood");
    EXPECT_EQ(rw_material_get_texture(rw_polygon_get_material(rw_clump_get_polygon(c, 1))), nullptr);
    rw_clump_destroy(c);

    struct Case {
        std::string statement;
        int error;
    };
    // "Nullx" is not taken as NULL but looked up as a texture, and fails with the same 13 as a
    // missing mask. A mask of another size gives 91, and a mask without a name gives 5.
    for (const Case& k : {Case{"texture Nullx", 13}, Case{"textureext wood mask small", 91},
                          Case{"texture wood mask", 5}, Case{"texture wood mask nothing", 13}}) {
        SCOPED_TRACE(k.statement);
        // One bad texture statement fails the whole read.
        EXPECT_EQ(read(head + k.statement + "\nclumpend\n"), nullptr);
        EXPECT_EQ(rw_error_take(), k.error);
    }
}

TEST_F(RwxMaterial, OperationsRefuseBadModes) {
    EXPECT_EQ(rwx_texture_modes(8), 0);
    EXPECT_EQ(rw_error_take(), 56);
    EXPECT_EQ(rwx_add_texture_mode(-1), 0);
    EXPECT_EQ(rw_error_take(), 56);
    EXPECT_EQ(rwx_geometry_sampling(4), 0);
    EXPECT_NE(rw_error_take(), 0);
    // A null name is valid and means no texture.
    EXPECT_TRUE(rwx_texture(nullptr));
    const int depth = rw_material_depth();
    EXPECT_TRUE(rwx_material_begin());
    EXPECT_TRUE(rwx_material_end());
    // One end more than there were begins still succeeds. It may remove a level that existed
    // before the test, hence the check for at most the old depth and not for equality.
    EXPECT_TRUE(rwx_material_end());  // never below the bottom
    EXPECT_GE(rw_material_depth(), 1);
    EXPECT_LE(rw_material_depth(), depth);
}

}  // namespace
