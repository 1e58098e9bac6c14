// dzn.h - writes a multidimensional knapsack (mknap::Problem; a single
// knapsack is the case m = 1) as MiniZinc data: n, m, p (n profits), w (m x n
// weights), b (m capacities), with the known optimum in a comment. The models
// in tests/fzn/models and bench/ read exactly these names.
#ifndef TWINSIEVE_BENCH_GEN_DZN_H
#define TWINSIEVE_BENCH_GEN_DZN_H

#include <ostream>

#include "bench/gen/generator.h"
#include "bench/gen/mknap.h"

namespace mknap {

inline void writeDzn(std::ostream& out, const Problem& pr) {
  if (pr.optimum >= 0) out << "% optimum " << pr.optimum << "\n";
  out << "n = " << pr.n << ";\nm = " << pr.m << ";\np = [";
  for (long long j = 0; j < pr.n; ++j) out << (j ? ", " : "") << pr.profit[j];
  out << "];\nw = [|";
  for (long long i = 0; i < pr.m; ++i) {
    for (long long j = 0; j < pr.n; ++j) out << (j ? ", " : " ") << pr.w(i, j);
    out << " |";
  }
  if (pr.m == 0) out << "|";
  out << "];\nb = [";
  for (long long i = 0; i < pr.m; ++i) out << (i ? ", " : "") << pr.capacity[i];
  out << "];\n";
}

// A single knapsack of kpgen as a one-row problem.
inline Problem fromInstance(const kpgen::Instance& inst) {
  Problem pr;
  pr.n = inst.size();
  pr.m = 1;
  pr.profit = inst.profits;
  pr.weight = inst.weights;
  pr.capacity = {inst.capacity};
  return pr;
}

}  // namespace mknap

#endif  // TWINSIEVE_BENCH_GEN_DZN_H
