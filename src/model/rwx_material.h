// RWX materials: every polygon added while a model is read takes the current
// material, the top of the kit's material stack. Each change first gives the
// current entry its own copy, so polygons made earlier keep what they had.
#pragma once

// Each 1 on success, 0 with the kit's error code.
int rwx_material_begin();  // push the material stack
int rwx_material_end();    // pop it (never below its bottom)
int rwx_color(float r, float g, float b);
int rwx_ambient(float value);
int rwx_diffuse(float value);
int rwx_specular(float value);
int rwx_surface(float ambient, float diffuse, float specular);
int rwx_opacity(float value);
int rwx_geometry_sampling(int sampling);  // 1 point cloud, 2 wireframe, 3 solid
int rwx_light_sampling(int sampling);     // 1 facet, 2 vertex
// The texture of that name from the kit's dictionary, or read from its image
// file along the shape path; null removes the texture.
int rwx_texture(const char* name);
// The same, then the mask image (when not null) clears the texture's pixels
// where it is dark; a mask of another size than the texture is refused.
int rwx_texture_ext(const char* name, const char* mask);
// Texture mode bits: lit 1, foreshorten 2, filter 4 (8 or more: error 56).
int rwx_texture_modes(int mask);
int rwx_add_texture_mode(int mask);
int rwx_remove_texture_mode(int mask);
