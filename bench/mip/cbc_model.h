// cbc_model.h - CBC as a MIP reference for benchmarks and tests: builds an
// OsiClpSolverInterface model from a multidimensional knapsack
// (mknap::Problem) or a single knapsack (kpgen::Instance), solves it with CBC
// driven as its own command does (CbcMain0/CbcMain1: preprocessing, CBC's
// default cut generators and heuristics), and reports the value, whether it is
// proven, nodes, wall time and the root bounds before and after the cuts.
//
// Header-only; a program that includes it links CBC::CBC (cmake/FindCBC.cmake).
// Every problem here maximises profit; CBC minimises the negated profit, and
// the figures below are turned back into profit terms. The value reported is
// recomputed exactly in integers from CBC's best solution, which is checked
// against every row, so a wrong answer of the solver cannot pass as a value.
#ifndef TWINSIEVE_BENCH_MIP_CBC_MODEL_H
#define TWINSIEVE_BENCH_MIP_CBC_MODEL_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "CglCutGenerator.hpp"
#include "CoinPackedMatrix.hpp"
#include "CoinPackedVector.hpp"
#include "OsiClpSolverInterface.hpp"
#include "bench/gen/generator.h"
#include "bench/gen/mknap.h"

namespace cbcmip {

struct Options {
  double timeLimit = 60.0;  // seconds of wall time
  bool quiet = true;        // no CBC or Clp output at all
  // Generators added to CBC's own, each cloned by the model; called with
  // extraHowOften (CBC's convention: 1 every node, -1 automatic, -98 at the
  // root and in the tree while effective, which is how CBC runs its own
  // knapsack cover generator, -99 root only).
  std::vector<const CglCutGenerator*> extraCuts;
  int extraHowOften = -98;
  bool knapsackCoverOff = false;  // switch CBC's CglKnapsackCover off
  bool otherCutsOff = false;      // every CBC cut generator off but the knapsack cover
  bool heuristicsOff = false;     // CBC's primal heuristics off
  bool preprocessOff = false;     // no CglPreProcess (the generators see the rows as given)
  std::vector<std::string> arguments;  // more CBC command arguments, before -solve
};

struct Result {
  bool feasible = false;      // CBC returned a solution and it satisfies every row
  bool solutionRejected = false;  // CBC returned a solution that violates a row
  long long value = 0;        // its profit, exact
  bool proven = false;        // CBC proved it optimal (or proved infeasibility)
  bool infeasible = false;    // CBC proved the problem infeasible
  long long nodes = 0;
  double seconds = 0.0;       // wall time of the solve
  double lpBound = 0.0;       // profit bound of the root LP before cuts
  double rootBound = 0.0;     // profit bound of the root LP after CBC's root cuts
  double bestBound = 0.0;     // final profit bound
  std::vector<int> x;         // the solution, 0/1 by column
};

// A maximisation problem over 0/1 columns with integer rows sum a*x <= b.
struct BinaryProblem {
  long long n = 0;
  std::vector<long long> profit;                // n
  std::vector<std::vector<long long>> weight;   // one n-vector per row
  std::vector<long long> capacity;              // per row
};

inline BinaryProblem fromMknap(const mknap::Problem& p) {
  BinaryProblem b;
  b.n = p.n;
  b.profit = p.profit;
  for (long long i = 0; i < p.m; ++i) {
    b.weight.emplace_back(p.weight.begin() + i * p.n, p.weight.begin() + (i + 1) * p.n);
    b.capacity.push_back(p.capacity[i]);
  }
  return b;
}

inline BinaryProblem fromKnapsack(const kpgen::Instance& inst) {
  BinaryProblem b;
  b.n = inst.size();
  b.profit = inst.profits;
  b.weight.push_back(inst.weights);
  b.capacity.push_back(inst.capacity);
  return b;
}

// The LP of the problem: columns [0,1] and integer, rows <= capacity,
// objective the negated profits (CBC minimises).
inline void loadModel(const BinaryProblem& b, OsiClpSolverInterface& si) {
  const int n = static_cast<int>(b.n);
  CoinPackedMatrix matrix(false, 0, 0);
  matrix.setDimensions(0, n);
  std::vector<double> rowLower, rowUpper;
  for (std::size_t i = 0; i < b.weight.size(); ++i) {
    CoinPackedVector row;
    for (int j = 0; j < n; ++j)
      if (b.weight[i][j] != 0) row.insert(j, static_cast<double>(b.weight[i][j]));
    matrix.appendRow(row);
    rowLower.push_back(-si.getInfinity());
    rowUpper.push_back(static_cast<double>(b.capacity[i]));
  }
  std::vector<double> colLower(n, 0.0), colUpper(n, 1.0), objective(n);
  for (int j = 0; j < n; ++j) objective[j] = -static_cast<double>(b.profit[j]);
  si.loadProblem(matrix, colLower.data(), colUpper.data(), objective.data(), rowLower.data(),
                 rowUpper.data());
  for (int j = 0; j < n; ++j) si.setInteger(j);
}

namespace detail {
inline int noCallBack(CbcModel*, int) { return 0; }
}  // namespace detail

inline Result solve(const BinaryProblem& b, const Options& opt = Options()) {
  Result r;
  OsiClpSolverInterface si;
  loadModel(b, si);
  if (opt.quiet) si.messageHandler()->setLogLevel(0);
  CbcModel model(si);
  if (opt.quiet) model.messageHandler()->setLogLevel(0);
  CbcSolverUsefulData data;
  data.noPrinting_ = opt.quiet;
  CbcMain0(model, data);
  for (const CglCutGenerator* g : opt.extraCuts)
    model.addCutGenerator(const_cast<CglCutGenerator*>(g), opt.extraHowOften, "extra");

  std::vector<std::string> args = {"cbc", "-log", opt.quiet ? "0" : "1", "-threads", "0",
                                   "-timeMode", "elapsed", "-sec", std::to_string(opt.timeLimit)};
  if (opt.otherCutsOff) args.insert(args.end(), {"-cuts", "off", "-knapsackCuts", "ifmove"});
  if (opt.knapsackCoverOff) args.insert(args.end(), {"-knapsackCuts", "off"});
  if (opt.heuristicsOff) args.insert(args.end(), {"-heuristicsOnOff", "off"});
  if (opt.preprocessOff) args.insert(args.end(), {"-preprocess", "off"});
  args.insert(args.end(), opt.arguments.begin(), opt.arguments.end());
  args.insert(args.end(), {"-solve", "-quit"});
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  const auto start = std::chrono::steady_clock::now();
  CbcMain1(static_cast<int>(argv.size()), argv.data(), model, detail::noCallBack, data);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  r.nodes = model.getNodeCount();
  r.infeasible = model.isProvenInfeasible();
  r.proven = model.isProvenOptimal() || r.infeasible;
  r.lpBound = -model.getContinuousObjective();
  r.rootBound = -model.rootObjectiveAfterCuts();
  r.bestBound = -model.getBestPossibleObjValue();
  const double* sol = model.bestSolution();
  if (sol && model.getSolutionCount() > 0 && model.getNumCols() == b.n) {
    r.x.assign(b.n, 0);
    for (long long j = 0; j < b.n; ++j) r.x[j] = sol[j] > 0.5 ? 1 : 0;
    bool ok = true;
    for (std::size_t i = 0; i < b.weight.size() && ok; ++i) {
      __int128 lhs = 0;
      for (long long j = 0; j < b.n; ++j)
        if (r.x[j]) lhs += b.weight[i][j];
      ok = lhs <= b.capacity[i];
    }
    __int128 value = 0;
    for (long long j = 0; j < b.n; ++j)
      if (r.x[j]) value += b.profit[j];
    r.feasible = ok;
    r.solutionRejected = !ok;
    r.value = ok ? static_cast<long long>(value) : 0;
  }
  return r;
}

inline Result solve(const mknap::Problem& p, const Options& opt = Options()) {
  return solve(fromMknap(p), opt);
}

inline Result solve(const kpgen::Instance& inst, const Options& opt = Options()) {
  return solve(fromKnapsack(inst), opt);
}

// Share of the root gap that the cuts closed: (LP bound - root bound) /
// (LP bound - optimum), in [0, 1] when the figures are consistent; 1 when the
// LP bound is already the optimum.
inline double gapClosed(const Result& r, double optimum) {
  const double gap = r.lpBound - optimum;
  if (gap <= 1e-9 * std::max(1.0, std::fabs(optimum))) return 1.0;
  return (r.lpBound - r.rootBound) / gap;
}

}  // namespace cbcmip

#endif  // TWINSIEVE_BENCH_MIP_CBC_MODEL_H
