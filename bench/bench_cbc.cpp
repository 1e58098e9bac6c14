// bench_cbc.cpp - twinsieve::KnapsackCutGenerator inside CBC, against CBC's own
// knapsack cover generator (CglKnapsackCover), on single knapsacks of kpgen's
// classes and on Chu-Beasley multidimensional knapsacks. Each instance is
// solved side by side in one process under three configurations, one thread
// and the same time limit:
//   default   CBC as its command runs it (preprocessing, its cut generators
//             and heuristics)
//   added     the same with our generator added (at the root only by
//             default; --how-often -98 calls it as CBC calls its covers)
//   replaced  CBC's knapsack cover generator off, ours in its place
// and then once more at the root only (no branching, no heuristics, so that no
// incumbent moves the bound) for the root gap closed, with also every other
// CBC generator off to compare the two cover generators alone.
//
//   bench_cbc [--smoke] [--limit S] [--set single|mknap|all] [--sizes a,b,..]
//             [--how-often H]   how CBC calls ours (default -99: root only)
//
// Prints markdown tables on the standard output; progress on stderr.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gen/generator.h"
#include "bench/gen/mknap.h"
#include "CglKnapsackCover.hpp"
#include "bench/mip/cbc_model.h"
#include "cbc/cbc.h"

namespace {

struct Instance {
  std::string group;  // class and size; the seeds of a group are summarised together
  std::uint64_t seed;
  cbcmip::BinaryProblem problem;
};

struct Config {
  const char* name;
  bool ours;
  bool coverOff;
  bool othersOff;
  bool cglAnyLength = false;  // a CglKnapsackCover of our own, rows of any length
};

const Config kSolveConfigs[] = {
    {"default", false, false, false}, {"added", true, false, false}, {"replaced", true, true, false}};
const Config kRootConfigs[] = {{"default", false, false, false},
                               {"added", true, false, false},
                               {"replaced", true, true, false},
                               {"CBC covers alone", false, false, true},
                               {"CBC covers, any row length, alone", false, true, true, true},
                               {"ours alone", true, true, true}};

cbcmip::Result run(const Instance& inst, const Config& c, double limit, bool rootOnly,
                   const twinsieve::KnapsackCutGenerator& gen, int howOften) {
  cbcmip::Options o;
  o.timeLimit = limit;
  o.extraHowOften = howOften;
  if (c.ours) o.extraCuts.push_back(&gen);
  // CBC's own instance skips rows of more than 50 entries, i.e. every row here.
  CglKnapsackCover anyLength;
  anyLength.setMaxInKnapsack(static_cast<int>(inst.problem.n) + 1);
  if (c.cglAnyLength) o.extraCuts.push_back(&anyLength);
  o.knapsackCoverOff = c.coverOff;
  o.otherCutsOff = c.othersOff;
  if (rootOnly) {
    o.heuristicsOff = true;
    o.arguments = {"-maxNodes", "0"};
  }
  return cbcmip::solve(inst.problem, o);
}

// Time to proven optimum, or the limit and the gap left: (bound - value) / value.
std::string seconds(const cbcmip::Result& r, double limit) {
  char buf[64];
  if (r.proven)
    std::snprintf(buf, sizeof buf, "%.2f", r.seconds);
  else if (r.feasible && r.value != 0)
    std::snprintf(buf, sizeof buf, ">%.0f (gap %.2f%%)", limit,
                  100.0 * (r.bestBound - static_cast<double>(r.value)) /
                      std::fabs(static_cast<double>(r.value)));
  else
    std::snprintf(buf, sizeof buf, ">%.0f", limit);
  return buf;
}

std::vector<long long> parseList(const char* s) {
  std::vector<long long> out;
  while (*s) {
    out.push_back(std::atoll(s));
    while (*s && *s != ',') ++s;
    if (*s == ',') ++s;
  }
  return out;
}

struct Summary {
  std::string group;
  int seeds = 0;
  int proven[3] = {0, 0, 0};
  int pairs[3] = {0, 0, 0};         // seeds where config and default are both proven
  double logRatio[3] = {0, 0, 0};   // sums of log(time / default time) over those seeds
  double maxRatio[3] = {0, 0, 0};
  double gap[6] = {0, 0, 0, 0, 0, 0};  // sums of root gap closed per root config
};

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  double limit = 60.0;
  std::string set = "all";
  std::vector<long long> sizes, rows;
  long long seeds = 3;
  int howOften = -99;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--smoke")) {
      smoke = true;
    } else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) {
      limit = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--how-often") && i + 1 < argc) {
      howOften = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) {
      seeds = std::max(1LL, std::atoll(argv[++i]));
    } else if (!std::strcmp(argv[i], "--set") && i + 1 < argc) {
      set = argv[++i];
    } else if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
      sizes = parseList(argv[++i]);
    } else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
      rows = parseList(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_cbc [--smoke] [--limit S] [--set single|mknap|all] "
                           "[--sizes a,b,..] [--rows m,..] [--seeds K] [--how-often H]\n");
      return 2;
    }
  }
  if (smoke) {
    limit = std::min(limit, 2.0);
    seeds = 1;
  }

  std::vector<Instance> instances;
  if (set == "all" || set == "single") {
    std::vector<long long> ns = sizes.empty() ? std::vector<long long>{100, 1000, 10000} : sizes;
    if (smoke) ns = {100};
    for (long long n : ns)
      for (const kpgen::ClassName& cls : kpgen::classNames) {
        if (cls.value == kpgen::InstanceClass::Knapsolve) continue;  // draws its own small n
        if (smoke && cls.value != kpgen::InstanceClass::StronglyCorrelated &&
            cls.value != kpgen::InstanceClass::Uncorrelated)
          continue;
        for (long long seed = 1; seed <= seeds; ++seed) {
          kpgen::Recipe r;
          r.kind = cls.value;
          r.n = n;
          r.range = 1000;
          r.seed = static_cast<std::uint64_t>(seed);
          instances.push_back({std::string(cls.name) + " n=" + std::to_string(n), r.seed,
                               cbcmip::fromKnapsack(kpgen::generate(r))});
        }
      }
  }
  if (set == "all" || set == "mknap") {
    std::vector<long long> ns = sizes.empty() ? std::vector<long long>{100, 250} : sizes;
    std::vector<long long> ms = rows.empty() ? std::vector<long long>{5, 10} : rows;
    std::vector<double> tightness = {0.25, 0.5, 0.75};
    if (smoke) {
      ns = {30};
      ms = {5};
      tightness = {0.5};
    }
    for (long long n : ns)
      for (long long m : ms)
        for (double t : tightness)
          for (long long seed = 1; seed <= seeds; ++seed) {
            char name[64];
            std::snprintf(name, sizeof name, "mknap n=%lld m=%lld t=%.2f", n, m, t);
            instances.push_back({name, static_cast<std::uint64_t>(seed),
                                 cbcmip::fromMknap(mknap::chuBeasley(n, m, t, seed))});
          }
  }

  twinsieve::KnapsackCutGenerator gen;
  const std::size_t rootConfigs = sizeof kRootConfigs / sizeof kRootConfigs[0];

  std::printf("\n### CBC with the twinsieve knapsack cut generator%s\n\n", smoke ? " (smoke)" : "");
  std::printf("One thread, %.0f s limit per solve, wall time; `>%.0f (gap g)` = not proven within "
              "the limit, g = (bound − value) / value at the end. Ratios are time / time of CBC "
              "default on the same instance in the same run. Ours is called with CBC's howOften "
              "%d.\n\n",
              limit, limit, howOften);
  std::printf("| instance | seed | best value | default s (nodes) | added s (nodes) | replaced s "
              "(nodes) | added / default | replaced / default |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  std::vector<Summary> summaries;
  std::vector<long long> best(instances.size(), 0);
  int status = 0;
  for (std::size_t q = 0; q < instances.size(); ++q) {
    const Instance& inst = instances[q];
    if (summaries.empty() || summaries.back().group != inst.group) {
      summaries.emplace_back();
      summaries.back().group = inst.group;
    }
    Summary& sum = summaries.back();
    ++sum.seeds;
    std::fprintf(stderr, "bench_cbc: %s seed %llu\n", inst.group.c_str(),
                 static_cast<unsigned long long>(inst.seed));
    cbcmip::Result res[3];
    for (int c = 0; c < 3; ++c) res[c] = run(inst, kSolveConfigs[c], limit, false, gen, howOften);
    long long value = res[0].value;
    for (int c = 0; c < 3; ++c) {
      if (res[c].solutionRejected) {
        std::fprintf(stderr, "bench_cbc: %s: CBC (%s) returned an infeasible solution\n",
                     inst.group.c_str(), kSolveConfigs[c].name);
        status = 1;
      }
      value = std::max(value, res[c].value);
    }
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 3; ++d)
        if (res[c].proven && res[d].proven && res[c].value != res[d].value) {
          std::fprintf(stderr, "bench_cbc: %s: %s and %s prove different optima\n",
                       inst.group.c_str(), kSolveConfigs[c].name, kSolveConfigs[d].name);
          status = 1;
        }
    best[q] = value;
    std::printf("| %s | %llu | %lld", inst.group.c_str(),
                static_cast<unsigned long long>(inst.seed), value);
    for (int c = 0; c < 3; ++c) {
      std::printf(" | %s (%lld)", seconds(res[c], limit).c_str(), res[c].nodes);
      if (res[c].proven) ++sum.proven[c];
    }
    for (int c = 1; c < 3; ++c) {
      if (res[0].proven && res[c].proven) {
        const double ratio = res[c].seconds / std::max(res[0].seconds, 1e-3);
        std::printf(" | %.2f", ratio);
        ++sum.pairs[c];
        sum.logRatio[c] += std::log(ratio);
        sum.maxRatio[c] = std::max(sum.maxRatio[c], ratio);
      } else {
        std::printf(" | –");
      }
    }
    std::printf(" |\n");
    std::fflush(stdout);
  }

  // Root only: no branching, no heuristics, so that no incumbent moves the bound.
  std::vector<std::vector<double>> gaps(instances.size());
  for (std::size_t q = 0; q < instances.size(); ++q) {
    std::fprintf(stderr, "bench_cbc: root of %s seed %llu\n", instances[q].group.c_str(),
                 static_cast<unsigned long long>(instances[q].seed));
    for (std::size_t c = 0; c < rootConfigs; ++c) {
      const cbcmip::Result r = run(instances[q], kRootConfigs[c], limit, true, gen, howOften);
      gaps[q].push_back(cbcmip::gapClosed(r, static_cast<double>(best[q])));
    }
    for (Summary& s : summaries)
      if (s.group == instances[q].group)
        for (std::size_t c = 0; c < rootConfigs; ++c) s.gap[c] += gaps[q][c];
  }

  std::printf("\nSummary per class: proven = instances proven optimal within the limit (of the "
              "seeds); time ratio = geometric mean (and largest) of time / default time over "
              "the seeds both proved; root gap closed = mean over the seeds of (LP bound − root "
              "bound after cuts) / (LP bound − best value), root only (no branching, no "
              "heuristics).\n\n");
  std::printf("| class | proven default / added / replaced | added / default | replaced / "
              "default |");
  for (std::size_t c = 0; c < rootConfigs; ++c) std::printf(" gap closed: %s |", kRootConfigs[c].name);
  std::printf("\n|---|---:|---:|---:|");
  for (std::size_t c = 0; c < rootConfigs; ++c) std::printf("---:|");
  std::printf("\n");
  for (const Summary& s : summaries) {
    std::printf("| %s | %d / %d / %d of %d", s.group.c_str(), s.proven[0], s.proven[1],
                s.proven[2], s.seeds);
    for (int c = 1; c < 3; ++c) {
      if (s.pairs[c] > 0)
        std::printf(" | %.2f (%.2f)", std::exp(s.logRatio[c] / s.pairs[c]), s.maxRatio[c]);
      else
        std::printf(" | –");
    }
    for (std::size_t c = 0; c < rootConfigs; ++c) std::printf(" | %.3f", s.gap[c] / s.seeds);
    std::printf(" |\n");
  }
  std::fflush(stdout);
  return status;
}
