// test_cbc_api.cpp - the public surface of the CBC module beside the cuts
// themselves: setters that ignore a bad value, as Cgl's do, and the
// statistics read back from a CbcModel after branchAndBound().
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "CbcModel.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"
#include "cbc/cbc.h"

namespace {

using twinsieve::KnapsackCutGenerator;

// Each setter given a good value, then a bad one: the good one stays.
TEST(CbcApi, SettersIgnoreBadValues) {
  struct Case {
    const char* setter;
    double good, bad;
    std::function<void(KnapsackCutGenerator&, double)> set;
    std::function<double(const KnapsackCutGenerator&)> get;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  auto verbosity = [](KnapsackCutGenerator& g, double v) { g.setVerbosity(static_cast<int>(v)); };
  auto verbosityOf = [](const KnapsackCutGenerator& g) { return double(g.verbosity()); };
  auto tolerance = [](KnapsackCutGenerator& g, double v) { g.setViolationTolerance(v); };
  auto toleranceOf = [](const KnapsackCutGenerator& g) { return g.violationTolerance(); };
  auto covers = [](KnapsackCutGenerator& g, double v) { g.setMaxCoversPerRow((long long)v); };
  auto coversOf = [](const KnapsackCutGenerator& g) { return double(g.maxCoversPerRow()); };
  auto tree = [](KnapsackCutGenerator& g, double v) { g.setMaxCoversInTree((long long)v); };
  auto treeOf = [](const KnapsackCutGenerator& g) { return double(g.maxCoversInTree()); };
  const std::vector<Case> cases = {
      {"setVerbosity", 1, -1, verbosity, verbosityOf},
      {"setViolationTolerance", 0.25, -1e-3, tolerance, toleranceOf},
      {"setViolationTolerance", 0, nan, tolerance, toleranceOf},
      {"setViolationTolerance", 0.5, inf, tolerance, toleranceOf},
      {"setMaxCoversPerRow", 3, 0, covers, coversOf},
      {"setMaxCoversPerRow", 5, -2, covers, coversOf},
      {"setMaxCoversInTree", 4, 0, tree, treeOf},
      {"setMaxCoversInTree", 1, -7, tree, treeOf},
  };
  for (const Case& c : cases) {
    KnapsackCutGenerator g;
    c.set(g, c.good);
    EXPECT_EQ(c.get(g), c.good) << c.setter << "(" << c.good << ")";
    c.set(g, c.bad);
    EXPECT_EQ(c.get(g), c.good) << c.setter << "(" << c.bad << ") was stored";
  }
  // Every value of the cut limit means something (0 or less: none).
  KnapsackCutGenerator g;
  g.setMaxCutsPerRow(-1);
  EXPECT_EQ(g.maxCutsPerRow(), -1);
}

// max p.x subject to w.x <= c over binaries, CBC minimising -p.x: an LP
// optimum with one fractional item, which the cover cuts separate.
TEST(CbcApi, StatisticsFromTheModelAfterTheSolve) {
  const std::vector<double> w = {31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9};
  const std::vector<double> p = {33, 30, 29, 26, 25, 22, 20, 18, 16, 14, 12, 10};
  const int n = static_cast<int>(w.size());
  std::vector<int> columns(n);
  for (int j = 0; j < n; ++j) columns[j] = j;
  CoinPackedMatrix rows(false, 0, 0);
  rows.setDimensions(0, n);
  rows.appendRow(n, columns.data(), w.data());
  std::vector<double> lower(n, 0), upper(n, 1), objective(n);
  for (int j = 0; j < n; ++j) objective[j] = -p[j];
  const double rowLower[] = {-COIN_DBL_MAX}, rowUpper[] = {100};
  OsiClpSolverInterface si;
  si.loadProblem(rows, lower.data(), upper.data(), objective.data(), rowLower, rowUpper);
  for (int j = 0; j < n; ++j) si.setInteger(j);
  si.messageHandler()->setLogLevel(0);

  CbcModel model(si);
  model.setLogLevel(0);
  model.messageHandler()->setLogLevel(0);
  KnapsackCutGenerator generator;
  model.addCutGenerator(&generator, 1, "TwinsieveKnapsack");
  EXPECT_EQ(twinsieve::knapsackCutStatistics(model).calls, 0);

  model.branchAndBound();
  ASSERT_TRUE(model.isProvenOptimal());
  const KnapsackCutGenerator::Statistics s = twinsieve::knapsackCutStatistics(model);
  EXPECT_GT(s.calls, 0);
  EXPECT_GT(s.knapsackRows, 0);
  EXPECT_GT(s.coreCalls, 0);
  EXPECT_GT(s.cutsAdded, 0);
  EXPECT_LE(s.cutsAdded, s.rowsFromCore);
  // The object given to the model is not the one that ran.
  EXPECT_EQ(generator.statistics().calls, 0);
}

}  // namespace
