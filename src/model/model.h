// The model-file reader as the game calls it: start-up and shut-down beside
// the 3D kit, and model_read_shape for every model file.
#pragma once

#include "model/shape_path.h"

struct Clump;

// What the kit's start-up does for the model reader, called by the game right
// after rw_open: the shape path from RWSHAPEPATH, the RWX reader (rwx_open),
// and the path search installed as the kit's finder of image files. render_init
// then puts the current folder first (model_set_shape_path(".", prepend)).
// 1, or 0 when the reader could not be made.
int model_open();
// Before rw_close: frees the RWX reader's contexts and the kit's finder (after
// it, only the reader's own records are left to free).
void model_close();

// The clump read from a model file found along the shape path, in whatever
// format it holds (binary, numeric text or RWX script), or null with the
// kit's error code (13 not found, 14 cannot be opened, 10 empty or short, and
// the codes of each format).
Clump* model_read_shape(const char* name);
