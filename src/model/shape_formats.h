// The binary (big-endian) and numeric text shape formats: one flat clump of
// vertices and polygons, each polygon with its own surface and colour. Every
// count is checked against the file's size before anything is allocated, and
// every index against the vertices read.
#pragma once

#include <cstdint>
#include <cstdio>

struct Clump;
struct Polygon;
struct VertexArray;

constexpr uint32_t MODEL_BNSP_MAGIC = 0x50534E42;  // the bytes "PSNB"
constexpr int MODEL_POLYGON_MAX = 256;             // vertices of one polygon
constexpr int MODEL_WORD_SIZE = 251;               // a numeric-format word, terminator included
constexpr int MODEL_LINE_SIZE = 256;               // the rest of a numeric polygon line kept

// ---- byte order ------------------------------------------------------------------
// Reads bytes and makes each big-endian element (size 1, 2 or 4) native; the
// number of bytes read, 0 or less with error 10.
int model_read_binary(FILE* file, void* buffer, int bytes, int element_size);
// Writes buffer's elements big-endian (the buffer is left as it was); the
// bytes written, 0 or less with error 12.
int model_write_binary(FILE* file, void* buffer, int bytes, int element_size);
// Size of an open file in bytes, -1 when it cannot be told; the position is kept.
long model_file_size(FILE* file);

// ---- the numeric format's scanner ----------------------------------------------
// Words are separated by white space; a word beginning with '#' starts a
// comment running to the end of its line, skipped wherever a word is expected.
// The next word into word (MODEL_WORD_SIZE); 1, or 0 at the end of the file or
// for a word too long to be kept (read to its end and dropped). The white
// space after the word is left unread.
int model_scan_word(FILE* file, char* word);
// The next word as an integer ("%d": a numeric beginning is enough); 0 at the
// end of the file or for a word that is not an integer in range.
int model_scan_int(FILE* file, int* out);
// The next real, skipping words that are not numbers; 0 at the end of the
// file or for a number that is not finite as a 32-bit real.
int model_scan_real(FILE* file, float* out);
// One value per letter: d/D int*, f/F float*, s/S char[MODEL_WORD_SIZE].
// Returns how many were read, stopping at the first failure; another letter
// records error 80.
int model_scan(FILE* file, const char* letters, ...);
// The rest of the current line with its newline, at most size - 1 characters
// kept; the remainder of a longer line is read and dropped. Null at the end
// of the file.
char* model_read_line(char* buffer, int size, FILE* file);

// ---- binary shapes ---------------------------------------------------------------
// A binary shape file ("PSNB") as a finished clump, or null with error 14
// (cannot open), 10 (short, or counts the file cannot hold), 24 (an index
// outside the vertices), 41 (a polygon of more than 256 vertices) or 75 (a
// version other than 0 and 1, or untagged).
Clump* model_read_bnsp(const char* name);
// The same from an open file positioned at its start.
Clump* model_read_bnsp_file(FILE* file);
// n vertex records (the first 8 fill the corner slots -7..0): 24-byte records
// for version -1, 12-byte ones for versions 0 and 1.
VertexArray* rw_shape_read_binary_vertices(FILE* file, uint32_t n, int version);
// A finished clump over the vertex array with p polygons. The vertex array
// is taken in every case: it belongs to the clump, or is destroyed.
Clump* rw_shape_read_binary_polygons(FILE* file, VertexArray* va, uint32_t p, int version);
// One polygon record over the vertex array, not yet in a clump.
Polygon* rw_shape_read_binary_polygon(FILE* file, VertexArray* va);

// ---- numeric shapes --------------------------------------------------------------
// The rest of a numeric shape file whose two counts were read: v vertices and
// p polygons (negative counts, and counts the rest of the file cannot hold,
// are error 10). A finished clump, or null.
Clump* model_read_numeric(FILE* file, int v, int p);
VertexArray* rw_shape_read_numeric_vertices(FILE* file, int v);
// Takes the vertex array as rw_shape_read_binary_polygons does.
Clump* rw_shape_read_numeric_polygons(FILE* file, VertexArray* va, int p);
Polygon* rw_shape_read_numeric_polygon(FILE* file, VertexArray* va);
