// The command-script interpreter.
#include "core/script.h"

#include "core/err.h"
#include "core/mem.h"
#include "core/res.h"
#include "platform/host/host.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr int kSlotBytes = 200;
constexpr int kBlockBytes = SCRIPT_MAX_ARGS * kSlotBytes;  // 30,000

// The argument storage of one running script.
struct ScriptBuffer {
    char* block;
    char* slots[SCRIPT_MAX_ARGS];
    int in_use;
};

struct Pool {
    PtrArray buffers;
    int started = 0;
};
Pool g_pool;

ScriptBuffer* take_buffer() {
    for (int i = 0; i < g_pool.buffers.count; ++i) {
        auto* b = array_ptr_at<ScriptBuffer>(&g_pool.buffers, i);
        if (!b->in_use) {
            b->in_use = 1;
            return b;
        }
    }
    auto* b = static_cast<ScriptBuffer*>(mem_get(sizeof(ScriptBuffer)));
    b->block = static_cast<char*>(mem_get(kBlockBytes));
    for (int i = 0; i < SCRIPT_MAX_ARGS; ++i) b->slots[i] = b->block + i * kSlotBytes;
    b->in_use = 1;
    array_ptr_append(&g_pool.buffers, b);
    return b;
}

enum StatementEnd { GO_ON = 0, END = 1, HANDLER_FAILED = 2, NOT_IN_TABLE = 3, TOO_LONG = 4 };

bool at_end(const ScriptState* s) { return s->position >= s->size; }
char peek(const ScriptState* s, int ahead = 0) {
    int p = s->position + ahead;
    return p < s->size ? s->text[p] : '\0';
}
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// White space and ';' comments between statements.
void skip_space_and_comments(ScriptState* s) {
    while (!at_end(s)) {
        char c = peek(s);
        if (is_space(c)) {
            ++s->position;
        } else if (c == ';') {
            while (!at_end(s) && peek(s) != '\n') ++s->position;
        } else {
            return;
        }
    }
}

void skip_space(ScriptState* s) {
    while (!at_end(s) && is_space(peek(s))) ++s->position;
}

void limit_error(const ScriptState* s, const std::string& what, const std::string& word) {
    err_log(script_name(s), (what + " in command " + word.substr(0, 64)).c_str());
}

// Reads the parenthesised list at the position (just past its '(').
int read_args(ScriptState* s, ScriptBuffer* buf, int16_t* argc, const std::string& word) {
    *argc = 0;
    for (;;) {
        skip_space(s);
        if (*argc >= SCRIPT_MAX_ARGS) {
            limit_error(s, "More than 150 arguments", word);
            return TOO_LONG;
        }
        char* out = buf->slots[*argc];
        int len = 0;
        bool list_ends = false;
        for (;;) {
            if (at_end(s)) {  // the text ended inside the list: take what was read
                list_ends = true;
                break;
            }
            char c = peek(s);
            if (c == ')' && peek(s, 1) == ')' && s->position + 1 < s->size) {
                s->position += 2;
            } else if (c == ',' && peek(s, 1) == ',' && s->position + 1 < s->size) {
                s->position += 2;
            } else if (c == ')') {
                ++s->position;
                list_ends = true;
                break;
            } else if (c == ',') {
                ++s->position;
                if (!at_end(s) && peek(s) == ')') {
                    ++s->position;
                    list_ends = true;
                }
                break;
            } else {
                ++s->position;
            }
            if (len >= SCRIPT_MAX_ARG_CHARS) {
                limit_error(s, "An argument longer than 199 characters", word);
                return TOO_LONG;
            }
            out[len++] = c;
        }
        out[len] = '\0';
        ++*argc;
        if (list_ends) return GO_ON;
    }
}

int statement(ScriptState* s, ScriptBuffer* buf, std::string* error_name) {
    skip_space_and_comments(s);
    if (at_end(s)) return END;  // a text without ENDSCRIPT ends after its last statement
    std::string word;
    while (!at_end(s) && !is_space(peek(s))) {
        if (static_cast<int>(word.size()) >= SCRIPT_MAX_WORD_CHARS) {
            limit_error(s, "A command word longer than 255 characters", word);
            *error_name = word.substr(0, 99);
            return TOO_LONG;
        }
        word += peek(s);
        ++s->position;
    }
    if (word == "ENDSCRIPT") return END;
    // Every slot starts empty, so a handler reading past its count finds no
    // earlier statement's text.
    for (char* slot : buf->slots) slot[0] = '\0';
    int16_t argc = 0;
    skip_space(s);
    if (!at_end(s) && peek(s) == '(') {
        ++s->position;
        if (read_args(s, buf, &argc, word) != GO_ON) {
            *error_name = word.substr(0, 99);
            return TOO_LONG;
        }
    }
    for (int i = 0; i < s->count; ++i) {
        const ScriptCommand& cmd = s->table[i];
        if (cmd.name && word == cmd.name) {
            if (cmd.handler && cmd.handler(s, argc, buf->slots)) return GO_ON;
            *error_name = word.substr(0, 99);
            return HANDLER_FAILED;
        }
    }
    *error_name = word.substr(0, 99);
    return NOT_IN_TABLE;
}

}  // namespace

int script_init() {
    if (g_pool.started) return 0;
    array_ptr_init(&g_pool.buffers);
    g_pool.started = 1;
    return 1;
}

int script_shutdown() {
    if (!g_pool.started) return 0;
    for (int i = 0; i < g_pool.buffers.count; ++i) {
        auto* b = array_ptr_at<ScriptBuffer>(&g_pool.buffers, i);
        mem_free(b->block);
        mem_free(b);
    }
    array_ptr_free(&g_pool.buffers);
    g_pool.started = 0;
    return 1;
}

int script_is_up() { return g_pool.started; }

int script_is_true(const char* argument) { return argument && std::strcmp(argument, "TRUE") == 0; }

const char* script_name(const ScriptState* state) {
    if (!state) return "script";
    return state->source == 1 ? state->resource_name.c_str() : state->file_name.c_str();
}

uint8_t script_run(ScriptState* s, std::string* error_name, std::string* error_text) {
    if (!g_pool.started) return SCRIPT_NOT_STARTED;
    ScriptBuffer* buf = take_buffer();
    ResEntry* entry = nullptr;
    char* file_text = nullptr;
    if (s->source == 1) {
        void* data = res_open(s->resource_name.c_str(), &entry);
        // Only the raw-byte types hold text; another type's loaded form is a
        // record, not entry->size bytes.
        if (data && entry && entry->type != RES_TEXT && entry->type != RES_COPY) {
            res_release_entry(entry);
            data = nullptr;
        }
        if (!data || !entry) {
            err_log(s->resource_name.c_str(), "Couldn't open resource for Script.");
            *error_name = s->resource_name.substr(0, 99);
            *error_text = "Couldn't open resource";
            buf->in_use = 0;
            return SCRIPT_NO_RESOURCE;
        }
        s->text = static_cast<const char*>(data);
        s->size = static_cast<int>(strnlen(s->text, entry->size));
    } else if (!s->text) {
        FILE* f = host_fopen(s->file_name, "rb");
        if (!f) {
            *error_name = s->file_name.substr(0, 99);
            *error_text = "Couldn't open file";
            buf->in_use = 0;
            return SCRIPT_NO_FILE;
        }
        long length = (std::fseek(f, 0, SEEK_END) == 0) ? std::ftell(f) : -1;
        if (length < 0 || length > 0x7FFFFFF0 || std::fseek(f, 0, SEEK_SET) != 0) length = 0;
        file_text = static_cast<char*>(mem_get(static_cast<int>(length) + 1));
        size_t got = std::fread(file_text, 1, static_cast<size_t>(length), f);
        std::fclose(f);
        s->text = file_text;
        s->size = static_cast<int>(strnlen(file_text, got));
    }
    s->position = 0;
    int end = GO_ON;
    while (end == GO_ON) end = statement(s, buf, error_name);
    if (entry) res_release_entry(entry);
    if (file_text) {
        mem_free(file_text);
        s->text = nullptr;
    }
    buf->in_use = 0;
    switch (end) {
    case END: return SCRIPT_OK;
    case NOT_IN_TABLE: *error_text = "Invalid function"; return SCRIPT_INVALID_FUNCTION;
    default: *error_text = "Error compiling function"; return SCRIPT_COMPILE_ERROR;
    }
}

uint8_t script_run_resource(const char* name, void* user, const ScriptCommand* table, int count) {
    ScriptState s;
    s.source = 1;
    s.resource_name = name ? name : "";
    s.user = user;
    s.table = table;
    s.count = static_cast<int16_t>(count);
    std::string error_name, error_text;
    return script_run(&s, &error_name, &error_text);
}

uint8_t script_run_file(const char* path, void* user, const ScriptCommand* table, int count) {
    ScriptState s;
    s.source = 0;
    s.file_name = path ? path : "";
    s.user = user;
    s.table = table;
    s.count = static_cast<int16_t>(count);
    std::string error_name, error_text;
    return script_run(&s, &error_name, &error_text);
}

uint8_t script_run_source(const char* source, int size, void* user, const ScriptCommand* table, int count) {
    return size < 0 ? script_run_resource(source, user, table, count) : script_run_text(source, size, user, table, count);
}

uint8_t script_run_text(const char* text, int size, void* user, const ScriptCommand* table, int count) {
    ScriptState s;
    s.source = 0;
    s.file_name = "script";
    s.text = text ? text : "";
    s.size = text ? size : 0;
    s.user = user;
    s.table = table;
    s.count = static_cast<int16_t>(count);
    std::string error_name, error_text;
    return script_run(&s, &error_name, &error_text);
}
