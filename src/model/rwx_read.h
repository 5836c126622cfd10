// The RWX model script reader: one statement a line, a keyword and its
// arguments, turned into a clump hierarchy by the modelling operations.
#pragma once

#include <cstdio>

struct Clump;
struct MatrixStack;
struct RwxCreationContext;
struct RwxPrototypeNode;

// Files included more deeply than this fail (error 42).
constexpr int RWX_INCLUDE_DEPTH_MAX = 16;

// The five kit settings a context saves: trace, texture dithering, gamma
// correction, texture index mode and texture index remapping.
constexpr int RWX_SETTING_COUNT = 5;

// One per file being read, plus the base context the modelling calls use
// when no file is being read. The last of the list is the current context.
struct RwxParseContext {
    int model_open;             // 1 between modelbegin and modelend
    int prototype_open;         // 1 between protobegin and protoend
    int saved_modelling_depth;  // stack depths at modelbegin, -1 when none
    int saved_joint_depth;
    int saved_material_depth;
    RwxPrototypeNode* prototypes;  // newest first
    RwxCreationContext* first_creation;
    RwxCreationContext* last_creation;  // the clump being built
    Clump* result;                      // the finished top-level clump
    int line;                           // statement being read, -1 when idle
    int created_settings[RWX_SETTING_COUNT];  // restored when the context is reset
    // Depths of the modelling, joint and material stacks when the context was
    // made: a file leaves the stacks as it found them, and pops no further.
    int created_modelling_depth;
    int created_joint_depth;
    int created_material_depth;
    int own_entries;  // 1 when the file pushed an entry of its own on each stack
    int model_settings[RWX_SETTING_COUNT];    // restored at modelend; 0 = not saved
    RwxParseContext* previous;
    RwxParseContext* next;
};

// Called right after the kit opens / before it closes (see model_open). 1 when
// the joint stack and the base context could be made. Closing after the kit
// has closed only frees the reader's own records (the kit took its objects).
int rwx_open();
int rwx_close();

// The model of an open text file, or null with the kit's error code.
Clump* rwx_read(FILE* file);

// The current context (the last), null before rwx_open.
RwxParseContext* rwx_parse_context_current();
int rwx_parse_context_count();
void rwx_parse_context_init();
// A new current context, or null (error 3).
RwxParseContext* rwx_parse_context_push();
// Resets and frees the current context; 0 with error 33 when there is none.
int rwx_parse_context_pop();
// Destroys every creation context, prototype and the result of the context,
// unwinds the stacks to their depths when it was made and restores its
// creation-time settings.
void rwx_parse_context_reset(RwxParseContext* context);
void rwx_parse_context_destroy(RwxParseContext* context);
void rwx_parse_context_free_all();

// The lowest depth the current context may pop its stacks to (0 modelling,
// 1 joint, 2 material): a file's own entries stay until it ends.
int rwx_stack_floor(int stack);

// The reader's joint matrix stack.
MatrixStack* rwx_joint_stack();

// The kit settings a context saves, read now / set back.
void rwx_settings_save(int settings[RWX_SETTING_COUNT]);
void rwx_settings_restore(const int settings[RWX_SETTING_COUNT]);
