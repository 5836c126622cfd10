// The function language: a postfix program of numbers, the variable X and
// ten operators describing a real function of X (the plane arena's height
// profile and its slope). Compiled once, evaluated per point.
#pragma once

#include <cstdint>

enum : uint8_t { FUNC_NUMBER = 0, FUNC_VARIABLE = 1, FUNC_OPERATOR = 2 };

enum : uint8_t {
    FUNC_ADD = 0,
    FUNC_SUB = 1,
    FUNC_MULT = 2,
    FUNC_DIV = 3,
    FUNC_SQR = 4,
    FUNC_SQRT = 5,
    FUNC_POW = 6,
    FUNC_SIN = 7,
    FUNC_COS = 8,
    FUNC_TAN = 9,
};
constexpr int FUNC_OPERATOR_COUNT = 10;

struct FuncToken {
    union {
        double number;
        uint8_t op;
    } value;
    uint8_t kind;
};

struct FuncProgram {
    FuncToken* tokens;
    int count;
    double* values;  // the value stack
    int top;         // -1 when empty
    int capacity;
};

// Compiles n words; null, with a logged line, for an unknown word or a
// program that would take a value from an empty stack.
FuncProgram* func_compile(const char* const* words, int n);
// The value at X = x: the top of the stack, 0.0 when the stack is empty or
// the value is not a finite number (a division by zero, a root of a negative).
double func_eval(FuncProgram* program, double x);
void func_free(FuncProgram* program);

// The value stack: 0, or -1 with a logged line.
int func_push(FuncProgram* stack, double v);
int func_pop(FuncProgram* stack, double* out);
void func_reset(FuncProgram* stack);
int func_apply(FuncProgram* stack, int code);
