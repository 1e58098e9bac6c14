// consumer_cbc.cpp - a user's program with the CBC cut generator against the
// installed package: links twinsieve::cbc (or the flags of pkg-config
// twinsieve-cbc). Separates the LP optimum of max x0 + x1 + x2 subject to
// 3 x0 + 3 x1 + 3 x2 <= 5 over binaries, where at most one item fits: some cut
// must cut that point off and none may cut off a feasible 0/1 point. Then
// solves it with CBC and the generator and reads the generator's statistics
// from the model: it must have run and added a cut, and the optimum is 1.
// Exits 1 otherwise.
#include <twinsieve/cbc.h>

#include <CbcModel.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>
#include <OsiCuts.hpp>

#include <cmath>
#include <cstdio>

int main() {
  const int n = 3;
  OsiClpSolverInterface lp;
  CoinPackedMatrix rows(false, 0, 0);
  rows.setDimensions(0, n);
  const int columns[] = {0, 1, 2};
  const double weights[] = {3, 3, 3};
  rows.appendRow(n, columns, weights);
  const double colLower[] = {0, 0, 0}, colUpper[] = {1, 1, 1}, objective[] = {-1, -1, -1};
  const double rowLower[] = {-COIN_DBL_MAX}, rowUpper[] = {5};
  lp.loadProblem(rows, colLower, colUpper, objective, rowLower, rowUpper);
  for (int j = 0; j < n; ++j) lp.setInteger(j);
  lp.messageHandler()->setLogLevel(0);
  lp.initialSolve();
  if (!lp.isProvenOptimal()) {
    std::fprintf(stderr, "consumer_cbc: the LP is not solved\n");
    return 1;
  }
  const double* point = lp.getColSolution();

  twinsieve::KnapsackCutGenerator generator;
  OsiCuts cuts;
  generator.generateCuts(lp, cuts);
  int failures = 0, violated = 0;
  for (int k = 0; k < cuts.sizeRowCuts(); ++k) {
    const OsiRowCut& cut = cuts.rowCut(k);
    const CoinPackedVector& row = cut.row();
    auto lhs = [&row](const double* x) {
      double sum = 0;
      for (int e = 0; e < row.getNumElements(); ++e) sum += row.getElements()[e] * x[row.getIndices()[e]];
      return sum;
    };
    if (lhs(point) > cut.ub() + 1e-6) ++violated;
    for (int mask = 0; mask < (1 << n); ++mask) {
      const double x[] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1)};
      if (3 * (x[0] + x[1] + x[2]) <= 5 && (lhs(x) > cut.ub() + 1e-9 || lhs(x) < cut.lb() - 1e-9)) {
        std::fprintf(stderr, "consumer_cbc: cut %d cuts off the feasible point %d\n", k, mask);
        ++failures;
      }
    }
  }
  std::printf("LP bound %.4f, %d cuts, %d violated\n", -lp.getObjValue(), cuts.sizeRowCuts(), violated);
  if (violated == 0) {
    std::fprintf(stderr, "consumer_cbc: no cut separates the LP optimum\n");
    ++failures;
  }

  CbcModel model(lp);
  model.setLogLevel(0);
  twinsieve::KnapsackCutGenerator fresh;  // generator's counts would carry over into the clone
  model.addCutGenerator(&fresh, -99, "TwinsieveKnapsack");
  model.branchAndBound();
  const twinsieve::KnapsackCutGenerator::Statistics s = twinsieve::knapsackCutStatistics(model);
  std::printf("CBC: optimum %.0f, generator calls %lld, cuts added %lld\n", -model.getObjValue(),
              s.calls, s.cutsAdded);
  if (!model.isProvenOptimal() || std::fabs(model.getObjValue() + 1) > 1e-6 || s.calls == 0 ||
      s.cutsAdded == 0) {
    std::fprintf(stderr, "consumer_cbc: CBC's solve or the generator's statistics are wrong\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
