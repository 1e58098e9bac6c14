// bench_cbc.cpp - twinsieve::KnapsackCutGenerator inside CBC, against CBC's own
// knapsack cover generator (CglKnapsackCover), on single knapsacks of kpgen's
// classes and on Chu-Beasley multidimensional knapsacks. Each instance is
// solved side by side in one process under three configurations, one thread
// and the same time limit:
//   default   CBC as its command runs it (preprocessing, its cut generators
//             and heuristics)
//   added     the same with our generator added (called like CBC's covers:
//             at the root, and in the tree while it is effective)
//   replaced  CBC's knapsack cover generator off, ours in its place
// and then once more at the root only (no branching, no heuristics, so that no
// incumbent moves the bound) for the root gap closed, with also every other
// CBC generator off to compare the two cover generators alone.
//
//   bench_cbc [--smoke] [--limit S] [--set single|mknap|all] [--sizes a,b,..]
//
// Prints markdown tables on the standard output; progress on stderr.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gen/generator.h"
#include "bench/gen/mknap.h"
#include "bench/mip/cbc_model.h"
#include "cbc/cbc.h"

namespace {

struct Instance {
  std::string name;
  cbcmip::BinaryProblem problem;
};

struct Config {
  const char* name;
  bool ours;
  bool coverOff;
  bool othersOff;
};

const Config kSolveConfigs[] = {
    {"default", false, false, false}, {"added", true, false, false}, {"replaced", true, true, false}};
const Config kRootConfigs[] = {{"default", false, false, false},
                               {"added", true, false, false},
                               {"replaced", true, true, false},
                               {"CBC covers alone", false, false, true},
                               {"ours alone", true, true, true}};

cbcmip::Result run(const Instance& inst, const Config& c, double limit, bool rootOnly,
                   const twinsieve::KnapsackCutGenerator& gen) {
  cbcmip::Options o;
  o.timeLimit = limit;
  if (c.ours) o.extraCuts.push_back(&gen);
  o.knapsackCoverOff = c.coverOff;
  o.otherCutsOff = c.othersOff;
  if (rootOnly) {
    o.heuristicsOff = true;
    o.arguments = {"-maxNodes", "0"};
  }
  return cbcmip::solve(inst.problem, o);
}

std::string seconds(const cbcmip::Result& r, double limit) {
  char buf[64];
  if (r.proven)
    std::snprintf(buf, sizeof buf, "%.2f", r.seconds);
  else
    std::snprintf(buf, sizeof buf, ">%.0f", limit);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  double limit = 60.0;
  std::string set = "all";
  std::vector<long long> sizes;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--smoke")) {
      smoke = true;
    } else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) {
      limit = std::atof(argv[++i]);
    } else if (!std::strcmp(argv[i], "--set") && i + 1 < argc) {
      set = argv[++i];
    } else if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) {
      for (const char* s = argv[++i]; *s;) {
        sizes.push_back(std::atoll(s));
        while (*s && *s != ',') ++s;
        if (*s == ',') ++s;
      }
    } else {
      std::fprintf(stderr, "usage: bench_cbc [--smoke] [--limit S] [--set single|mknap|all] "
                           "[--sizes a,b,..]\n");
      return 2;
    }
  }
  if (smoke) limit = std::min(limit, 2.0);

  std::vector<Instance> instances;
  if (set == "all" || set == "single") {
    std::vector<long long> ns = sizes.empty() ? std::vector<long long>{100, 1000, 10000} : sizes;
    if (smoke) ns = {100};
    for (long long n : ns) {
      for (const kpgen::ClassName& cls : kpgen::classNames) {
        if (cls.value == kpgen::InstanceClass::Knapsolve) continue;  // draws its own small n
        if (smoke && cls.value != kpgen::InstanceClass::StronglyCorrelated &&
            cls.value != kpgen::InstanceClass::Uncorrelated)
          continue;
        kpgen::Recipe r;
        r.kind = cls.value;
        r.n = n;
        r.range = 1000;
        r.seed = 1;
        instances.push_back({std::string(cls.name) + " n=" + std::to_string(n),
                             cbcmip::fromKnapsack(kpgen::generate(r))});
      }
    }
  }
  if (set == "all" || set == "mknap") {
    std::vector<long long> ns = sizes.empty() ? std::vector<long long>{100, 250} : sizes;
    std::vector<long long> ms = {5, 10};
    std::vector<double> tightness = {0.25, 0.5, 0.75};
    if (smoke) {
      ns = {30};
      ms = {5};
      tightness = {0.5};
    }
    for (long long n : ns)
      for (long long m : ms)
        for (double t : tightness) {
          char name[64];
          std::snprintf(name, sizeof name, "mknap n=%lld m=%lld t=%.2f", n, m, t);
          instances.push_back({name, cbcmip::fromMknap(mknap::chuBeasley(n, m, t, 1))});
        }
  }

  twinsieve::KnapsackCutGenerator gen;

  std::printf("\n### CBC with the twinsieve knapsack cut generator%s\n\n", smoke ? " (smoke)" : "");
  std::printf("One thread, %.0f s limit per solve, wall time; `>%.0f` = not proven within the "
              "limit. Ratios are time / time of CBC default on the same instance in the same "
              "run.\n\n",
              limit, limit);
  std::printf("| instance | best value | default s (nodes) | added s (nodes) | replaced s (nodes) "
              "| added / default | replaced / default |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  std::vector<long long> best(instances.size(), 0);
  int status = 0;
  for (std::size_t q = 0; q < instances.size(); ++q) {
    const Instance& inst = instances[q];
    std::fprintf(stderr, "bench_cbc: %s\n", inst.name.c_str());
    cbcmip::Result res[3];
    for (int c = 0; c < 3; ++c) res[c] = run(inst, kSolveConfigs[c], limit, false, gen);
    long long value = res[0].value;
    for (int c = 0; c < 3; ++c) {
      if (res[c].solutionRejected) {
        std::fprintf(stderr, "bench_cbc: %s %s: CBC returned an infeasible solution\n",
                     inst.name.c_str(), kSolveConfigs[c].name);
        status = 1;
      }
      value = std::max(value, res[c].value);
    }
    for (int c = 0; c < 3; ++c)
      for (int d = 0; d < 3; ++d)
        if (res[c].proven && res[d].proven && res[c].value != res[d].value) {
          std::fprintf(stderr, "bench_cbc: %s: %s and %s prove different optima\n",
                       inst.name.c_str(), kSolveConfigs[c].name, kSolveConfigs[d].name);
          status = 1;
        }
    best[q] = value;
    std::printf("| %s | %lld", inst.name.c_str(), value);
    for (int c = 0; c < 3; ++c)
      std::printf(" | %s (%lld)", seconds(res[c], limit).c_str(), res[c].nodes);
    for (int c = 1; c < 3; ++c) {
      if (res[0].proven && res[c].proven)
        std::printf(" | %.2f", res[c].seconds / std::max(res[0].seconds, 1e-3));
      else
        std::printf(" | –");
    }
    std::printf(" |\n");
    std::fflush(stdout);
  }

  std::printf("\nRoot gap closed: (LP bound − root bound after cuts) / (LP bound − best value), "
              "root only (no branching, no heuristics).\n\n");
  std::printf("| instance");
  for (const Config& c : kRootConfigs) std::printf(" | %s", c.name);
  std::printf(" |\n|---");
  for (std::size_t c = 0; c < sizeof kRootConfigs / sizeof kRootConfigs[0]; ++c)
    std::printf("|---:");
  std::printf("|\n");
  for (std::size_t q = 0; q < instances.size(); ++q) {
    std::fprintf(stderr, "bench_cbc: root of %s\n", instances[q].name.c_str());
    std::printf("| %s", instances[q].name.c_str());
    for (const Config& c : kRootConfigs) {
      const cbcmip::Result r = run(instances[q], c, limit, true, gen);
      std::printf(" | %.3f", cbcmip::gapClosed(r, static_cast<double>(best[q])));
    }
    std::printf(" |\n");
    std::fflush(stdout);
  }
  return status;
}
