// checks.h - internal to the Gecode module: the argument checks that the
// knapsack heuristic and the count row share (the core's numeric contract,
// pairs that name items).
#ifndef TWINSIEVE_GECODE_KNAPSACK_CHECKS_H
#define TWINSIEVE_GECODE_KNAPSACK_CHECKS_H

#include <cstddef>
#include <utility>
#include <vector>

#include <gecode/int.hh>

#include "twinsieve/twinsieve.h"

namespace twinsieve {
namespace detail {

// The sum of the absolute values, thrown at as Int::OutOfLimits beyond the
// core's numeric contract.
inline __int128 checkedMagnitude(const std::vector<long long>& a, const char* where) {
  __int128 sum = 0;
  for (long long v : a) sum += v < 0 ? -static_cast<__int128>(v) : v;
  if (sum > Twinsieve::sumLimit) throw Gecode::Int::OutOfLimits(where);
  return sum;
}

// A pair naming an item that does not exist is thrown at as the item lists
// are: an index beyond them is a size that does not match.
inline void checkPairs(const std::vector<std::pair<int, int>>& conflicts, std::size_t n,
                       const char* where) {
  for (const std::pair<int, int>& c : conflicts)
    if (c.first < 0 || c.second < 0 || static_cast<std::size_t>(c.first) >= n ||
        static_cast<std::size_t>(c.second) >= n)
      throw Gecode::Int::ArgumentSizeMismatch(where);
}

}  // namespace detail
}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_KNAPSACK_CHECKS_H
