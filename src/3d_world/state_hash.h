// A hash of the simulation state of a world: every cycle's position,
// heading, speed and power, every ball, the scores and the random generator's
// seed. Two runs from the same inputs give the same hashes, and so does every
// machine of one network match; VARNO_HASH=FILE writes one line per world step.
#pragma once

#include <cstdint>

struct World3D;

uint64_t state_hash(const World3D* world);
// One line of the VARNO_HASH file: "STEP HASH against A B C winner W", with
// the goals each of the first three teams has let in and the winner (-1
// while the match is undecided), for a reader to follow the match.
void state_hash_text(const World3D* world, uint32_t step, char* out, int size);
// Appends the line of the next step to the VARNO_HASH file when that is set.
void state_hash_write(const World3D* world);
// Steps counted by state_hash_write (tests start from 0 again).
uint32_t state_hash_steps();
void state_hash_reset();
