/*
 * Feeds RWX text to the reader and checks the clump, the error and the state left behind. The
 * fixture's read puts the text in a file and reads it as a shape, and the tests compare the
 * result's counts, take the pending error and destroy the clump. The reader works on a stack of
 * parse contexts above a base context, and on the kit's matrix and material stacks, so much of the
 * checking is that these return to their earlier depth after success and failure alike. The last
 * tests close and reopen the libraries in unusual orders.
 */
#include "model/rwx_read.h"

#include "model/rwx_model.h"
#include "model_fixture.h"

namespace {

using RwxRead = ModelTest;

// Three vertices and one polygon, the counts expected wherever this text is the whole body of a
// clump.
const char* kTriangle = "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\ntriangle 1 2 3\n";

// These wrap a body in its begin and end statements. The body must end with a newline, or the
// closing keyword would become a trailing word of its last statement.
std::string clump(const std::string& body) { return "clumpbegin\n" + body + "clumpend\n"; }
std::string model(const std::string& body) { return "modelbegin\n" + body + "modelend\n"; }

// The kit state a file must leave as it found it, whatever happens in it.
struct KitState {
    // The initialisers run when an object is made, so declaring a KitState takes a snapshot at
    // that point. The defaulted comparison covers each field, including one added later.
    int modelling = rw_modelling_depth();
    int joints = rw_matrix_stack_depth(rwx_joint_stack());
    int materials = rw_material_depth();
    int contexts = rwx_parse_context_count();
    int trace = rw_get_trace();
    int dithering = rw_texture_get_dithering();
    int gamma = rw_texture_get_gamma_correction();
    bool operator==(const KitState&) const = default;
};

TEST_F(RwxRead, ScriptTable) {
    struct Case {
        const char* what;
        std::string text;
        int vertices;  // -1: the file fails
        int polygons;
        // An error need not mean a failed file: a polygon of 2 vertices is skipped with error 40
        // pending, and the clump is still returned.
        int error;  // the kit's first error after the read
    };
    // The counts are those of the returned clump alone, so the nested clump row gives 1 vertex and
    // not 4. The prototype row gives 6 vertices and 2 polygons because both instance statements
    // add the triangle to the clump. Among the failing rows, 4 goes with an unknown word and 5
    // with a missing or unreadable argument, while the other codes come from the operation that
    // refused the statement.
    const std::vector<Case> cases = {
        {"a clump outside a model", clump(kTriangle), 3, 1, 0},
        {"a model", model(clump(kTriangle)), 3, 1, 0},
        {"keywords in any case", "ClumpBegin\nVERTEX 0 0 0\nClumpEnd\n", 1, 0, 0},
        {"comments, blank lines and trailing words", "# head\n\nclumpbegin ignored\n#c\nvertex 0 0 0 # v\nclumpend\n", 1, 0, 0},
        {"a second clump after a top-level one is never read", clump("vertex 0 0 0\n") + "nonsense\n", 1, 0, 0},
        {"two top-level clumps in a model: the second", model(clump(kTriangle) + clump("vertex 0 0 0\n")), 1, 0, 0},
        {"nested clump", clump("vertex 0 0 0\n" + clump(kTriangle)), 1, 0, 0},
        {"block alone", clump("block 1 2 3\n"), 8, 6, 0},
        {"quad and polygon", clump("vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nquad 1 2 3 4\npolygon 4 1 2 3 4 tag 5\n"), 4, 2, 0},
        {"polygon of 2 is skipped", clump(std::string(kTriangle) + "polygon 2 1 2\n"), 3, 1, 40},
        {"polygon of 257 is skipped", clump(std::string(kTriangle) + "polygon 257 1 2\n"), 3, 1, 41},
        {"vertex options", clump("vertex 0 0 0 uv 0.5 1 normal 0 1 0\nvertex 1 0 0 UV 1 1\nvertexext 0 1 0 normal 0 0 1\n"), 3, 0, 0},
        {"surface Intrinsic", clump("surface Intrinsic\n" + std::string(kTriangle)), 3, 1, 0},
        {"materials and samplings", model("color 1 0 0\nambient .5\ndiffuse .5\nspecular .1\nopacity .5\n"
                                           "geometrysampling wireframe\nlightsampling vertex\ntexturemodes lit filter\n"
                                           "addtexturemode foreshorten\nremovetexturemode lit\ntexture null\n"
                                           "texturedithering off\ntexturegammacorrection on\ntrace on\n" + clump(kTriangle)), 3, 1, 0},
        {"hints and axis", clump("hints container\naddhint hs\nremovehint container\naxisalignment zorienty\ntag 7\n" + std::string(kTriangle)), 3, 1, 0},
        {"transforms", clump("transformbegin\ntranslate 1 2 3\nscale 2 2 2\nrotate 0 1 0 90\nidentity\n"
                             "transform 1 0 0 0 0 1 0 0 0 0 1 0 5 5 5 1\ntransformend\n"
                             "jointtransformbegin\nrotatejoint 1 0 0 10\nidentityjoint\n"
                             "transformjoint 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\njointtransformend\n" + std::string(kTriangle)), 3, 1, 0},
        {"prototype", model("protobegin leg\n" + std::string(kTriangle) + "protoend\n" + clump("protoinstance leg\nprotoinstancegeometry leg\n")), 6, 2, 0},

        {"pushes outside a model are undone", "materialbegin\ntransformbegin\njointtransformbegin\n" + clump(kTriangle), 3, 1, 0},
        {"materialend past the file's start is ignored", "materialend\ncolor 1 0 0\n" + clump(kTriangle), 3, 1, 0},

        {"a failed file's pushes are undone", "materialbegin\ntransformbegin\njointtransformbegin\nbogus\n", -1, 0, 4},
        {"transformend past the file's start", "transformend\n", -1, 0, RW_ERR_STACK},
        {"jointtransformend past the file's start", "jointtransformend\n", -1, 0, RW_ERR_STACK},
        {"unknown keyword", clump("vertx 0 0 0\n"), -1, 0, 4},
        {"option word", clump("vertex 0 0 0 colour 1\n"), -1, 0, 4},
        {"triangle option word", clump(std::string(kTriangle) + "triangle 1 2 3 tga 1\n"), -1, 0, 4},
        {"missing argument", clump("vertex 0 0\n"), -1, 0, 5},
        {"argument not a number", clump("vertex 0 zero 0\n"), -1, 0, 5},
        {"end of file inside a model", "modelbegin\n" + clump(kTriangle), -1, 0, 5},
        {"empty file", "", -1, 0, 10},
        {"only a comment", "# nothing here\n", -1, 0, 5},
        {"intrinsic is not Intrinsic", clump("surface intrinsic\n"), -1, 0, 5},
        {"surface's last two reals stay on its line", clump("surface 0.5\n0.5 0.5\n"), -1, 0, 5},
        {"surface's first word may come from the next line", clump("surface\n 0.5 0.5 0.5 \n" + std::string(kTriangle)),
         3, 1, 0},
        {"empty clump", "clumpbegin\nclumpend\n", -1, 0, 7},
        {"model without a clump", model(""), -1, 0, 39},
        {"model inside a model", model("modelbegin\n"), -1, 0, 32},
        {"clumpend without clumpbegin", model("clumpend\n"), -1, 0, 33},
        {"modelend with a clump open", "modelbegin\nclumpbegin\nvertex 0 0 0\nmodelend\n", -1, 0, 34},
        {"modelend outside a model", "modelend\n", -1, 0, 33},
        {"vertex without a clump", model("vertex 0 0 0\n"), -1, 0, 38},
        {"tag without a clump", model("tag 3\n"), -1, 0, 38},
        {"triangle index out of range", clump("vertex 0 0 0\ntriangle 1 2 3\n"), -1, 0, 24},
        {"zero rotation axis", clump("rotate 0 0 0 45\n"), -1, 0, 31},
        {"zero joint axis", clump("rotatejoint 0 0 0 45\n"), -1, 0, 31},
        {"no such prototype", model(clump("protoinstance leg\n")), -1, 0, 30},
        {"prototype inside a clump", model(clump("protobegin leg\n")), -1, 0, 35},
        {"prototype outside a model", "protobegin leg\n", -1, 0, 36},
        {"protoend without protobegin", model("protoend\n"), -1, 0, 33},
        {"instance of itself", model("protobegin leg\nprotoinstance leg\n"), -1, 0, 37},
        {"clumpend ends a prototype's clump", model("protobegin leg\n" + std::string(kTriangle) + "clumpend\n"), -1, 0, 34},
        {"protoend with a clump open inside", model("protobegin leg\nclumpbegin\n" + std::string(kTriangle) + "protoend\n"), -1, 0, 34},
        {"bad trace word", clump("trace maybe\n"), -1, 0, 52},
        {"bad hint", clump("hints shiny\n"), -1, 0, 53},
        {"empty hints", clump("hints\n"), -1, 0, 58},
        {"bad axis word", clump("axisalignment up\n"), -1, 0, 54},
        {"bad geometry sampling", clump("geometrysampling dots\n"), -1, 0, 27},
        {"notlit is refused", clump("lightsampling notlit\n"), -1, 0, 29},
        {"bad texture mode", clump("texturemodes shiny\n"), -1, 0, 57},
        {"empty texture modes", clump("addtexturemode\n"), -1, 0, 59},
        {"bad dithering", clump("texturedithering sometimes\n"), -1, 0, 67},
        {"bad gamma", clump("texturegammacorrection auto\n"), -1, 0, 68},
        {"texture option word", clump("texture null shine x\n"), -1, 0, 4},
        {"missing texture", clump("texture nowhere\n"), -1, 0, 13},
        // Long names are cut to their buffers; these are then too long for a
        // search along the path.
        {"a texture name cut to 1022", clump("texture " + std::string(1023, 't') + "\n"), -1, 0, 9},
        {"surface word too long", clump("surface " + std::string(512, '1') + " 1 1\n"), -1, 0, 9},
        {"a prototype name cut to 31",
         model("protobegin " + std::string(32, 'p') + "\n" + kTriangle + "protoend\n" +
               clump("protoinstance " + std::string(31, 'p') + "\n")),
         3, 1, 0},
        {"an include name cut to 511", clump("include " + std::string(512, 'i') + "\n"), -1, 0, 9},
        {"include without a clump", "include other.rwx\n", -1, 0, 38},
        {"include not found", clump("include other.rwx\n"), -1, 0, 13},
        {"uv out of range", clump("vertex 0 0 0 uv 33 0\n"), -1, 0, 11},
        {"bad primitive", clump("cylinder 1 1 -1 8\n"), -1, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the read, so the row is judged against what the earlier rows left and not
        // against fixed depths.
        const KitState before;
        Clump* result = read(c.text);
        if (c.vertices < 0) {
            EXPECT_EQ(result, nullptr);
        } else {
            // rw_error_get reads the pending error without clearing it.
            ASSERT_NE(result, nullptr) << "error " << rw_error_get();
            EXPECT_EQ(rw_clump_vertex_count(result), c.vertices);
            EXPECT_EQ(rw_clump_polygon_count(result), c.polygons);
            // A hold of 0 shows that the outermost file has finished the clump's build.
            EXPECT_EQ(rw_clump_get_build_hold(result), 0);
        }
        // Checked for rows that succeed as well. It also clears the error, which would otherwise
        // be kept in place of the next row's.
        EXPECT_EQ(rw_error_take(), c.error);
        const KitState after;
        EXPECT_TRUE(before == after) << "stacks or settings not restored";
        // Deferred building is a global setting, so leaving it on would affect clumps built later.
        EXPECT_EQ(rw_get_deferred_build(), 0);
        // Failing rows come here with a null result.
        rw_clump_destroy(result);
    }
}

TEST_F(RwxRead, FilesChangeNothingOutsideThemselves) {
    // Material and transform statements outside any model or clump stay
    // within the file: neither the game's current material nor a file read
    // after it sees them.
    Clump* c = read("color 1 0 0\ntranslate 5 0 0\nclumpbegin\nvertex 0 0 0\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    rw_clump_destroy(c);
    RwReal rgb[3];
    rw_material_get_color(rw_material_current(), rgb);
    EXPECT_EQ(rgb[0], 0.0f);
    Matrix* top = rw_modelling_matrix();
    // Element (3, 0) holds the x part of a translation, so a leaked translate would show as 5.
    EXPECT_EQ(rw_matrix_get_element(top, 3, 0), 0.0f);
    // Nor does an included file's reach the clump that includes it.
    dir.write("part.rwx", "translate 0 9 0\nclumpbegin\nvertex 0 0 0\nclumpend\n");
    c = read("clumpbegin\ninclude part.rwx\nvertex 1 0 0\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    // Vertex 1 came from part.rwx and vertex 2 from the including file. A translation leaking out
    // of the include would give vertex 2 a y of 9, and even vertex 1, read after that translate,
    // keeps y at 0.
    EXPECT_EQ(vertex_of(c, 1).y, 0.0f);
    EXPECT_EQ(vertex_of(c, 2).y, 0.0f);
    rw_clump_destroy(c);
}

TEST_F(RwxRead, ErrorsTellTheStatement) {
    EXPECT_EQ(read("clumpbegin\nvertex 0 0 0\n\nfrobnicate 1\n"), nullptr);
    EXPECT_EQ(rw_error_get(), 4);
    EXPECT_EQ(rw_error_number(), 4);
    EXPECT_STREQ(rw_error_text(), "frobnicate");
    rw_error_take();

    // Errors raised by the modelling operations get the statement too.
    EXPECT_EQ(read("clumpbegin\nvertex 0 0 0\ntriangle 1 2 9\n"), nullptr);
    EXPECT_EQ(rw_error_get(), 24);
    // The triangle is the third statement, and its index 9 is past the single vertex.
    EXPECT_EQ(rw_error_number(), 3);
    rw_error_take();

    // The end of the file: the statement it was looked for in.
    EXPECT_EQ(read("clumpbegin\nvertex 0 0 0\n"), nullptr);
    EXPECT_EQ(rw_error_get(), 5);
    // Two statements were read, so the missing clumpend was looked for in the third.
    EXPECT_EQ(rw_error_number(), 3);
    rw_error_take();

    // An error pending before the file is kept as it was.
    rw_error_set_details(40, 99, "earlier");
    EXPECT_EQ(read("clumpbegin\nbogus\n"), nullptr);
    EXPECT_EQ(rw_error_get(), 40);
    EXPECT_EQ(rw_error_number(), 99);
    rw_error_take();
}

TEST_F(RwxRead, QuotedIncludeNames) {
    dir.write("my part.rwx", clump("block 1 1 1\n"));
    Clump* c = read(clump("include \"my part.rwx\"\n" + std::string(kTriangle)));
    ASSERT_NE(c, nullptr) << rw_error_take();
    // The block's 8 vertices and the triangle's 3: an included clump's vertices are added to the
    // clump that includes it.
    EXPECT_EQ(rw_clump_vertex_count(c), 11);
    rw_clump_destroy(c);
}

TEST_F(RwxRead, IncludesOfEveryFormat) {
    // The outer clump of this file is merged into the including one, while the clump nested in it
    // has to survive as a child.
    dir.write("part.rwx", clump(std::string(kTriangle) + clump("vertex 5 5 5\n")));
    // In the numeric format the first line counts 3 vertices and 1 polygon. Then come nine
    // coordinates, and last the polygon's size with its indices.
    dir.write("part.num", "3 1\n0 0 0 1 0 0 0 1 0\n3 1 2 3\n");
    Clump* c = read(clump("color 0 1 0\ninclude part.rwx\nincludegeometry part.num\n"));
    ASSERT_NE(c, nullptr) << rw_error_take();
    // Three vertices from each file. The nested clump's vertex at 5 5 5 is not counted, as it
    // belongs to the child.
    EXPECT_EQ(rw_clump_vertex_count(c), 6);
    EXPECT_EQ(rw_clump_polygon_count(c), 2);
    // The included file's nested clump came along as a child, finished.
    ASSERT_EQ(rw_clump_child_count(c), 1);
    EXPECT_EQ(rw_clump_get_build_hold(rw_clump_get_first_child(c)), 0);
    // includegeometry gave the numeric shape the current material.
    RwReal rgb[3];
    // Polygons are numbered from 0 in the order they were read, so 1 is the numeric triangle and 0
    // the one from part.rwx. Green is 1 where the current colour was applied.
    rw_polygon_get_color(rw_clump_get_polygon(c, 1), rgb);
    EXPECT_EQ(rgb[1], 1.0f);
    rw_polygon_get_color(rw_clump_get_polygon(c, 0), rgb);
    EXPECT_EQ(rgb[1], 0.0f);  // include keeps the file's own
    rw_clump_destroy(c);
}

TEST_F(RwxRead, IncludesNestOnlySixteenDeep) {
    // level0 includes level1 ... each file one level deeper.
    auto level = [](int k) { return "level" + std::to_string(k) + ".rwx"; };
    // Each file adds one vertex and includes the next, so the vertex count tells how many files
    // were read.
    for (int k = 0; k <= 17; ++k) dir.write(level(k), clump("vertex 0 0 0\ninclude " + level(k + 1) + "\n"));
    // Written over the file from the loop so that the chain stops here. Files 0 to 16 make 17
    // files and 16 includes, the deepest nesting accepted, and give 17 vertices.
    dir.write(level(16), clump("vertex 0 0 0\n"));
    Clump* c = model_read_shape(level(0).c_str());
    ASSERT_NE(c, nullptr) << rw_error_take();
    EXPECT_EQ(rw_clump_vertex_count(c), 17);
    rw_clump_destroy(c);

    // Puts the include back, so level17 would be the seventeenth include and the whole read fails
    // with 42.
    dir.write(level(16), clump("vertex 0 0 0\ninclude " + level(17) + "\n"));
    dir.write(level(17), clump("vertex 0 0 0\n"));
    EXPECT_EQ(model_read_shape(level(0).c_str()), nullptr);
    EXPECT_EQ(rw_error_take(), 42);

    // A file that includes itself stops at the limit too.
    const KitState before;
    // The second argument is the name the text is saved under, which lets the file find itself.
    EXPECT_EQ(read(clump("vertex 0 0 0\ninclude self.rwx\n"), "self.rwx"), nullptr);
    EXPECT_EQ(rw_error_take(), 42);
    // The temporary takes its snapshot here, after the failed read, and shows that the contexts of
    // the nested files were undone.
    EXPECT_TRUE(before == KitState{});
}

TEST_F(RwxRead, SettingsComeBack) {
    // Set to values other than those in the file, so a setting that was not restored would be
    // noticed.
    rw_set_trace(RW_TRACE_OFF);
    rw_texture_set_dithering(RW_DITHER_AUTO);
    // Changed inside a model: restored at modelend.
    Clump* c = read(model("trace on\ntexturedithering on\n" + clump(kTriangle)));
    ASSERT_NE(c, nullptr);
    rw_clump_destroy(c);
    EXPECT_EQ(rw_get_trace(), RW_TRACE_OFF);
    EXPECT_EQ(rw_texture_get_dithering(), RW_DITHER_AUTO);
    // Changed outside one: restored when the file's context goes.
    c = read("texturegammacorrection on\n" + clump(kTriangle));
    ASSERT_NE(c, nullptr);
    rw_clump_destroy(c);
    // The test does not set gamma itself, so this relies on it being off when the fixture starts.
    EXPECT_EQ(rw_texture_get_gamma_correction(), RW_GAMMA_OFF);
}

TEST_F(RwxRead, OnlyTheOutermostFileFinishes) {
    // A file read while another is open (as an include is) keeps its clumps'
    // builds held; the outermost clumpend finishes them.
    ASSERT_NE(rwx_parse_context_push(), nullptr);
    Clump* c = read(clump(kTriangle));
    ASSERT_NE(c, nullptr);
    // Still held, because the clumpend that would finish it belongs to the outer file.
    EXPECT_EQ(rw_clump_get_build_hold(c), 1);
    rw_clump_destroy(c);
    // Without this pop the second read would be nested as well, and its clump would keep its hold.
    EXPECT_TRUE(rwx_parse_context_pop());
    c = read(clump(kTriangle));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rw_clump_get_build_hold(c), 0);
    rw_clump_destroy(c);
}

TEST_F(RwxRead, ClosingAfterTheKit) {
    // Half-built state on the base context when the kit goes first.
    ASSERT_TRUE(rwx_model_begin());
    ASSERT_TRUE(rwx_clump_begin());
    ASSERT_TRUE(rwx_vertex(0, 0, 0));
    rw_close();
    model_close();  // frees the reader's records without touching the kit's
    EXPECT_EQ(rwx_parse_context_count(), 0);
    int error = 0;
    // The kit has to be open before the model library, and the shape path has to be set again
    // after reopening. The final read then shows that nothing of the half-built clump was carried
    // over.
    ASSERT_TRUE(rw_open("DOSMOUSE", &error, 0, nullptr));
    ASSERT_TRUE(model_open());
    ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_PREPEND));
    Clump* c = read(clump(kTriangle));
    EXPECT_NE(c, nullptr) << rw_error_take();
    rw_clump_destroy(c);
}

TEST_F(RwxRead, ContextsOutsideTheReader) {
    EXPECT_EQ(rwx_parse_context_count(), 1);  // the base context
    model_close();
    EXPECT_EQ(rwx_parse_context_count(), 0);
    // With no context left, a pop returns 0 and reports 33, the code a clumpend without its
    // clumpbegin gets.
    EXPECT_EQ(rwx_parse_context_pop(), 0);
    EXPECT_EQ(rw_error_take(), 33);
    // With the library closed, both the file reader and the direct modelling calls must report
    // that it is not open.
    EXPECT_EQ(read(clump(kTriangle)), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_NOT_OPEN);
    EXPECT_EQ(rwx_vertex(0, 0, 0), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_NOT_OPEN);
    // Opening again brings back a fresh base context.
    ASSERT_TRUE(model_open());
    EXPECT_EQ(rwx_parse_context_count(), 1);
}

}  // namespace
