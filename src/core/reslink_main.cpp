// reslink SCRIPT OUTPUT [HEADER]: builds a RES file from a linker script.
#include "core/reslink.h"

int main(int argc, char** argv) { return reslink_main(argc, argv); }
