// kp_exact.h - the two exact comparisons of linear forms that the one
// filter makes at every step: products of 64-bit differences, formed in 64
// bits when no step overflows and in 128 bits otherwise, or without any
// check when the subproblem's sums are small enough that none can. Internal to kp (not
// installed); a header so that the tests can hold both forms against each other.
#ifndef TWINSIEVE_KP_KP_EXACT_H
#define TWINSIEVE_KP_KP_EXACT_H

namespace kpexact {

using i128 = __int128;

// (a - b) * den + band >= (c - d) * num, exactly. Most operands of a search
// are far inside 64 bits: the products are formed there when no step
// overflows, and in 128 bits (out of line, so that the common path keeps
// its values in registers) when one does.
__attribute__((noinline, cold)) inline bool atLeastWide(long long a, long long b,
                                                        long long den, long long band,
                                                        long long c, long long d, long long num) {
  return (static_cast<i128>(a) - b) * den + band >= (static_cast<i128>(c) - d) * num;
}

inline bool atLeast(long long a, long long b, long long den, long long band, long long c,
                    long long d, long long num) {
  long long x, y, l, r;
  if (__builtin_sub_overflow(a, b, &x) | __builtin_sub_overflow(c, d, &y) |
      __builtin_mul_overflow(x, den, &l) | __builtin_add_overflow(l, band, &l) |
      __builtin_mul_overflow(y, num, &r))
    return atLeastWide(a, b, den, band, c, d, num);
  return l >= r;
}

// (t - pb + pj) * den > (c - wb + wj) * num + band, exactly, in the same way.
__attribute__((noinline, cold)) inline bool aboveWide(long long t, long long pb, long long pj,
                                                      long long den, long long c, long long wb,
                                                      long long wj, long long num,
                                                      long long band) {
  return (static_cast<i128>(t) - pb + pj) * den > (static_cast<i128>(c) - wb + wj) * num + band;
}

inline bool above(long long t, long long pb, long long pj, long long den, long long c,
                  long long wb, long long wj, long long num, long long band) {
  long long x, y, l, r;
  if (__builtin_sub_overflow(t, pb, &x) | __builtin_add_overflow(x, pj, &x) |
      __builtin_sub_overflow(c, wb, &y) | __builtin_add_overflow(y, wj, &y) |
      __builtin_mul_overflow(x, den, &l) | __builtin_mul_overflow(y, num, &r) |
      __builtin_add_overflow(r, band, &r))
    return aboveWide(t, pb, pj, den, c, wb, wj, num, band);
  return l > r;
}

// The same two comparisons without the checks, for operands known to be
// small: every sum of free profits and of free weights below 2^30 and the
// residual threshold and capacity within (-2^30, 2^30). Then each difference
// is below 2^32, each factor below 2^30, and no product or sum reaches 2^62.
constexpr long long smallLimit = 1LL << 30;

inline bool smallOperands(long long profitSum, long long weightSum, long long t, long long c) {
  return profitSum < smallLimit && weightSum < smallLimit && t > -smallLimit &&
         t < smallLimit && c > -smallLimit && c < smallLimit;
}

inline bool atLeastSmall(long long a, long long b, long long den, long long band, long long c,
                         long long d, long long num) {
  return (a - b) * den + band >= (c - d) * num;
}

inline bool aboveSmall(long long t, long long pb, long long pj, long long den, long long c,
                       long long wb, long long wj, long long num, long long band) {
  return (t - pb + pj) * den > (c - wb + wj) * num + band;
}

}  // namespace kpexact

#endif  // TWINSIEVE_KP_KP_EXACT_H
