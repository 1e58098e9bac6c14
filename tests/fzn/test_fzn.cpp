// test_fzn.cpp - fzn-twinsieve as a MiniZinc user runs it: the real minizinc
// flattens the models of tests/fzn/models with our solver library and runs
// fzn-twinsieve through the build tree's solver configuration. Each model is
// solved on generated data and compared with Gecode's own solver and with an
// enumeration of every point; the statistics must show the knapsack posted by
// the right route, and only there. The OR-Library's mknap1 problems must reach
// their published optima. Bad input must end in a message and a non-zero exit.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/gen/dzn.h"
#include "bench/gen/mknap.h"

namespace {

struct Result {
  int status = -1;
  std::string out, err;
  bool hasProfit = false;
  long long profit = 0;  // the last solution's
  bool optimal = false;  // "==========" seen
  long long solutions = 0;
  std::map<std::string, std::string> stats;

  // fzn-twinsieve leaves out a count that is 0 and a text that is none.
  long long stat(const std::string& key) const {
    auto it = stats.find(key);
    return it == stats.end() ? 0 : std::atoll(it->second.c_str());
  }
  std::string text(const std::string& key) const {
    auto it = stats.find(key);
    return it == stats.end() ? "\"none\"" : it->second;
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// CTest runs the cases in parallel, one process each: work files carry the pid.
std::string workPath(const std::string& name) {
  return std::string(FZN_WORK_DIR) + "/" + std::to_string(getpid()) + "_" + name;
}

Result runCommand(const std::string& command, const std::string& tag) {
  const std::string errPath = workPath(tag + ".err");
  Result r;
  std::FILE* pipe = popen((command + " 2>" + errPath).c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, got);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
  r.err = readFile(errPath);
  std::remove(errPath.c_str());
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "----------") ++r.solutions;
    else if (line == "==========") r.optimal = true;
    else if (line.rfind("profit = ", 0) == 0) {
      r.hasProfit = true;
      r.profit = std::atoll(line.c_str() + 9);
    } else if (line.rfind("%%%mzn-stat: ", 0) == 0) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) r.stats[line.substr(13, eq - 13)] = line.substr(eq + 1);
    }
  }
  return r;
}

// minizinc --solver SOLVER FLAGS MODEL DATA, with the build tree's solver
// configuration on MiniZinc's search path.
Result minizinc(const std::string& solver, const std::string& model, const std::string& data,
                const std::string& flags = "") {
  setenv("MZN_SOLVER_PATH", FZN_SOLVER_DIR, 1);
  const std::string command = std::string(MINIZINC_EXECUTABLE) + " --solver " + solver + " " +
                              flags + " " + FZN_MODELS_DIR + "/" + model + ".mzn " + data;
  return runCommand(command, "minizinc");
}

std::string writeData(const mknap::Problem& pr, const std::string& name, long long target = -1,
                      const std::string& extra = "") {
  const std::string path = workPath(name + ".dzn");
  std::ofstream out(path);
  mknap::writeDzn(out, pr);
  if (target >= 0) out << "target = " << target << ";\n";
  out << extra;
  return path;
}

// Every point x in {0..copies}^n: the best profit over the feasible ones, and
// all feasible profits (with a multiplicity, for the models that count orders).
struct Enumeration {
  long long best = std::numeric_limits<long long>::min();  // no feasible point
  std::vector<std::pair<long long, long long>> feasible;  // (profit, solutions it stands for)

  long long countAtLeast(long long target, bool exactly = false) const {
    long long c = 0;
    for (const auto& pm : feasible)
      if (exactly ? pm.first == target : pm.first >= target) c += pm.second;
    return c;
  }
};

long long factorial(long long k) { return k <= 1 ? 1 : k * factorial(k - 1); }

Enumeration enumerate(const mknap::Problem& pr, long long copies, bool orders) {
  Enumeration e;
  std::vector<long long> x(pr.n, 0);
  while (true) {
    bool fits = true;
    for (long long i = 0; i < pr.m && fits; ++i) {
      long long load = 0;
      for (long long j = 0; j < pr.n; ++j) load += pr.w(i, j) * x[j];
      fits = load <= pr.capacity[i];
    }
    if (fits) {
      long long profit = 0, k = 0;
      for (long long j = 0; j < pr.n; ++j) {
        profit += pr.profit[j] * x[j];
        k += x[j];
      }
      e.best = std::max(e.best, profit);
      e.feasible.push_back({profit, orders ? factorial(k) * factorial(pr.n - k) : 1});
    }
    long long j = 0;
    while (j < pr.n && x[j] == copies) x[j++] = 0;
    if (j == pr.n) break;
    ++x[j];
  }
  return e;
}

// n items, m rows, every weight at least 1 (so that every row ranges over all
// items), capacities between a quarter and three quarters of the row's sum.
mknap::Problem randomProblem(long long n, long long m, std::uint64_t seed) {
  kpgen::Rng rng(seed);
  mknap::Problem pr;
  pr.n = n;
  pr.m = m;
  pr.profit.resize(n);
  for (long long& v : pr.profit) v = rng.uniform(1, 30);
  pr.weight.resize(m * n);
  for (long long& v : pr.weight) v = rng.uniform(1, 20);
  pr.capacity.resize(m);
  for (long long i = 0; i < m; ++i) {
    long long sum = 0;
    for (long long j = 0; j < n; ++j) sum += pr.w(i, j);
    pr.capacity[i] = rng.uniform(sum / 4, 3 * sum / 4);
  }
  return pr;
}

struct ModelCase {
  const char* model;     // optimisation model
  const char* satModel;  // its satisfaction version, or nullptr
  long long n, m;        // instance size
  long long copies;      // item domain 0..copies
  bool orders;           // the model counts item orders (all_different)
  long long global;      // twinsieve_knapsack constraints expected (-1: m)
  bool found;            // the finder must post the rows
  const char* flags;     // extra flags for fzn-twinsieve
  const char* branching;  // whose items the item branching must run on
  const char* name;       // test name suffix
  bool satThreshold;      // the satisfaction version's profit row is the finder's threshold
  bool satEqual;          // the satisfaction version asks for a profit of exactly target
  long long expanded;     // integer items of the global expanded into 0/1 items
  const char* extra;      // more data (dzn text)
  bool satAnnotated = false;  // the satisfaction version has its own search: no item branching
  long long nodeLp = -1;      // the multiknapsack's node LP step in the statistics (-1: not checked)
};

const ModelCase modelCases[] = {
    {"knapsack_global", "knapsack_global_sat", 8, 1, 1, false, 1, false, "", "global", "", false, false, 0, ""},
    {"knapsack_global", nullptr, 8, 1, 1, false, 1, false, "-knapsack-branching false", "none",
     "_branching_off", false, false, 0, ""},
    {"mknap_global", "mknap_global_sat", 8, 3, 1, false, -1, false, "", "global", "", false, false, 0, ""},
    {"mknap_sums", "mknap_sums_sat", 8, 1, 1, false, 0, true, "", "finder", "", true, false, 0, ""},
    {"mknap_sums", "mknap_sums_sat", 8, 3, 1, false, 0, true, "", "finder", "", true, false, 0, ""},
    {"mknap_sums", "mknap_eq_sat", 8, 3, 1, false, 0, true, "", "finder", "_eq", true, true, 0, ""},
    {"mknap_sums", "mknap_eq_search_sat", 8, 3, 1, false, 0, true, "", "finder", "_eq_search", true,
     true, 0, "", true},
    {"mknap_sums", "mknap_value_sat", 8, 2, 1, false, 0, true, "", "finder", "_value", true, false, 0,
     ""},
    {"mknap_sums_bool", "mknap_bool_sat", 8, 2, 1, false, 0, true, "", "finder", "", true, false, 0, ""},
    {"mknap_sums", nullptr, 8, 3, 1, false, 0, false, "-knapsack-finder false", "none",
     "_finder_off", false, false, 0, ""},
    {"mknap_sums", nullptr, 8, 3, 1, false, 0, true, "-knapsack-branching false", "none",
     "_branching_off", false, false, 0, ""},
    {"mknap_sums", nullptr, 9, 4, 1, false, 0, true,
     "-knapsack-node-lp 1 -knapsack-cardinality true", "finder", "_node_lp_counts", false, false, 0,
     "", false, 1},
    {"mknap_sums", nullptr, 9, 4, 1, false, 0, true,
     "-knapsack-node-lp 0 -knapsack-cardinality false", "finder", "_refresh", false, false, 0, "",
     false, 0},
    {"mknap_sums", nullptr, 9, 4, 1, false, 0, true, "-knapsack-node-lp 2", "finder", "_node_lp_2",
     false, false, 0, "", false, 2},
    {"knapsack_bounded", "knapsack_bounded_sat", 6, 1, 2, false, 1, false, "", "global", "", false, false,
     6, ""},
    {"knapsack_counts", "knapsack_counts_sat", 4, 1, 5, false, 1, false, "", "global", "", false, false,
     4, "u = 5;\n"},
    {"knapsack_counts", "knapsack_counts_sat", 5, 1, 3, false, 1, false, "", "global", "_u3", false,
     false, 5, "u = 3;\n"},
    {"knapsack_alldiff", "knapsack_alldiff_sat", 5, 1, 1, true, 1, false, "", "global", "", false, false,
     0, ""},
};

class Models : public ::testing::TestWithParam<ModelCase> {};

TEST_P(Models, SameAnswersAsGecodeAndTheOracle) {
  const ModelCase& c = GetParam();
  const int seeds = 3;
  int thresholdSeeds = 0, gapSeeds = 0;
  for (int s = 1; s <= seeds; ++s) {
    const std::uint64_t seed = 1000 * c.m + 17 * c.n + s;
    SCOPED_TRACE(std::string(c.model) + " seed " + std::to_string(seed));
    const mknap::Problem pr = randomProblem(c.n, c.m, seed);
    const Enumeration e = enumerate(pr, c.copies, c.orders);
    const std::string data = writeData(pr, "case", -1, c.extra);

    const Result ours = minizinc("twinsieve", c.model, data, std::string("-s ") + c.flags);
    const Result gecode = minizinc("gecode", c.model, data);
    ASSERT_EQ(ours.status, 0) << ours.err;
    ASSERT_EQ(gecode.status, 0) << gecode.err;
    ASSERT_TRUE(ours.optimal && ours.hasProfit) << ours.out;
    EXPECT_EQ(ours.profit, e.best);
    EXPECT_EQ(gecode.profit, e.best);
    EXPECT_EQ(ours.stat("twinsieveKnapsackGlobal"), c.global < 0 ? c.m : c.global);
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundRows"), c.found ? c.m : 0);
    EXPECT_EQ(ours.text("twinsieveBranching"), std::string("\"") + c.branching + "\"");
    EXPECT_EQ(ours.stat("twinsieveKnapsackExpandedItems"), c.expanded);
    EXPECT_EQ(ours.stat("twinsieveKnapsackThresholdRows"), 0);
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundSingle"), c.found && c.m == 1 ? 1 : 0);
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundMulti"), c.found && c.m > 1 ? 1 : 0);
    if (c.nodeLp >= 0) {
      EXPECT_EQ(ours.stat("twinsieveKnapsackNodeLp"), c.nodeLp);
    }
    // The multiknapsack's first solution only where the finder branches on
    // several rows under the objective, and never above the optimum.
    const bool firstPossible = c.found && c.m > 1 && std::string(c.branching) == "finder";
    EXPECT_LE(ours.stat("twinsieveKnapsackFirstSolution"), firstPossible ? 1 : 0);
    if (ours.stat("twinsieveKnapsackFirstSolution") == 1) {
      EXPECT_LE(ours.stat("twinsieveKnapsackFirstProfit"), e.best);
    }
#else
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundSingle"), c.found ? c.m : 0);
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundMulti"), 0);
#endif

    if (!c.satModel) continue;
    // A target that leaves a few dozen packings (a few hundred solutions when
    // orders count): the 40th best feasible profit, or the 8th with orders.
    std::vector<long long> profits;
    for (const auto& pm : e.feasible) profits.push_back(pm.first);
    std::sort(profits.rbegin(), profits.rend());
    const long long target = profits[std::min<std::size_t>(profits.size() - 1, c.orders ? 7 : 39)];
    const std::string satData = writeData(pr, "case_sat", target, c.extra);
    const Result oursAll = minizinc("twinsieve", c.satModel, satData, "-a -s");
    const Result gecodeAll = minizinc("gecode", c.satModel, satData, "-a");
    ASSERT_EQ(oursAll.status, 0) << oursAll.err;
    ASSERT_EQ(gecodeAll.status, 0) << gecodeAll.err;
    EXPECT_TRUE(oursAll.optimal);  // "==========": the enumeration completed
    EXPECT_EQ(oursAll.solutions, e.countAtLeast(target, c.satEqual)) << "target " << target;
    EXPECT_EQ(gecodeAll.solutions, oursAll.solutions);
    EXPECT_EQ(oursAll.stat("twinsieveKnapsackGlobal"), c.global < 0 ? c.m : c.global);
    // A target of 0 (a seed with few packings) is met by every packing: no
    // threshold then.
    const bool threshold = c.satThreshold && target > 0;
    thresholdSeeds += threshold;
    EXPECT_EQ(oursAll.stat("twinsieveKnapsackFoundRows"), threshold ? c.m : 0);
    EXPECT_EQ(oursAll.stat("twinsieveKnapsackThresholdRows"), threshold ? 1 : 0);
    EXPECT_EQ(oursAll.stat("twinsieveKnapsackExpandedItems"), c.expanded);
    EXPECT_EQ(oursAll.text("twinsieveBranching"),
              threshold && !c.satAnnotated ? "\"threshold\"" : "\"none\"");
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
    // A point at the threshold exists (the target is a feasible profit): the
    // root search finds it and offers it first.
    EXPECT_EQ(oursAll.text("twinsieveRoot"), threshold ? "\"threshold\"" : "\"none\"");
#endif
    if (!c.satEqual) continue;
    // A profit below the optimum that no packing has: the root search finds
    // no point, and the model's search proves there is none.
    long long gap = 1;
    while (gap < e.best && std::find(profits.begin(), profits.end(), gap) != profits.end()) ++gap;
    if (gap >= e.best) continue;
    ++gapSeeds;
    const std::string gapData = writeData(pr, "case_gap", gap, c.extra);
    const Result oursGap = minizinc("twinsieve", c.satModel, gapData, "-a -s");
    const Result gecodeGap = minizinc("gecode", c.satModel, gapData, "-a");
    ASSERT_EQ(oursGap.status, 0) << oursGap.err;
    EXPECT_EQ(oursGap.solutions, 0) << "target " << gap;
    EXPECT_EQ(gecodeGap.solutions, 0) << "target " << gap;
    EXPECT_NE(oursGap.out.find("=====UNSATISFIABLE====="), std::string::npos) << oursGap.out;
    EXPECT_EQ(oursGap.text("twinsieveRoot"), "\"none\"");
  }
  if (c.satThreshold) {
    EXPECT_GT(thresholdSeeds, 0) << "no seed reached the threshold route";
  }
  if (c.satEqual) {
    EXPECT_GT(gapSeeds, 0) << "no seed had a profit below the optimum that no packing has";
  }
}

INSTANTIATE_TEST_SUITE_P(Fzn, Models, ::testing::ValuesIn(modelCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           return std::string(info.param.model) + "_m" +
                                  std::to_string(info.param.m) +
                                  info.param.name;
                         });

// -p N: twinsieve's parallel search (threads > 1) must find the same optima
// and the same number of solutions as the enumeration, also with every
// thread on one core, and stop at -n.
struct ParallelCase {
  const char* model;
  const char* satModel;
  long long n, m;
  int threads;
  bool oneCore;
};

const ParallelCase parallelCases[] = {
    {"knapsack_global", "knapsack_global_sat", 10, 1, 2, false},
    {"mknap_sums", "mknap_sums_sat", 10, 3, 4, false},
    {"mknap_global", "mknap_global_sat", 10, 2, 8, false},
    {"mknap_sums", "mknap_sums_sat", 10, 3, 8, true},
};

// The first core the test may run on, for taskset.
std::string firstCore() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) return std::to_string(c);
  return "0";
}

class Parallel : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(Parallel, SameAnswersAsTheOracle) {
  const ParallelCase& c = GetParam();
  const std::string p = "-p " + std::to_string(c.threads) + " ";
  for (int s = 1; s <= 3; ++s) {
    const std::uint64_t seed = 5000 + 100 * c.m + 7 * c.n + s;
    SCOPED_TRACE(std::string(c.model) + " seed " + std::to_string(seed));
    const mknap::Problem pr = randomProblem(c.n, c.m, seed);
    const Enumeration e = enumerate(pr, 1, false);
    const std::string data = writeData(pr, "par");
    const std::string pin = c.oneCore ? "taskset -c " + firstCore() + " " : "";
    setenv("MZN_SOLVER_PATH", FZN_SOLVER_DIR, 1);
    auto run = [&](const std::string& model, const std::string& dzn, const std::string& flags) {
      return runCommand(pin + MINIZINC_EXECUTABLE + " --solver twinsieve " + flags + " " +
                            FZN_MODELS_DIR + "/" + model + ".mzn " + dzn,
                        "par");
    };
    const Result best = run(c.model, data, p + "-s");
    ASSERT_EQ(best.status, 0) << best.err;
    ASSERT_TRUE(best.optimal && best.hasProfit) << best.out;
    EXPECT_EQ(best.profit, e.best);
    EXPECT_EQ(best.stat("twinsieveThreads"), c.threads);
    EXPECT_EQ(best.text("twinsieveSearch"), "\"complete\"");

    std::vector<long long> profits;
    for (const auto& pm : e.feasible) profits.push_back(pm.first);
    std::sort(profits.rbegin(), profits.rend());
    const long long target = profits[std::min<std::size_t>(profits.size() - 1, 39)];
    const std::string satData = writeData(pr, "par_sat", target);
    const Result all = run(c.satModel, satData, p + "-a");
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(all.optimal);
    EXPECT_EQ(all.solutions, e.countAtLeast(target)) << "target " << target;
    if (e.countAtLeast(target) > 3) {
      const Result three = run(c.satModel, satData, p + "-n 3 -s");
      ASSERT_EQ(three.status, 0) << three.err;
      EXPECT_FALSE(three.optimal);
      EXPECT_EQ(three.solutions, 3);
      EXPECT_EQ(three.text("twinsieveSearch"), "\"solution limit\"");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fzn, Parallel, ::testing::ValuesIn(parallelCases),
                         [](const ::testing::TestParamInfo<ParallelCase>& info) {
                           return std::string(info.param.model) + "_p" +
                                  std::to_string(info.param.threads) +
                                  (info.param.oneCore ? "_one_core" : "");
                         });

// Capital budgeting with conflicting pairs and a clause (budget_pairs):
// the optimum and the count of choices of value at least a target against
// Gecode and an enumeration; the pairs and the clause must reach the LP as
// side rows, beside the budget row, for the objective and for the threshold.
TEST(SideRows, PairsAndClauseBesideTheBudget) {
  long long countRows = 0;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("budget_pairs seed " + std::to_string(seed));
    const long long n = 10, k = 4;
    mknap::Problem pr = randomProblem(n, 1, 500 + seed);
    // Strongly correlated profits from seed 5: the count row, its count
    // lowered by the pairs, and the root solution that holds the pairs.
    if (seed > 4)
      for (long long j = 0; j < n; ++j) pr.profit[j] = pr.w(0, j) + 10;
    kpgen::Rng rng(900 + seed);
    std::vector<std::pair<long long, long long>> pairs;
    while (static_cast<long long>(pairs.size()) < k) {
      long long a = rng.uniform(0, n - 1), b = rng.uniform(0, n - 1);
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      if (std::find(pairs.begin(), pairs.end(), std::make_pair(a, b)) == pairs.end())
        pairs.push_back({a, b});
    }
    std::vector<long long> profits;  // of every feasible choice
    long long best = std::numeric_limits<long long>::min();
    for (long long mask = 0; mask < (1LL << n); ++mask) {
      auto in = [&](long long j) { return (mask >> j) & 1; };
      long long load = 0, profit = 0;
      for (long long j = 0; j < n; ++j) {
        load += pr.w(0, j) * in(j);
        profit += pr.profit[j] * in(j);
      }
      bool ok = load <= pr.capacity[0] && (in(0) || in(1) || !in(2));
      for (const auto& ab : pairs) ok = ok && !(in(ab.first) && in(ab.second));
      if (!ok) continue;
      profits.push_back(profit);
      best = std::max(best, profit);
    }
    std::sort(profits.rbegin(), profits.rend());
    const long long target = std::max(1LL, profits[std::min<std::size_t>(profits.size() - 1, 39)]);
    const long long count =
        std::count_if(profits.begin(), profits.end(), [&](long long v) { return v >= target; });
    std::ostringstream extra;
    extra << "k = " << k << ";\npa = [";
    for (std::size_t c = 0; c < pairs.size(); ++c) extra << (c ? "," : "") << pairs[c].first + 1;
    extra << "];\npb = [";
    for (std::size_t c = 0; c < pairs.size(); ++c) extra << (c ? "," : "") << pairs[c].second + 1;
    extra << "];\n";

    const std::string data = writeData(pr, "pairs", -1, extra.str());
    const Result ours = minizinc("twinsieve", "budget_pairs", data, "-s");
    const Result gecode = minizinc("gecode", "budget_pairs", data);
    ASSERT_EQ(ours.status, 0) << ours.err;
    ASSERT_EQ(gecode.status, 0) << gecode.err;
    EXPECT_TRUE(ours.optimal);
    EXPECT_EQ(ours.profit, best);
    EXPECT_EQ(gecode.profit, best);
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundRows"), 1);
    countRows += ours.stat("twinsieveCountRowLambda") > 0;
    const std::string satData = writeData(pr, "pairs_sat", target, extra.str());
    const Result oursAll = minizinc("twinsieve", "budget_pairs_sat", satData, "-a -s");
    const Result gecodeAll = minizinc("gecode", "budget_pairs_sat", satData, "-a");
    ASSERT_EQ(oursAll.status, 0) << oursAll.err;
    EXPECT_TRUE(oursAll.optimal);
    EXPECT_EQ(oursAll.solutions, count) << "target " << target;
    EXPECT_EQ(gecodeAll.solutions, count);
    EXPECT_EQ(oursAll.stat("twinsieveKnapsackThresholdRows"), 1);
    EXPECT_EQ(oursAll.stat("twinsieveKnapsackFoundRows"), 1);
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
    EXPECT_EQ(ours.stat("twinsieveKnapsackSideRows"), k + 1);
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundMulti"), 1);
    EXPECT_EQ(oursAll.stat("twinsieveKnapsackSideRows"), k + 1);
    EXPECT_EQ(oursAll.text("twinsieveRoot"), "\"threshold\"");
#else
    EXPECT_EQ(ours.stat("twinsieveKnapsackSideRows"), 0);
#endif
  }
  EXPECT_GT(countRows, 0) << "no seed reached the count row";
}

// Signed coefficients through plain sums: profits of both signs, rows with
// weights of both signs and, from m = 2 on, a covering row (sum a*x >= d,
// written with negated weights as MiniZinc posts it). Built around a random
// point x* that satisfies every row, so the model has solutions. Profits in
// lowProfit..lowProfit+45 without 0; a low range makes the optimum negative,
// where a profit variable bounded below by 0 would lose it.
mknap::Problem signedProblem(long long n, long long m, long long lowProfit, std::uint64_t seed) {
  kpgen::Rng rng(seed);
  mknap::Problem pr;
  pr.n = n;
  pr.m = m;
  pr.profit.resize(n);
  for (long long& v : pr.profit) {
    v = rng.uniform(lowProfit, lowProfit + 44);
    if (v >= 0) ++v;  // never zero: MiniZinc would drop the item from the objective
  }
  std::vector<long long> point(n);
  for (long long& v : point) v = rng.uniform(0, 1);
  point[0] = 1;
  pr.weight.resize(m * n);
  pr.capacity.resize(m);
  for (long long i = 0; i < m; ++i) {
    const bool covering = m >= 2 && i == 0;
    long long load = 0, most = 0;
    for (long long j = 0; j < n; ++j) {
      long long v = covering ? -rng.uniform(1, 20) : rng.uniform(-8, 19);
      if (!covering && v >= 0) ++v;
      pr.weight[i * n + j] = v;
      load += v * point[j];
      most += std::max(v, 0LL);
    }
    pr.capacity[i] = covering ? load : load + rng.uniform(0, std::max(0LL, (most - load) / 2));
  }
  return pr;
}

// Rows the finder should give the propagator: those whose largest load passes
// the capacity (every weight is non-zero, so each row ranges over all items).
long long bindingRows(const mknap::Problem& pr) {
  long long k = 0;
  for (long long i = 0; i < pr.m; ++i) {
    long long most = 0;
    for (long long j = 0; j < pr.n; ++j) most += std::max(pr.w(i, j), 0LL);
    k += most > pr.capacity[i];
  }
  return k;
}

// Binding rows that are thresholds: negative weights outweigh the positive.
long long coveringRows(const mknap::Problem& pr) {
  long long k = 0;
  for (long long i = 0; i < pr.m; ++i) {
    long long most = 0, neg = 0;
    for (long long j = 0; j < pr.n; ++j) (pr.w(i, j) > 0 ? most : neg) += pr.w(i, j);
    k += most > pr.capacity[i] && -neg > most;
  }
  return k;
}

struct SignedCase {
  const char* model;
  long long n, m;
  long long lowProfit;
};

const SignedCase signedCases[] = {
    {"mknap_sums", 9, 1, -15},      {"mknap_sums", 9, 3, -15},      {"mknap_sums", 9, 3, -40},
    {"mknap_sums_bool", 9, 2, -15}, {"mknap_sums_bool", 9, 4, -15}, {"mknap_sums_bool", 9, 3, -40}};

class Signed : public ::testing::TestWithParam<SignedCase> {};

TEST_P(Signed, SameOptimumAsGecodeAndTheOracle) {
  const SignedCase& c = GetParam();
  for (int s = 1; s <= 4; ++s) {
    const std::uint64_t seed = 7000 + 100 * c.m + 17 * c.n - c.lowProfit + s;
    SCOPED_TRACE(std::string(c.model) + " seed " + std::to_string(seed));
    const mknap::Problem pr = signedProblem(c.n, c.m, c.lowProfit, seed);
    const Enumeration e = enumerate(pr, 1, false);
    ASSERT_FALSE(e.feasible.empty());
    const std::string data = writeData(pr, "signed");
    const Result ours = minizinc("twinsieve", c.model, data, "-s");
    const Result gecode = minizinc("gecode", c.model, data);
    ASSERT_EQ(ours.status, 0) << ours.err;
    ASSERT_EQ(gecode.status, 0) << gecode.err;
    ASSERT_TRUE(ours.optimal && ours.hasProfit) << ours.out;
    EXPECT_EQ(ours.profit, e.best);
    EXPECT_EQ(gecode.profit, e.best);
    // The objective's knapsack takes every binding row; each binding row whose
    // negative weights outweigh the positive ones (the covering row) is a
    // threshold as well, with a knapsack of its own over the other rows.
    const long long rows = bindingRows(pr), thresholds = coveringRows(pr);
    const long long others = thresholds > 0 && rows > 1 ? rows - 1 : 0;
    EXPECT_EQ(ours.stat("twinsieveKnapsackThresholdRows"), others > 0 ? thresholds : 0);
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundRows"), rows + thresholds * others) << ours.out;
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundSingle"), (rows == 1) + thresholds * (others == 1));
    EXPECT_EQ(ours.stat("twinsieveKnapsackFoundMulti"), (rows > 1) + thresholds * (others > 1));
#endif
  }
}

INSTANTIATE_TEST_SUITE_P(Fzn, Signed, ::testing::ValuesIn(signedCases),
                         [](const ::testing::TestParamInfo<SignedCase>& info) {
                           return std::string(info.param.model) + "_m" +
                                  std::to_string(info.param.m) +
                                  (info.param.lowProfit < -20 ? "_losses" : "");
                         });

// The seven problems of the OR-Library file mknap1 (tests/data/mknap1.txt),
// written with plain sums: each proven optimal at the published optimum, with
// the finder's propagator posted.
TEST(Mknap1, PublishedOptima) {
  std::ifstream in(std::string(FZN_DATA_DIR) + "/mknap1.txt");
  std::vector<mknap::Problem> problems;
  std::string error;
  ASSERT_TRUE(mknap::readOrLibrary(in, problems, error)) << error;
  ASSERT_EQ(problems.size(), 7u);
  for (std::size_t k = 0; k < problems.size(); ++k) {
    SCOPED_TRACE("mknap1 problem " + std::to_string(k + 1));
    const std::string data = writeData(problems[k], "mknap1-" + std::to_string(k + 1));
    const Result ours = minizinc("twinsieve", "mknap_sums", data, "-s -t 120000");
    ASSERT_EQ(ours.status, 0) << ours.err;
    EXPECT_TRUE(ours.optimal) << "not proven within the limit";
    EXPECT_EQ(ours.profit, problems[k].optimum);
    EXPECT_GE(ours.stat("twinsieveKnapsackFoundRows"), 1);
  }
}

#ifdef FZN_GECODE
// FlatZinc rows as MiniZinc may write them, by hand: every solution (and the
// optimum) of fzn-twinsieve against fzn-gecode on the same file, and the
// route in the statistics. Items a..f; capacity row 4a+3b+5c+2d+6e+3f <= 12.
struct RowsCase {
  const char* name;
  const char* constraints;  // beside the capacity row
  const char* solve;
  long long thresholds, sides, rows;
  long long beyond;  // rows left out for Gecode's integer limits
  const char* vars;  // more variables
};

const RowsCase rowsCases[] = {
    {"bool_lin_eq_threshold", "constraint bool_lin_eq([5,4,6,3,7,2],[a,b,c,d,e,f],12);\n",
     "solve satisfy;\n", 1, 0, 1, 0, ""},
    {"bool_lin_ge_threshold", "constraint bool_lin_le([-5,-4,-6,-3,-7,-2],[a,b,c,d,e,f],-11);\n",
     "solve satisfy;\n", 1, 0, 1, 0, ""},
    {"mixed_sign_threshold", "constraint bool_lin_le([-5,2,-6,-3,-7,1],[a,b,c,d,e,f],-8);\n",
     "solve satisfy;\n", 1, 0, 1, 0, ""},
    {"clauses_beside_the_objective",
     "constraint array_bool_or([a,c,f],true);\nconstraint bool_clause([],[b,e]);\n"
     "constraint bool_clause([d],[a]);\n"
     "constraint int_lin_eq([5,4,6,3,7,2,-1],[ia,ib,ic,id,ie,if_,obj],0);\n",
     "solve maximize obj;\n", 0, 3, 1, 0, ""},
    {"threshold_and_objective",
     "constraint bool_lin_le([-1,-1,-1,-1,-1,-1],[a,b,c,d,e,f],-3);\n"
     "constraint int_lin_eq([5,4,6,3,7,2,-1],[ia,ib,ic,id,ie,if_,obj],0);\n",
     "solve maximize obj;\n", 1, 0, 3, 0, ""},
    // Profits adding up beyond Gecode's int over 0/1 integers (Gecode's
    // linear takes the row, not over Booleans): the finder leaves it, and says so.
    {"threshold_beyond_int",
     "constraint int_lin_le([-2000000000,-2000000000,-1],[u,v,w],-3);\n"
     "constraint int_lin_le([3,2,2],[u,v,w],5);\n",
     "solve satisfy;\n", 0, 0, 0, 1, "var 0..1: u :: output_var;\nvar 0..1: v :: output_var;\n"
     "var 0..1: w :: output_var;\n"},
};

class Rows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(Rows, SameSolutionsAsFznGecode) {
  const RowsCase& c = GetParam();
  const std::string path = workPath(std::string("rows_") + c.name + ".fzn");
  {
    std::ofstream out(path);
    for (const char* v : {"a", "b", "c", "d", "e", "f"}) out << "var bool: " << v << " :: output_var;\n";
    out << "var 0..27: obj :: output_var;\n" << c.vars;
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    const char* ints[] = {"ia", "ib", "ic", "id", "ie", "if_"};
    for (int j = 0; j < 6; ++j) out << "var 0..1: " << ints[j] << ";\n";
    for (int j = 0; j < 6; ++j) out << "constraint bool2int(" << names[j] << "," << ints[j] << ");\n";
    out << "constraint int_lin_le([4,3,5,2,6,3],[ia,ib,ic,id,ie,if_],12);\n" << c.constraints << c.solve;
  }
  const bool optimise = std::string(c.solve).find("maximize") != std::string::npos;
  const std::string flags = optimise ? "" : "-a ";
  const Result ours = runCommand(std::string(FZN_TWINSIEVE) + " -s " + flags + path, "rows");
  const Result gecode = runCommand(std::string(FZN_GECODE) + " " + flags + path, "rows_gecode");
  ASSERT_EQ(ours.status, 0) << ours.err;
  ASSERT_EQ(gecode.status, 0) << gecode.err;
  EXPECT_TRUE(ours.optimal);
  if (optimise) {
    // The last solution printed is the optimum.
    const std::size_t at = ours.out.rfind("obj = "), gat = gecode.out.rfind("obj = ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(gat, std::string::npos);
    EXPECT_EQ(std::atoll(ours.out.c_str() + at + 6), std::atoll(gecode.out.c_str() + gat + 6));
  } else {
    EXPECT_GT(gecode.solutions, 0);
    EXPECT_EQ(ours.solutions, gecode.solutions);
  }
  EXPECT_EQ(ours.stat("twinsieveKnapsackThresholdRows"), c.thresholds) << ours.out;
  EXPECT_EQ(ours.stat("twinsieveKnapsackFoundRows"), c.rows) << ours.out;
  EXPECT_EQ(ours.stat("twinsieveKnapsackRowsBeyondLimits"), c.beyond) << ours.out;
  if (c.beyond > 0) {
    EXPECT_NE(ours.text("twinsieveFinderNote").find("limits"), std::string::npos);
  }
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  EXPECT_EQ(ours.stat("twinsieveKnapsackSideRows"), c.sides) << ours.out;
#endif
}

INSTANTIATE_TEST_SUITE_P(Fzn, Rows, ::testing::ValuesIn(rowsCases),
                         [](const ::testing::TestParamInfo<RowsCase>& info) {
                           return std::string(info.param.name);
                         });
#endif

// fzn-twinsieve on its own: bad input ends with a message on the standard
// error stream and a non-zero exit, never a crash or an answer.
struct BadInput {
  const char* name;
  const char* flags;
  const char* fzn;       // file content, nullptr: no file at all
  const char* message;   // part of the message
};

const BadInput badInputs[] = {
    {"syntax", "", "var 0..1: x;\nconstraint int_lin_le([1],[x],\n", "syntax error"},
    {"unknown_flag", "-bogus", "var 0..1: x;\nsolve satisfy;\n", "unknown option -bogus"},
    {"missing_file", "", nullptr, "cannot open"},
    {"parallel_restarts", "-p 2 -restart luby", "var 0..1: x;\nsolve maximize x;\n",
     "restarts (-restart) are not available with -p"},
    {"unknown_constraint", "", "var 0..1: x;\nconstraint no_such(x);\nsolve satisfy;\n",
     "no_such"},
    {"literal_beyond_int", "",
     "var 0..1: x;\nconstraint int_lin_le([3000000000],[x],5);\nsolve satisfy;\n",
     "invalid integer literal"},
    {"linear_sizes", "", "var 0..1: x;\nconstraint int_lin_le([1,2],[x],5);\nsolve maximize x;\n",
     "Sizes of argument arrays mismatch"},
    {"knapsack_arity", "",
     "var 0..1: x;\nvar 0..1: y;\nvar 0..10: l;\n"
     "constraint twinsieve_knapsack([1,2],[3,4],[x,y],l);\nsolve satisfy;\n",
     "expects five arguments"},
    {"knapsack_lengths", "",
     "var 0..1: x;\nvar 0..1: y;\nvar 0..10: l;\nvar 0..10: p;\n"
     "constraint twinsieve_knapsack([1,2,3],[3,4],[x,y],l,p);\nsolve satisfy;\n",
     "differ in length"},
};

// The knapsack global over counts: expanded into 0/1 items within the
// limits, left to the linear decomposition (with a note) beyond them; the
// same optimum either way (max 3x + 2y, 5x + 3y <= 100: 66).
struct CountsCase {
  const char* name;
  const char* domain;
  long long expanded, decomposed;
};

const CountsCase countsCases[] = {
    {"expanded", "0..40", 2, 0},
    {"sums_beyond_int", "0..1000000000", 0, 1},
};

class Counts : public ::testing::TestWithParam<CountsCase> {};

TEST_P(Counts, ExpandedOrDecomposedSameOptimum) {
  const CountsCase& c = GetParam();
  const std::string path = workPath(std::string("counts_") + c.name + ".fzn");
  std::ofstream(path) << "var " << c.domain << ": x :: output_var;\nvar " << c.domain
                      << ": y :: output_var;\nvar 0..100: l;\nvar 0..1000000: p :: output_var;\n"
                         "constraint twinsieve_knapsack([5,3],[3,2],[x,y],l,p);\n"
                         "solve maximize p;\n";
  const Result r = runCommand(std::string(FZN_TWINSIEVE) + " -s " + path, "counts");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.optimal);
  EXPECT_NE(r.out.find("p = 66;\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.stat("twinsieveKnapsackExpandedItems"), c.expanded);
  EXPECT_EQ(r.stat("twinsieveKnapsackGlobalDecomposed"), c.decomposed);
  EXPECT_EQ(r.stat("twinsieveKnapsackGlobal"), 1 - c.decomposed);
  EXPECT_EQ(r.text("twinsieveGlobalNote") != "\"none\"", c.decomposed > 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Fzn, Counts, ::testing::ValuesIn(countsCases),
                         [](const ::testing::TestParamInfo<CountsCase>& info) {
                           return std::string(info.param.name);
                         });

class Bad : public ::testing::TestWithParam<BadInput> {};

TEST_P(Bad, MessageAndNonZeroExit) {
  const BadInput& b = GetParam();
  const std::string path = workPath(std::string("bad_") + b.name + ".fzn");
  std::remove(path.c_str());
  if (b.fzn) std::ofstream(path) << b.fzn;
  const Result r =
      runCommand(std::string(FZN_TWINSIEVE) + " " + b.flags + " " + path, "bad");
  EXPECT_NE(r.status, 0);
  EXPECT_LT(r.status, 128) << "killed by a signal";
  EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
  EXPECT_EQ(r.solutions, 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Fzn, Bad, ::testing::ValuesIn(badInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                           return std::string(info.param.name);
                         });


// --- the root solution ----------------------------------------------------------
// Optimum of one row by dynamic programming (weights and capacity positive).
long long dynamicOptimum(const mknap::Problem& pr) {
  std::vector<long long> best(static_cast<std::size_t>(pr.capacity[0] + 1), 0);
  for (long long j = 0; j < pr.n; ++j)
    for (long long r = pr.capacity[0]; r >= pr.w(0, j); --r)
      best[static_cast<std::size_t>(r)] =
          std::max(best[static_cast<std::size_t>(r)],
                   best[static_cast<std::size_t>(r - pr.w(0, j))] + pr.profit[j]);
  return best[static_cast<std::size_t>(pr.capacity[0])];
}

struct RootCase {
  const char* model;
  kpgen::InstanceClass kind;
  long long n;
  const char* root;  // twinsieveRoot expected
  bool sideConstraints;  // Gecode is the oracle, not dynamic programming
};

const RootCase rootCases[] = {
    {"mknap_sums", kpgen::InstanceClass::Uncorrelated, 400, "finder", false},
    {"mknap_sums", kpgen::InstanceClass::StronglyCorrelated, 60, "finder", false},
    {"mknap_sums", kpgen::InstanceClass::SubsetSum, 300, "finder", false},
    {"mknap_sums_bool", kpgen::InstanceClass::WeaklyCorrelated, 300, "finder", false},
    {"knapsack_global", kpgen::InstanceClass::Uncorrelated, 400, "global", false},
    {"knapsack_global", kpgen::InstanceClass::StronglyCorrelated, 60, "global", false},
    {"knapsack_side", kpgen::InstanceClass::Uncorrelated, 30, "finder", true},
    {"knapsack_side", kpgen::InstanceClass::WeaklyCorrelated, 24, "finder", true},
};

class Root : public ::testing::TestWithParam<RootCase> {};

// With and without the root solution: the same optimum as dynamic programming
// (or Gecode, with side constraints), every intermediate solution strictly
// better than the one before, and the root solution posted by its route.
TEST_P(Root, SameOptimumWithAndWithoutIt) {
  const RootCase& c = GetParam();
  for (int s = 1; s <= 3; ++s) {
    const std::uint64_t seed = 500 + 31 * c.n + s;
    SCOPED_TRACE(std::string(c.model) + " " + kpgen::className(c.kind) + " seed " +
                 std::to_string(seed));
    kpgen::Recipe recipe;
    recipe.kind = c.kind;
    recipe.n = c.n;
    recipe.range = 100;
    recipe.seed = seed;
    const mknap::Problem pr = mknap::fromInstance(kpgen::generate(recipe));
    const std::string data = writeData(pr, "root");
    const Result on = minizinc("twinsieve", c.model, data, "-a -s");
    const Result off = minizinc("twinsieve", c.model, data, "-s --fzn-flags '-knapsack-root false'");
    ASSERT_EQ(on.status, 0) << on.err;
    ASSERT_EQ(off.status, 0) << off.err;
    ASSERT_TRUE(on.optimal && on.hasProfit && off.optimal) << on.out;
    EXPECT_EQ(on.text("twinsieveRoot"), std::string("\"") + c.root + "\"");
    EXPECT_EQ(off.text("twinsieveRoot"), "\"none\"");
    // The finder's row and the objective's definition are the propagator's alone.
    EXPECT_EQ(on.stat("twinsieveKnapsackReplacedRows"), std::string(c.root) == "finder" ? 2 : 0);
    // The minimised model reports the profit of the items taken, so its
    // intermediate solutions rise as well.
    long long last = std::numeric_limits<long long>::min(), first = last;
    std::istringstream lines(on.out);
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("profit = ", 0) == 0) {
        const long long v = std::atoll(line.c_str() + 9);
        EXPECT_GT(v, last) << on.out;
        if (first == std::numeric_limits<long long>::min()) first = v;
        last = v;
      }
    // Without side constraints the heuristic's solution holds, so it is the
    // first one printed (maximised models: its profit is the objective).
    if (!c.sideConstraints && std::string(c.model) != "mknap_sums_bool") {
      EXPECT_EQ(first, on.stat("twinsieveRootProfit")) << on.out;
    }
    const long long expected =
        c.sideConstraints ? minizinc("gecode", c.model, data).profit : dynamicOptimum(pr);
    EXPECT_EQ(on.profit, expected);
    EXPECT_EQ(off.profit, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Fzn, Root, ::testing::ValuesIn(rootCases),
                         [](const ::testing::TestParamInfo<RootCase>& info) {
                           return std::string(info.param.model) + "_" +
                                  kpgen::className(info.param.kind);
                         });

// Memory exhaustion under `ulimit -v`: at every limit of a ladder the solver
// either finishes or ends with a message naming memory and exit status 1,
// never a signal, and keeps the solutions printed before; at least one limit
// of each case runs out. A sanitizer's shadow memory does not fit such limits.
struct MemoryCase {
  const char* name;
  kpgen::InstanceClass kind;
  long long n;
  const char* flags;
  bool solutionFirst;  // a solution is printed before memory runs out
  bool lpOnly;         // without the exact DP tier, which proves the instance at once
};

const MemoryCase memoryCases[] = {
    {"dive_without_root", kpgen::InstanceClass::Uncorrelated, 4000,
     "-knapsack-root false -c-d 1", false, false},
    {"after_the_root_solution", kpgen::InstanceClass::InverseStronglyCorrelated, 3000, "-c-d 1",
     true, true},
};

class Memory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(Memory, ExhaustionEndsWithMessageAndStatus) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address sanitizer";
#endif
  const MemoryCase& c = GetParam();
  kpgen::Recipe recipe;
  recipe.kind = c.kind;
  recipe.n = c.n;
  recipe.seed = 1;
  const std::string data = writeData(mknap::fromInstance(kpgen::generate(recipe)), "memory");
  const std::string fzn = workPath("memory.fzn"), ozn = workPath("memory.ozn");
  setenv("MZN_SOLVER_PATH", FZN_SOLVER_DIR, 1);
  const Result flat = runCommand(std::string(MINIZINC_EXECUTABLE) +
                                     " --solver twinsieve -c --fzn " + fzn + " --ozn " + ozn + " " +
                                     FZN_MODELS_DIR + "/mknap_sums.mzn " + data,
                                 "flatten");
  ASSERT_EQ(flat.status, 0) << flat.err;
  int exhausted = 0;
  if (c.lpOnly) setenv("TWINSIEVE_KP_DP", "off", 1);
  for (long long megabytes : {150, 250, 400}) {
    SCOPED_TRACE("ulimit -v " + std::to_string(megabytes * 1000));
    const Result r = runCommand("ulimit -v " + std::to_string(megabytes * 1000) + " && exec " +
                                    FZN_TWINSIEVE + " -a -node 20000 " + c.flags + " " + fzn,
                                "memory");
    ASSERT_LT(r.status, 128) << "killed by a signal\n" << r.err;
    if (r.status == 0) continue;
    ASSERT_EQ(r.status, 1) << r.err;
    ASSERT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
    ++exhausted;
    if (c.solutionFirst) {
      EXPECT_GE(r.solutions, 1) << r.out;
    }
    // The solutions printed are complete: the output ends with a separator.
    if (r.solutions > 0) {
      const std::string end = "----------\n";
      ASSERT_GE(r.out.size(), end.size());
      EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
    }
  }
  unsetenv("TWINSIEVE_KP_DP");
  EXPECT_GE(exhausted, 1);
  std::remove(fzn.c_str());
  std::remove(ozn.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fzn, Memory, ::testing::ValuesIn(memoryCases),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
