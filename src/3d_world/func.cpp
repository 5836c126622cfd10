// The function language: compiling words into tokens and evaluating them
// on the program's own value stack.
#include "3d_world/func.h"

#include "3d_world/maths.h"
#include "core/err.h"
#include "core/mem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A word's position is its operator code: read_word stores the index as the token's op, and
// depth_holds uses op to find the word again for its message. The order must stay that of FUNC_ADD
// to FUNC_TAN in the header.
const char* const kWords[FUNC_OPERATOR_COUNT] = {"ADD", "SUB",  "MULT", "DIV", "SQR",
                                                 "SQRT", "POW", "SIN", "COS", "TAN"};

// Both depth_holds and func_apply ask here how many values an operator takes, so the check at
// compile time agrees with what evaluation pops.
bool two_operands(int code) {
    return code == FUNC_ADD || code == FUNC_SUB || code == FUNC_MULT || code == FUNC_DIV || code == FUNC_POW;
}

// A one-operand operator finds its value in right and ignores left. Division by zero and roots of
// negatives are let through, because func_eval replaces a final result that is not finite with
// 0.0.
double operate(int code, double left, double right) {
    switch (code) {
    case FUNC_ADD: return left + right;
    case FUNC_SUB: return left - right;
    case FUNC_MULT: return left * right;
    case FUNC_DIV: return left / right;
    case FUNC_SQR: return right * right;
    case FUNC_SQRT: return std::sqrt(right);
    case FUNC_POW: return std::pow(left, right);
    case FUNC_SIN: return math_sin_deg(right);
    case FUNC_COS: return math_cos_deg(right);
    // The factor is pi / 180, so TAN takes degrees as SIN and COS do.
    default: return math_exact_tan(right * 0.01745329);
    }
}

// Reads one word into a token; false for a word of none of the three kinds.
bool read_word(const char* word, FuncToken* token) {
    const char c = word[0];
    // A leading minus belongs to a number, as in -2.5; subtraction is the word SUB.
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        token->kind = FUNC_NUMBER;
        token->value.number = std::strtod(word, nullptr);
        return true;
    }
    if (std::strcmp(word, "X") == 0) {
        token->kind = FUNC_VARIABLE;
        token->value.number = 0.0;
        return true;
    }
    for (int code = 0; code < FUNC_OPERATOR_COUNT; ++code) {
        if (std::strcmp(word, kWords[code]) != 0) continue;
        token->kind = FUNC_OPERATOR;
        token->value.op = static_cast<uint8_t>(code);
        return true;
    }
    return false;
}

// Follows the stack's depth through the program, so that no evaluation can
// take a value that is not there; the operator that would is logged.
bool depth_holds(const FuncProgram* program) {
    int depth = 0;
    for (int i = 0; i < program->count; ++i) {
        const FuncToken& t = program->tokens[i];
        if (t.kind != FUNC_OPERATOR) {
            ++depth;
            continue;
        }
        const int needed = two_operands(t.value.op) ? 2 : 1;
        if (depth < needed) {
            err_log("Function creation", (std::string("Not enough values for ") + kWords[t.value.op]).c_str());
            return false;
        }
        // An operator takes its operands and pushes one result, so the depth falls by one for two
        // operands and stays the same for one. The program X 2 MULT goes through depths 1, 2, 1.
        depth -= needed - 1;
    }
    return true;
}

}  // namespace

int func_push(FuncProgram* stack, double v) {
    stack->top += 1;
    if (stack->top >= stack->capacity) {
        // A refused push puts top back, so the stack is as it was before the call.
        stack->top -= 1;
        err_log("Function", "Out of memory");
        return -1;
    }
    stack->values[stack->top] = v;
    return 0;
}

int func_pop(FuncProgram* stack, double* out) {
    if (stack->top < 0 || stack->top >= stack->capacity) {
        err_log("Function", "Bad index in stack");
        return -1;
    }
    *out = stack->values[stack->top];
    stack->top -= 1;
    return 0;
}

void func_reset(FuncProgram* stack) { stack->top = -1; }

int func_apply(FuncProgram* stack, int code) {
    if (code < 0 || code >= FUNC_OPERATOR_COUNT) {
        err_log("Function", "Unknown element");
        return -1;
    }
    double right = 0.0, left = 0.0;
    // The right operand was pushed last and comes off first: 6 2 DIV pops 2, then 6, and pushes 3.
    if (func_pop(stack, &right) < 0) return -1;
    if (two_operands(code) && func_pop(stack, &left) < 0) return -1;
    return func_push(stack, operate(code, left, right));
}

FuncProgram* func_compile(const char* const* words, int n) {
    if (n < 1) return nullptr;
    auto* program = static_cast<FuncProgram*>(mem_try_get(sizeof(FuncProgram)));
    if (program) {
        program->tokens = static_cast<FuncToken*>(mem_try_get(n * static_cast<int>(sizeof(FuncToken))));
        program->values = static_cast<double*>(mem_try_get(n * static_cast<int>(sizeof(double))));
    }
    // Both array pointers have been assigned by now, so func_free can be given a program whose
    // allocation succeeded only in part.
    if (!program || !program->tokens || !program->values) {
        err_log("Function creation", "Couldn't malloc space");
        func_free(program);
        return nullptr;
    }
    program->count = n;
    // A word adds at most one value to the stack, so n slots hold the deepest program of n words.
    program->capacity = n;
    program->top = -1;
    for (int i = 0; i < n; ++i) {
        if (!read_word(words[i], &program->tokens[i])) {
            err_log_unrecognized("Function", words[i]);
            func_free(program);
            return nullptr;
        }
    }
    if (!depth_holds(program)) {
        func_free(program);
        return nullptr;
    }
    // The result of this run is discarded and cannot reject the program. It needs top at -1 and
    // all tokens read, so it comes last.
    func_eval(program, 200.0);
    return program;
}

// Evaluation works on the program's own stack, so one program must not be evaluated by two threads
// at once.
double func_eval(FuncProgram* program, double x) {
    for (int i = 0; i < program->count; ++i) {
        const FuncToken& t = program->tokens[i];
        if (t.kind == FUNC_OPERATOR) {
            if (func_apply(program, t.value.op) < 0) {
                err_log("function evaluation", "Couldn't get value");
                func_reset(program);
                return 0.0;
            }
        } else if (func_push(program, t.kind == FUNC_VARIABLE ? x : t.value.number) < 0) {
            err_log("function evaluation", "Couldn't enter value");
            func_reset(program);
            return 0.0;
        }
    }
    double result = 0.0;
    if (program->top >= 0) func_pop(program, &result);
    // Values left under the result are dropped here: the program 1 2 gives 2, and the next
    // evaluation still starts empty.
    func_reset(program);
    // Surfaces, slopes and table lookups are built from this value.
    return std::isfinite(result) ? result : 0.0;
}

void func_free(FuncProgram* program) {
    if (!program) return;
    mem_free(program->tokens);
    mem_free(program->values);
    mem_free(program);
}
