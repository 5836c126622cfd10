// The model-file reader's entry: start-up, shut-down and the choice of format.
#include "model/model.h"

#include "model/model_error.h"
#include "model/rwx_read.h"
#include "model/shape_formats.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"

#include <cstring>
#include <string>

int model_open() {
    const int path_ok = model_shape_path_from_environment();
    if (!rwx_open()) return 0;
    rw_set_file_finder(model_find_shape_file);
    return path_ok;
}

void model_close() {
    rw_set_file_finder(nullptr);
    rwx_close();
}

namespace {

// 1 when the file starts with the bytes "PSNB", 0 when it does not (a file of
// fewer than four bytes included), -1 when it is empty or unreadable.
int starts_binary(const char* name) {
    FILE* file = host_fopen(name, "rb");
    if (!file) return 0;  // the text open below reports it
    uint32_t word = 0;
    const int got = model_read_binary(file, &word, 4, 4);
    std::fclose(file);
    if (got <= 0) return -1;
    return got == 4 && word == MODEL_BNSP_MAGIC ? 1 : 0;
}

}  // namespace

Clump* model_read_shape(const char* name) {
    if (!name) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    const char* found = model_find_shape_file(name);
    if (!found) {
        // A file that is there but cannot be read is not "not found".
        std::string why;
        if (model_explain_unreadable(name, &why))
            model_error_at(MODEL_ERR_CANNOT_OPEN, 0, why.c_str());
        else
            model_error_at(MODEL_ERR_NOT_FOUND, 0, name);
        return nullptr;
    }
    // Our own copy: files this one includes are searched for too.
    char file_name[MODEL_NAME_SIZE];
    std::memcpy(file_name, found, std::strlen(found) + 1);

    const int binary = starts_binary(file_name);
    if (binary < 0) return nullptr;
    if (binary) return model_read_bnsp(file_name);

    std::string why;
    FILE* file = host_open_read(file_name, nullptr, &why);
    if (!file) {
        model_error_at(MODEL_ERR_CANNOT_OPEN, 0, (std::string(file_name) + ": " + why).c_str());
        return nullptr;
    }
    Clump* clump = nullptr;
    int vertices = -1;
    int polygons = -1;
    if (model_scan(file, "dd", &vertices, &polygons) == 2 && vertices != -1 && polygons != -1) {
        clump = model_read_numeric(file, vertices, polygons);
    } else {
        model_rewind(file);
        clump = rwx_read(file);
    }
    std::fclose(file);
    return clump;
}
