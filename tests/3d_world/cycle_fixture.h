// Teams and cycles built from scripts in a test's own RES file, with the
// sample game's cycle model (a canopy tagged 1 and a magnet plate tagged 2)
// written into the test's models folder as "cycle", with the parts it
// includes.
#pragma once

#include "3d_world/maths.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "core/err.h"
#include "core/game.h"
#include "core/res.h"
#include "core/script.h"
#include "model/model.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string sample_model_text(const std::string& name) {
    std::ifstream f(std::string(VARNO_SOURCE_DIR) + "/data/game/models/" + name);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A cycle script with every command but weapon.
inline std::string cycle_script(const std::string& extra = "") {
    return "graphics (cycle)\n"
           "dynamics (30, -10, 30, -30, 2, 1, 3)\n"
           "dimensions (20, 8, 6, 10)\n"
           "physics (10, 0)\n"
           "locs (12, 4, 2, 6, 3, 2, -4, -3, 2, -4)\n" +
           extra + "ENDSCRIPT";
}

class CycleTest : public ::testing::Test {
protected:
    TempDir dir;
    ResBuilder res;

    void SetUp() override {
        script_init();
        math_tables_init();
        res_init(300, 1 << 24);
        model_open();
        model_set_shape_path(".", MODEL_PATH_PREPEND);
        std::strcpy(g_game.model_path, "models\\");
        dir.write("models/cycle.rwx", sample_model_text("cycle0.rwx"));
        for (const char* part : {"cycle_body.rwx", "cycle_parts.rwx"})
            dir.write(std::string("models/") + part, sample_model_text(part));
    }
    void TearDown() override {
        model_close();
        res_shutdown();
        math_tables_free();
        script_shutdown();
    }
    // Adds the resources collected in `res` as one RES file.
    void open_res() {
        static int n = 0;
        const std::string name = "t" + std::to_string(n++) + ".res";
        dir.write(name, res.build());
        ASSERT_EQ(res_add_file(name.c_str()), 1) << log();
    }
    std::string log() {
        err_log_close();
        const std::string text = dir.read("Disp_Err.err");
        dir.write("Disp_Err.err", "");
        return text;
    }
};
