// utilbox.h - small free utilities: a fatal error exit, process time, tests of
// closeness to an integer, a random acceptance test and the index of a packed
// triangular matrix. Stands alone: links against nothing else of twinsieve.
#ifndef TWINSIEVE_UTILBOX_UTILBOX_H
#define TWINSIEVE_UTILBOX_UTILBOX_H

#include <sys/times.h>

// Writes "sourceFile sourceLine" (when both are given) and the message to the
// standard error stream, then ends the process with exitStatus.
[[noreturn]] void error(const char* sourceFile, int sourceLine, const char* message,
                        long exitStatus);

// User processor time of this process in seconds (100 ticks per second).
double now();

// User processor time held in a times() record, in seconds.
double convert(struct tms record);

// True when a lies strictly nearer to an integer than b.
bool moreInt(double a, double b);

// True when x lies within 1e-8 of an integer (strictly).
bool integer(double x);

// True with probability p; consumes one rand() value.
bool acceptProb(double p);

// Position of (i, j) in the packed upper triangle (diagonal included) of an
// n x n symmetric matrix, row-major, 0-based; symmetric in i and j.
long triangularIndex(long i, long j, long n);

#endif  // TWINSIEVE_UTILBOX_UTILBOX_H
