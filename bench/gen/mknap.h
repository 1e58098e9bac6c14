// mknap.h - multidimensional 0/1 knapsack instances: maximise sum p[j]*x[j]
// subject to sum_j w[i][j]*x[j] <= b[i] for every row i. The OR-Library file
// format (mknap1, the mknapcb files) and a generator that follows the
// published recipe of the Chu-Beasley sets.
//
// Header-only, like generator.h, so that tests, benchmarks and tools share it.
#ifndef TWINSIEVE_BENCH_GEN_MKNAP_H
#define TWINSIEVE_BENCH_GEN_MKNAP_H

#include <cmath>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen/generator.h"

namespace mknap {

struct Problem {
  long long n = 0;                  // items
  long long m = 0;                  // rows
  std::vector<long long> profit;    // n profits (scaled by profitScale)
  std::vector<long long> weight;    // m rows of n weights, row after row
  std::vector<long long> capacity;  // m capacities
  long long optimum = -1;           // known optimum (scaled), -1 when unknown
  long long profitScale = 1;        // 10 when the file gave profits with one decimal

  long long w(long long row, long long item) const { return weight[row * n + item]; }
};

namespace detail {

// Reads one number token; profits may carry one decimal. The value is returned
// times 10 in tenths, and decimal tells whether the token had a fraction.
inline bool readTenths(std::istream& in, long long& tenths, bool& decimal) {
  std::string token;
  if (!(in >> token)) return false;
  decimal = false;
  long long whole = 0, frac = 0;
  std::size_t k = 0;
  bool negative = false;
  if (k < token.size() && (token[k] == '-' || token[k] == '+')) negative = token[k++] == '-';
  std::size_t digits = 0;
  for (; k < token.size() && token[k] >= '0' && token[k] <= '9'; ++k, ++digits) {
    if (whole > 100000000000000LL) return false;
    whole = whole * 10 + (token[k] - '0');
  }
  if (k < token.size() && token[k] == '.') {
    ++k;
    std::size_t fracDigits = 0;
    for (; k < token.size() && token[k] >= '0' && token[k] <= '9'; ++k, ++fracDigits) {
      if (fracDigits == 0) frac = token[k] - '0';
      else if (token[k] != '0') return false;  // more than one decimal: not this format
    }
    decimal = fracDigits > 0;
    digits += fracDigits;
  }
  if (k != token.size() || digits == 0) return false;
  tenths = (negative ? -1 : 1) * (whole * 10 + frac);
  return true;
}

}  // namespace detail

// Reads an OR-Library multidimensional knapsack file. A problem whose profits
// (or optimum) carry a decimal has its profits and optimum scaled by 10 (all
// of them, so the objective is the same up to the factor). Weights and
// capacities must be integers. On failure returns false with a message.
inline bool readOrLibrary(std::istream& in, std::vector<Problem>& problems, std::string& error) {
  problems.clear();
  long long count = 0;
  if (!(in >> count) || count < 0) {
    error = "cannot read the number of problems";
    return false;
  }
  for (long long q = 0; q < count; ++q) {
    Problem pr;
    long long optTenths = 0;
    bool optDecimal = false;
    if (!(in >> pr.n >> pr.m) || pr.n < 0 || pr.m < 0 || pr.n > 100000000 || pr.m > 100000 ||
        !detail::readTenths(in, optTenths, optDecimal)) {
      error = "problem " + std::to_string(q + 1) + ": cannot read n, m and the optimum";
      return false;
    }
    std::vector<long long> tenths(pr.n);
    bool decimal = optDecimal;
    for (long long j = 0; j < pr.n; ++j) {
      bool d = false;
      if (!detail::readTenths(in, tenths[j], d)) {
        error = "problem " + std::to_string(q + 1) + ": cannot read profit " + std::to_string(j + 1);
        return false;
      }
      decimal = decimal || d;
    }
    pr.profitScale = decimal ? 10 : 1;
    pr.profit.resize(pr.n);
    for (long long j = 0; j < pr.n; ++j) pr.profit[j] = decimal ? tenths[j] : tenths[j] / 10;
    pr.optimum = decimal ? optTenths : optTenths / 10;
    pr.weight.resize(pr.m * pr.n);
    for (long long& v : pr.weight)
      if (!(in >> v)) {
        error = "problem " + std::to_string(q + 1) + ": cannot read the weights";
        return false;
      }
    pr.capacity.resize(pr.m);
    for (long long& v : pr.capacity)
      if (!(in >> v)) {
        error = "problem " + std::to_string(q + 1) + ": cannot read the capacities";
        return false;
      }
    problems.push_back(std::move(pr));
  }
  return true;
}

// The Chu-Beasley recipe: weights uniform integers in [1, 1000]; capacity of
// row i = tightness * (sum of its weights), rounded down; profit of item j =
// (sum of its weights) / m + 500 q with q uniform in [0, 1), rounded down.
// Drawn from splitmix64, so a seed gives the same instance everywhere.
inline Problem chuBeasley(long long n, long long m, double tightness, std::uint64_t seed) {
  kpgen::Rng rng(seed);
  Problem pr;
  pr.n = n;
  pr.m = m;
  pr.weight.resize(m * n);
  for (long long& v : pr.weight) v = rng.uniform(1, 1000);
  pr.capacity.resize(m);
  for (long long i = 0; i < m; ++i) {
    long long sum = 0;
    for (long long j = 0; j < n; ++j) sum += pr.w(i, j);
    pr.capacity[i] = static_cast<long long>(std::floor(tightness * static_cast<double>(sum)));
  }
  pr.profit.resize(n);
  for (long long j = 0; j < n; ++j) {
    long long sum = 0;
    for (long long i = 0; i < m; ++i) sum += pr.w(i, j);
    // q in [0, 1) with 53 random bits.
    const double q = static_cast<double>(rng.next() >> 11) * (1.0 / 9007199254740992.0);
    pr.profit[j] = static_cast<long long>(std::floor(static_cast<double>(sum) / m + 500.0 * q));
  }
  return pr;
}

}  // namespace mknap

#endif  // TWINSIEVE_BENCH_GEN_MKNAP_H
