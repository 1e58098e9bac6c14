// test_fzn_rows.cpp - the finder's row replacement inside fzn-twinsieve's
// FlatZinc space: random small FlatZinc models (signed data, Boolean items
// through bool2int, objective definitions with either sign and an offset,
// side constraints, maximised and minimised) parsed with the recording
// posters; every solution of the constraint model, found by depth-first
// search without the objective, must be the same with the rows replaced by
// the knapsack propagator, with them posted as written, and without the
// finder at all (Gecode alone). And the statistics of the knapsack globals
// of models parsed one after another in one process, and of the
// multiknapsack's first solution.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gecode/flatzinc.hh>
#include <gecode/search.hh>

#include "fzn/posting.h"
#include "fzn/recording.h"
#include "gecode/gecode.h"

// Gecode's FlatZinc space leaves its branchers' small objects to the process
// exit (see fzn_twinsieve.cpp).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:Gecode::branch\nleak:libgecodeflatzinc.so\n";
}

namespace {

using namespace Gecode;

// n items x1..xn (0..1), one capacity row, the objective's definition
// c*obj + sum a*x = rhs with c = +-1, and conflicts x_i + x_j <= 1.
std::string drawModel(std::mt19937_64& rng) {
  auto uni = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  const int n = static_cast<int>(uni(2, 9));
  const bool booleans = uni(0, 1) == 1;
  std::ostringstream o;
  for (int i = 1; i <= n; ++i) {
    if (booleans) o << "var bool: b" << i << ";\n";
    o << "var 0..1: x" << i << ";\n";
  }
  o << "var -2000..2000: obj;\n";
  for (int i = 1; i <= booleans * n; ++i) o << "constraint bool2int(b" << i << ", x" << i << ");\n";
  std::vector<long long> w(n), a(n);
  long long most = 0;
  for (int i = 0; i < n; ++i) {
    w[i] = uni(-10, 30);
    a[i] = uni(-30, 30);
    if (a[i] == 0) a[i] = 1;
    most += w[i] > 0 ? w[i] : 0;
  }
  auto list = [&](const std::vector<long long>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
  };
  auto vars = [&](int from) {
    std::string s;
    for (int i = from; i <= n; ++i) s += (i > from ? ",x" : "x") + std::to_string(i);
    return s;
  };
  o << "constraint int_lin_le([" << list(w) << "],[" << vars(1) << "]," << uni(-5, most) << ");\n";
  const long long c = uni(0, 1) ? 1 : -1;
  o << "constraint int_lin_eq([" << c << "," << list(a) << "],[obj," << vars(1) << "],"
    << uni(-20, 20) << ");\n";
  for (int k = static_cast<int>(uni(0, 3)); k > 0; --k) {
    const long long i = uni(1, n), j = uni(1, n);
    if (i != j) o << "constraint int_lin_le([1,1],[x" << i << ",x" << j << "],1);\n";
  }
  if (uni(0, 2) == 0) o << "constraint int_lin_le([1,-1],[x1,x2],0);\n";
  o << "solve " << (uni(0, 1) ? "maximize" : "minimize") << " obj;\n";
  return o.str();
}

enum class Route { Replaced, AsWritten, GecodeAlone };

// Every solution (all integer and Boolean variables of the model) found by
// depth-first search; the replaced-rows count through replaced.
std::set<std::vector<int>> solutions(const std::string& fzn, Route route, long long& replaced) {
  twinsieve::fzn::FinderOptions options;
  options.enabled = route != Route::GecodeAlone;
  options.branching = false;
  options.root = false;
  options.replace = options.deferRows = route == Route::Replaced;
  FlatZinc::Printer printer;
  Rnd rnd(1);
  std::istringstream in(fzn);
  std::ostringstream err;
  auto* fg = new twinsieve::fzn::RecordingSpace(rnd, options.deferRows);
  std::set<std::vector<int>> out;
  if (!FlatZinc::parse(in, printer, err, fg, rnd)) {
    ADD_FAILURE() << err.str();
    delete fg;
    return out;
  }
  const twinsieve::fzn::KnapsackCounts counts = twinsieve::fzn::findAndPost(*fg, options);
  replaced = counts.replacedRows;
  FlatZinc::FlatZincOptions opt("test");
  fg->createBranchers(printer, fg->solveAnnotations(), opt, false, err);
  DFS<FlatZinc::FlatZincSpace> engine(fg);
  delete fg;
  while (FlatZinc::FlatZincSpace* s = engine.next()) {
    std::vector<int> v;
    for (int i = 0; i < s->iv.size(); ++i) v.push_back(s->iv[i].val());
    for (int i = 0; i < s->bv.size(); ++i) v.push_back(s->bv[i].val());
    out.insert(v);
    delete s;
  }
  return out;
}

TEST(RowReplacement, SameSolutionsAsRowsAsWrittenAndGecodeAlone) {
  long long replacedModels = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937_64 rng(seed);
    const std::string fzn = drawModel(rng);
    long long replaced = 0, none = 0;
    const auto ours = solutions(fzn, Route::Replaced, replaced);
    const auto written = solutions(fzn, Route::AsWritten, none);
    const auto gecode = solutions(fzn, Route::GecodeAlone, none);
    ASSERT_EQ(ours, written) << "seed " << seed << "\n" << fzn;
    ASSERT_EQ(ours, gecode) << "seed " << seed << "\n" << fzn;
    replacedModels += replaced >= 2;
  }
  // Most models have a binding row, so the replacement must have happened.
  EXPECT_GT(replacedModels, 200);
}

// What the knapsack globals of one model became, as findAndPost reports it.
twinsieve::fzn::KnapsackCounts globalCounts(const std::string& fzn) {
  twinsieve::fzn::FinderOptions options;
  options.branching = false;
  options.root = false;
  FlatZinc::Printer printer;
  Rnd rnd(1);
  std::istringstream in(fzn);
  std::ostringstream err;
  twinsieve::fzn::RecordingSpace fg(rnd, options.deferRows);
  if (!FlatZinc::parse(in, printer, err, &fg, rnd)) {
    ADD_FAILURE() << err.str();
    return {};
  }
  return twinsieve::fzn::findAndPost(fg, options);
}

// Each model's statistics are its own, whatever was parsed before it in the
// same process.
TEST(GlobalCounts, EachModelCountsItsOwnGlobals) {
  const std::string head =
      "var 0..1: x1;\nvar 0..1: x2;\nvar 0..3: c1;\nvar 0..1000000000: big;\n"
      "var 0..100: load;\nvar 0..100: profit;\n";
  struct Case {
    const char* name;
    std::string body;
    long long global, expandedItems, expandedBits, decomposed;
    bool note;
  };
  const std::vector<Case> cases = {
      {"two 0/1 globals",
       "constraint twinsieve_knapsack([4,3],[5,6],[x1,x2],load,profit);\n"
       "constraint twinsieve_knapsack([1,2],[3,4],[x2,x1],load,profit);\n",
       2, 0, 0, 0, false},
      {"a count 0..3 beside a 0/1 item (both expanded: 1 + 2 items)",
       "constraint twinsieve_knapsack([4,3],[5,6],[x1,c1],load,profit);\n", 1, 2, 3, 0, false},
      {"a count beyond the integer limits",
       "constraint twinsieve_knapsack([4,3],[5,6],[x1,big],load,profit);\n", 0, 0, 0, 1, true},
      {"no global", "constraint int_lin_le([4,3],[x1,x2],5);\n", 0, 0, 0, 0, false},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      const twinsieve::fzn::KnapsackCounts counts =
          globalCounts(head + c.body + "solve satisfy;\n");
      EXPECT_EQ(counts.global, c.global);
      EXPECT_EQ(counts.expandedItems, c.expandedItems);
      EXPECT_EQ(counts.expandedBits, c.expandedBits);
      EXPECT_EQ(counts.globalDecomposed, c.decomposed);
      EXPECT_EQ(counts.globalNote[0] != '\0', c.note) << counts.globalNote;
    }
}

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// Several rows under a maximised sum: the finder posts the multiknapsack's
// first solution and its LPs with the module's own defaults, and its profit is
// that of a feasible packing (checked against all of them).
TEST(FirstSolution, TheFinderKeepsTheModulesBudgetAndReportsAFeasibleProfit) {
  const twinsieve::MultiknapsackOptions defaults;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937_64 rng(seed);
    auto uni = [&](long long lo, long long hi) {
      return std::uniform_int_distribution<long long>(lo, hi)(rng);
    };
    const int n = static_cast<int>(uni(4, 12)), m = static_cast<int>(uni(2, 4));
    std::vector<long long> p(n), w(static_cast<std::size_t>(m) * n), b(m);
    std::ostringstream o;
    for (int j = 1; j <= n; ++j) o << "var 0..1: x" << j << ";\n";
    o << "var 0..100000: obj;\n";
    std::string vars;
    for (int j = 1; j <= n; ++j) vars += (j > 1 ? ",x" : "x") + std::to_string(j);
    for (int i = 0; i < m; ++i) {
      long long total = 0;
      std::string coefs;
      for (int j = 0; j < n; ++j) {
        w[i * n + j] = uni(1, 40);
        total += w[i * n + j];
        coefs += (j ? "," : "") + std::to_string(w[i * n + j]);
      }
      b[i] = uni(total / 4, total / 2);
      o << "constraint int_lin_le([" << coefs << "],[" << vars << "]," << b[i] << ");\n";
    }
    std::string coefs = "-1";
    for (int j = 0; j < n; ++j) {
      p[j] = uni(1, 60);
      coefs += "," + std::to_string(p[j]);
    }
    o << "constraint int_lin_eq([" << coefs << "],[obj," << vars << "],0);\n"
      << "solve maximize obj;\n";
    std::set<long long> feasible;
    for (long long mask = 0; mask < (1LL << n); ++mask) {
      bool fits = true;
      long long profit = 0;
      for (int i = 0; i < m && fits; ++i) {
        long long load = 0;
        for (int j = 0; j < n; ++j) load += (mask >> j & 1) * w[i * n + j];
        fits = load <= b[i];
      }
      for (int j = 0; j < n; ++j) profit += (mask >> j & 1) * p[j];
      if (fits) feasible.insert(profit);
    }

    const twinsieve::fzn::FinderOptions options;
    FlatZinc::Printer printer;
    Rnd rnd(1);
    std::istringstream in(o.str());
    std::ostringstream err;
    twinsieve::fzn::RecordingSpace fg(rnd, options.deferRows);
    ASSERT_TRUE(FlatZinc::parse(in, printer, err, &fg, rnd)) << err.str();
    const twinsieve::fzn::KnapsackCounts counts = twinsieve::fzn::findAndPost(fg, options);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + o.str());
    ASSERT_EQ(counts.foundMulti, 1);
    EXPECT_EQ(counts.mkpFirstSolution, 1);
    EXPECT_EQ(counts.mkpLnsRounds, defaults.firstSolution.lns.rounds);
    EXPECT_EQ(counts.mkpLnsFree, defaults.firstSolution.lns.free);
    EXPECT_EQ(counts.mkpLnsNodes, defaults.firstSolution.lns.nodes);
    // The node LP and the cardinality as a C++ caller's defaults choose them.
    EXPECT_EQ(counts.mkpNodeLp, defaults.nodeLp.stepFor(m));
    EXPECT_EQ(counts.mkpCardinality, defaults.cardinality.enabledFor(m) ? 1 : 0);
    EXPECT_GE(counts.mkpLnsExplored, 0);
    EXPECT_TRUE(feasible.count(counts.mkpFirstProfit)) << counts.mkpFirstProfit;
  }
}

// The count branching the finder asks of the multiknapsack: only under an
// objective and its own item branching; by the rows with auto, on any rows
// with true, never with false.
TEST(FirstSolution, TheFinderCountsItemsByTheFlagTheObjectiveAndTheRows) {
  struct Case {
    int flag;  // -knapsack-cardinality: -1 auto, 1 true, 0 false
    bool objective, branching;
    int rows;
    bool counts, byCountOrder;
  };
  const int many = twinsieve::MultiknapsackOptions().cardinality.fromRows;
  const Case cases[] = {
      {-1, true, true, many, true, true},      {-1, true, true, many - 1, false, false},
      {-1, false, true, many, false, false},   {-1, true, false, many, false, false},
      {1, true, true, 2, true, false},         {1, true, true, many, true, true},
      {1, false, true, many, false, false},    {0, true, true, many, false, false},
  };
  for (const Case& c : cases) {
    twinsieve::fzn::FinderOptions options;
    options.cardinality = c.flag;
    options.branching = c.branching;
    const twinsieve::MultiknapsackOptions o =
        twinsieve::fzn::multiknapsackOptions(options, c.rows, c.rows, c.objective, true, nullptr);
    SCOPED_TRACE("flag " + std::to_string(c.flag) + " objective " + std::to_string(c.objective) +
                 " branching " + std::to_string(c.branching) + " rows " + std::to_string(c.rows));
    EXPECT_EQ(o.cardinality.enabledFor(c.rows), c.counts);
    EXPECT_EQ(o.cardinality.enabledFor(c.rows) && o.cardinality.itemBranchingFor(c.rows), c.byCountOrder);
  }
}
#endif

}  // namespace
