// cbc.h - twinsieve::KnapsackCutGenerator, a Cgl cut generator for CBC (and any
// Osi-based branch and cut) that separates extended cover and rounded cover
// cuts of the LP's knapsack rows with KPSUB::generateKnapsackCuts.
//
// Usage:
//   twinsieve::KnapsackCutGenerator knapsack;
//   model.addCutGenerator(&knapsack, -99, "TwinsieveKnapsack");  // CbcModel clones it
//   model.branchAndBound();
//   twinsieve::KnapsackCutGenerator::Statistics s = twinsieve::knapsackCutStatistics(model);
// (-99: at the root only, which measured best; -98: also in the tree while
// CBC finds it effective.)
//
// A knapsack row is a row  sum a_j x_j <= b  (a >= row negated, an equality row
// read as both) whose coefficients and right-hand side are integers (within
// 1e-9 of one), and whose columns are integer with at most 64 values at the
// node (binaries, and the small integers that CBC's preprocessing makes of
// duplicate binaries, read as that many binary copies) or fixed at an integer;
// the coefficient magnitudes, times the copies, add up to at most
// KPSUB::sumLimit / 1001 (about 2^52: the core is given profits of up to 1001
// times the weights, within its numeric contract), and so does the
// right-hand side. Any other row is skipped whole and counted in
// skippedRows; a cut whose coefficients or right-hand side a double would
// not hold exactly (beyond 2^53) is left out. Columns that the node
// fixes (bounds equal) leave the row and move their term into the right-hand
// side, so a cut is valid at the node it was generated for and below it (like
// Cgl's own knapsack covers); generated cuts are not marked globally valid.
#ifndef TWINSIEVE_CBC_CBC_H
#define TWINSIEVE_CBC_CBC_H

#include <limits>
#include <string>

#include "CglCutGenerator.hpp"

class CbcModel;

namespace twinsieve {

class KnapsackCutGenerator : public CglCutGenerator {
 public:
  // Counters over all generateCuts calls of this object (copies carry them).
  struct Statistics {
    long long calls = 0;
    long long knapsackRows = 0;     // knapsack row senses read (an equality row counts twice)
    long long skippedRows = 0;      // row senses that are not knapsack rows
    long long integralRows = 0;     // knapsack rows whose free columns the LP point sets to 0/1
    long long coreCalls = 0;        // generateKnapsackCuts calls
    long long rowsFromCore = 0;     // rows the core returned
    long long cutsAdded = 0;        // rows violated by the LP point, added to the cut set
  };

  KnapsackCutGenerator();
  KnapsackCutGenerator(const KnapsackCutGenerator& other);
  KnapsackCutGenerator& operator=(const KnapsackCutGenerator& other);
  ~KnapsackCutGenerator() override;

  CglCutGenerator* clone() const override;

  // Adds to cs every cut that the LP point of si violates by more than the
  // violation tolerance; never a cut that an integer point of the node's
  // bounds and the rows cuts off. Writes to std::cout only as the verbosity
  // asks, each line in one write; touches no stream otherwise, so clones may
  // run in parallel beside a program's own output.
  void generateCuts(const OsiSolverInterface& si, OsiCuts& cs,
                    const CglTreeInfo info = CglTreeInfo()) override;

  std::string generateCpp(FILE* fp) override;

  // The setters ignore a value outside the range they state (the setting
  // stays as it was), as Cgl's generators do.

  // 0 (default): silent. 1: one line "N cuts generated!" on std::cout per
  // core call that made rows (as the core reports them). 2 or more: also one
  // summary line per call on std::cout. Negative: ignored.
  void setVerbosity(int level) {
    if (level >= 0) verbosity_ = level;
  }
  int verbosity() const { return verbosity_; }

  // A cut is added when its left-hand side at the LP point exceeds its
  // right-hand side by more than this (default 1e-6; finite and >= 0, else
  // ignored: a negative one would add cuts the point does not violate).
  void setViolationTolerance(double tolerance) {
    if (tolerance >= 0.0 && tolerance <= std::numeric_limits<double>::max())
      violationTolerance_ = tolerance;
  }
  double violationTolerance() const { return violationTolerance_; }

  // Covers asked of the core per row at the root (default 8; each gives two
  // rows; the rounded rows carry every item, so this bounds the work per row).
  // At least 1, else ignored.
  void setMaxCoversPerRow(long long covers) {
    if (covers > 0) maxCoversPerRow_ = covers;
  }
  long long maxCoversPerRow() const { return maxCoversPerRow_; }

  // At most this many cuts per row and call, the ones of largest efficacy
  // (violation / Euclidean norm) first (default 2; 0 or less: no limit).
  // Every extra weak cut costs CBC a longer LP and more cut passes.
  void setMaxCutsPerRow(long long cuts) { maxCutsPerRow_ = cuts; }
  long long maxCutsPerRow() const { return maxCutsPerRow_; }

  // Covers asked for per row at a node below the root (default 2; at least 1,
  // else ignored).
  void setMaxCoversInTree(long long covers) {
    if (covers > 0) maxCoversInTree_ = covers;
  }
  long long maxCoversInTree() const { return maxCoversInTree_; }

  const Statistics& statistics() const { return stats_; }
  void resetStatistics() { stats_ = Statistics(); }

 private:
  int verbosity_ = 0;
  double violationTolerance_ = 1e-6;
  long long maxCoversPerRow_ = 8;
  long long maxCutsPerRow_ = 2;
  long long maxCoversInTree_ = 2;
  Statistics stats_;
};

// The statistics of the generator after a solve: a CbcModel runs its own
// clones of the generators added to it, so the object given to
// addCutGenerator keeps its counts of before (and the clone starts from
// them: resetStatistics() first to count one solve). Sums the counts of every
// KnapsackCutGenerator among the model's cut generators (all zero when there
// is none), those of the model's root and of its tree searched in this
// thread; the copies CBC's own threads make for the tree (setNumberThreads)
// end with the search and are not counted. Needs the program to link CBC,
// which twinsieve::cbc and twinsieve-cbc.pc do.
KnapsackCutGenerator::Statistics knapsackCutStatistics(const CbcModel& model);

}  // namespace twinsieve

#endif  // TWINSIEVE_CBC_CBC_H
