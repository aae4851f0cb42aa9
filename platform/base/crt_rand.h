#pragma once
// The pseudo-random generator of the Windows C runtime. Shuffles, random
// exercise choices and crossword layouts depend on its exact sequence, so the
// system calls these wherever its code says rand/srand; the C library's own
// rand is never used.
//
// Like the Windows runtime, the state is kept per thread and every new thread
// starts from seed 1.

// Seeds the calling thread's generator.
void crt_srand(unsigned seed);
// The next value of the calling thread's generator, 0 to 0x7FFF (RAND_MAX).
int crt_rand();

#define CRT_RAND_MAX 0x7FFF
