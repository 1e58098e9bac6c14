// kp_dp.cpp - the plain dynamic program over the capacity, as the reference
// beside the solvers in bench/run_hard: reads one instance in kpgen's text
// format (positive weights and profits) and prints "proven SECONDS VALUE", or
// "skip 0 -" when its table (capacity + 1 entries of 8 bytes) would pass the
// memory budget given in MB (default 256).
//
//   kp_dp FILE [BUDGET_MB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/gen/generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kp_dp FILE [BUDGET_MB]\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "r");
  kpgen::Instance inst;
  if (!in || !kpgen::readInstance(in, inst)) {
    std::fprintf(stderr, "kp_dp: cannot read %s\n", argv[1]);
    return 1;
  }
  std::fclose(in);
  const long long budget = (argc > 2 ? std::atoll(argv[2]) : 256) * 1024 * 1024 / 8;
  const long long c = inst.capacity;
  if (c < 0 || c + 1 > budget) {
    std::printf("skip 0 -\n");
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<long long> best(static_cast<std::size_t>(c) + 1, 0);
  for (long long i = 0; i < inst.size(); ++i) {
    const long long w = inst.weights[i], p = inst.profits[i];
    for (long long k = c; k >= w; --k) best[k] = std::max(best[k], best[k - w] + p);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("proven %.3f %lld\n", s, best[c]);
  return 0;
}
