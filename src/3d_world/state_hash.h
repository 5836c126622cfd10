// A hash of the simulation state of a world: every cycle's position,
// heading, speed and power, every ball, the scores and the random generator's
// seed. Two runs from the same inputs give the same hashes, and so does every
// machine of one network match; VARNO_HASH=FILE writes one line per world step.
#pragma once

#include <cstdint>

struct World3D;

uint64_t state_hash(const World3D* world);
// Appends "STEP HASH" to the VARNO_HASH file when that is set.
void state_hash_write(const World3D* world);
// Steps counted by state_hash_write (tests start from 0 again).
uint32_t state_hash_steps();
void state_hash_reset();
