// exact.h - the integer helpers of the module's exact bounds: division
// rounded down, in 64 and 128 bits. Every bound that cuts a node or fixes
// an item goes through these; doubles only choose.
#ifndef TWINSIEVE_GECODE_MKP_EXACT_H
#define TWINSIEVE_GECODE_MKP_EXACT_H

namespace twinsieve {

// floor(a / b) for b > 0 (C++ division rounds toward zero).
inline long long floorDiv(long long a, long long b) {
  long long q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
inline __int128 floorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_MKP_EXACT_H
