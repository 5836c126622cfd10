// A 3D kit opened headless with the model reader on top, in a fresh current
// folder where tests write their model files.
#pragma once

#include "model/model.h"
#include "platform/kit3d/rw.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("RWSHAPEPATH");
        int error = 0;
        ASSERT_TRUE(rw_open("DOSMOUSE", &error, 0, nullptr)) << error;
        rw_error_take();
        ASSERT_TRUE(model_open());
        ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_REPLACE));
    }
    void TearDown() override {
        model_close();
        rw_close();
        rw_error_take();
    }

    // Writes a model file and reads it back.
    Clump* read(const std::string& text, const std::string& name = "model.rwx") {
        dir.write(name, text);
        return model_read_shape(name.c_str());
    }

    TempDir dir;
};

// A vertex of a clump.
inline RwV3 vertex_of(const Clump* c, int index) {
    RwV3 v{0, 0, 0};
    rw_clump_get_vertex(c, index, &v);
    return v;
}

// Big-endian bytes for binary shape files.
struct Bytes {
    std::string s;
    Bytes& u32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift & 0xFF));
        return *this;
    }
    Bytes& u16(uint16_t v) {
        s.push_back(static_cast<char>(v >> 8));
        s.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Bytes& real(float f) {
        uint32_t v;
        static_assert(sizeof v == sizeof f);
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    Bytes& text(const std::string& t) {
        s += t;
        return *this;
    }
};
