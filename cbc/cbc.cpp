// cbc.cpp - KnapsackCutGenerator: reads the knapsack rows of an Osi LP exactly
// (small integer columns as binary copies), folds the node's fixings into
// them, orders the free items by their LP values, asks
// KPSUB::generateKnapsackCuts for cover rows, maps them back to the columns and
// keeps the ones the LP point violates most; and the statistics of a
// CbcModel's copies of it.
#include "cbc/cbc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "CbcModel.hpp"  // before CbcCutGenerator.hpp, which needs its declarations
#include "CbcCutGenerator.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiCuts.hpp"
#include "OsiRowCut.hpp"
#include "OsiSolverInterface.hpp"
#include "kp/kp.h"

namespace twinsieve {

namespace {

// A coefficient or right-hand side is read as an integer when it lies this
// close to one; everything else makes the row unusable.
constexpr double kIntegralityTolerance = 1e-9;
// LP values are bucketed into this many order levels (see orderLevel).
constexpr long long kLevels = 1000;
// Doubles hold every integer up to 2^53: rows are read and cuts written in them.
constexpr long long kExactInDouble = 1LL << 53;
// Largest sum of the coefficient magnitudes of a row (over its binary
// copies), and so of one coefficient and of the right-hand side: the profits
// given to the core are weight times an order level of at most kLevels + 1,
// and the core is exact while they add up to at most its sumLimit.
constexpr long long kMaxWeightSum = KPSUB::sumLimit / (kLevels + 1);
constexpr long long kMaxCoefficient = kMaxWeightSum;
static_assert(kMaxWeightSum <= kExactInDouble, "rows read exactly from doubles");

// Largest number of binary copies one integer column is expanded into (its
// range at the node, upper - lower bound).
constexpr long long kMaxCopies = 64;

// What the node says about a column: fixed at lo (copies 0), an integer in
// lo .. lo + copies, or unusable (continuous and not fixed at an integer, or
// an integer range wider than kMaxCopies).
struct ColumnRange {
  bool usable = false;
  long long lo = 0;
  long long copies = 0;
};

bool integral(double v, long long& out) {
  if (!(std::fabs(v) <= static_cast<double>(kMaxCoefficient))) return false;  // NaN too
  const double r = std::nearbyint(v);
  if (std::fabs(v - r) > kIntegralityTolerance) return false;
  out = static_cast<long long>(r);
  return true;
}

// Integer columns by their bounds rounded inwards; a column of any kind whose
// bounds are equal and integral is fixed. Empty ranges are reported through
// empty (the node is infeasible).
ColumnRange classify(const OsiSolverInterface& si, int j, const double* lower,
                     const double* upper, bool& empty) {
  ColumnRange c;
  const double limit = static_cast<double>(kMaxCoefficient);
  if (si.isInteger(j)) {
    const double lo = std::ceil(lower[j] - kIntegralityTolerance);
    const double hi = std::floor(upper[j] + kIntegralityTolerance);
    if (lo > hi) {
      empty = true;
      return c;
    }
    if (!(lo >= -limit && hi <= limit) || hi - lo > static_cast<double>(kMaxCopies)) return c;
    c.usable = true;
    c.lo = static_cast<long long>(lo);
    c.copies = static_cast<long long>(hi - lo);
    return c;
  }
  long long v = 0;
  if (lower[j] == upper[j] && integral(lower[j], v)) {
    c.usable = true;
    c.lo = v;
  }
  return c;
}

// The order level of an item: its LP value as the core's normalised variable
// sees it (x for a positive weight, 1 - x for a negative one, where the core
// complements the item), bucketed, plus one so that items at 0 stay positive
// and can still complete a cover. The core orders items by profit / weight =
// level, so the greedy packing takes the items the LP point uses most first,
// as in the usual cover separation heuristic.
long long orderLevel(double x, long long weight) {
  double y = weight > 0 ? x : 1.0 - x;
  if (!(y >= 0.0)) y = 0.0;
  if (y > 1.0) y = 1.0;
  return 1 + static_cast<long long>(std::llround(y * kLevels));
}

}  // namespace

KnapsackCutGenerator::KnapsackCutGenerator() : CglCutGenerator() {}

KnapsackCutGenerator::KnapsackCutGenerator(const KnapsackCutGenerator& other)
    : CglCutGenerator(other),
      verbosity_(other.verbosity_),
      violationTolerance_(other.violationTolerance_),
      maxCoversPerRow_(other.maxCoversPerRow_),
      maxCutsPerRow_(other.maxCutsPerRow_),
      maxCoversInTree_(other.maxCoversInTree_),
      stats_(other.stats_) {}

KnapsackCutGenerator& KnapsackCutGenerator::operator=(const KnapsackCutGenerator& other) {
  if (this != &other) {
    CglCutGenerator::operator=(other);
    verbosity_ = other.verbosity_;
    violationTolerance_ = other.violationTolerance_;
    maxCoversPerRow_ = other.maxCoversPerRow_;
    maxCutsPerRow_ = other.maxCutsPerRow_;
    maxCoversInTree_ = other.maxCoversInTree_;
    stats_ = other.stats_;
  }
  return *this;
}

KnapsackCutGenerator::~KnapsackCutGenerator() = default;

CglCutGenerator* KnapsackCutGenerator::clone() const { return new KnapsackCutGenerator(*this); }

std::string KnapsackCutGenerator::generateCpp(FILE* fp) {
  KnapsackCutGenerator defaults;
  if (fp) {
    std::fprintf(fp, "0#include \"cbc/cbc.h\"\n");
    std::fprintf(fp, "3  twinsieve::KnapsackCutGenerator knapsackCut;\n");
    std::fprintf(fp, "%d  knapsackCut.setMaxCoversPerRow(%lld);\n",
                 maxCoversPerRow_ != defaults.maxCoversPerRow_ ? 3 : 4, maxCoversPerRow_);
    std::fprintf(fp, "%d  knapsackCut.setMaxCoversInTree(%lld);\n",
                 maxCoversInTree_ != defaults.maxCoversInTree_ ? 3 : 4, maxCoversInTree_);
    std::fprintf(fp, "%d  knapsackCut.setMaxCutsPerRow(%lld);\n",
                 maxCutsPerRow_ != defaults.maxCutsPerRow_ ? 3 : 4, maxCutsPerRow_);
    std::fprintf(fp, "%d  knapsackCut.setViolationTolerance(%.17g);\n",
                 violationTolerance_ != defaults.violationTolerance_ ? 3 : 4, violationTolerance_);
  }
  return "knapsackCut";
}

void KnapsackCutGenerator::generateCuts(const OsiSolverInterface& si, OsiCuts& cs,
                                        const CglTreeInfo info) {
  ++stats_.calls;
  const int n = si.getNumCols();
  const int rows = si.getNumRows();
  if (n <= 0 || rows <= 0) return;
  const double* lower = si.getColLower();
  const double* upper = si.getColUpper();
  const double* x = si.getColSolution();
  const double* rowLower = si.getRowLower();
  const double* rowUpper = si.getRowUpper();
  const double infinity = si.getInfinity();
  const CoinPackedMatrix* byRow = si.getMatrixByRow();
  if (!x || !byRow) return;

  bool empty = false;
  std::vector<ColumnRange> range(n);
  for (int j = 0; j < n; ++j) range[j] = classify(si, j, lower, upper, empty);
  if (empty) return;  // no integer point at this node: nothing to separate

  const int* index = byRow->getIndices();
  const double* element = byRow->getElements();
  const CoinBigIndex* start = byRow->getVectorStarts();
  const int* length = byRow->getVectorLengths();

  // The core's items: one per binary copy of a column that the node leaves
  // free; column[i] is the column of item i, copy[i] its copy number.
  std::vector<long long> weight, profit;
  std::vector<int> column;
  std::vector<long long> copy;
  std::vector<int> rowColumns;  // distinct free columns of the row, in row order
  std::vector<long long> sumOfCoefficients(n, 0);
  std::vector<long long> seenIn(n, -1);  // last row sense that met the column
  long long rowSense = 0;
  std::vector<int> cutColumns;
  std::vector<double> cutElements;
  struct Candidate {
    double efficacy;
    long long row;
  };
  std::vector<Candidate> candidates;
  long long callCuts = 0;

  for (int r = 0; r < rows; ++r) {
    // Sense +1 reads a x <= upper, sense -1 reads -a x <= -lower.
    for (int sense = 1; sense >= -1; sense -= 2) {
      const double side = sense > 0 ? rowUpper[r] : rowLower[r];
      if (sense > 0 ? side >= infinity : side <= -infinity) continue;  // free on this side
      long long rhs = 0;
      bool usable = integral(side, rhs);
      rhs *= sense;
      weight.clear();
      column.clear();
      copy.clear();
      rowColumns.clear();
      // x_j = lo_j + (sum of its copies): every lower bound moves into the
      // capacity, fixed columns entirely.
      __int128 capacity = rhs;
      __int128 magnitude = 0;
      bool fractionalPoint = false;
      ++rowSense;
      for (CoinBigIndex e = start[r]; usable && e < start[r] + length[r]; ++e) {
        const int j = index[e];
        long long a = 0;
        // A column met twice in one row is not a row this code reads.
        if (seenIn[j] == rowSense || !range[j].usable || !integral(element[e], a)) {
          usable = false;
          break;
        }
        seenIn[j] = rowSense;
        a *= sense;
        if (a == 0) continue;
        capacity -= static_cast<__int128>(a) * range[j].lo;
        if (range[j].copies == 0) continue;
        const long long m = a < 0 ? -a : a;
        magnitude += static_cast<__int128>(m) * range[j].copies;
        if (magnitude > kMaxWeightSum) {
          usable = false;
          break;
        }
        rowColumns.push_back(j);
        for (long long t = 0; t < range[j].copies; ++t) {
          weight.push_back(a);
          column.push_back(j);
          copy.push_back(t);
        }
        const double v = x[j];
        if (std::fabs(v - std::nearbyint(v)) > kIntegralityTolerance) fractionalPoint = true;
      }
      if (usable && (weight.empty() || capacity > kMaxWeightSum || capacity < -kMaxWeightSum))
        usable = false;
      if (!usable) {
        ++stats_.skippedRows;
        continue;
      }
      ++stats_.knapsackRows;
      // At an integer point the only valid cuts it could violate would cut off
      // itself; it satisfies the row (up to the LP's tolerance), so there is
      // nothing to separate.
      if (!fractionalPoint) {
        ++stats_.integralRows;
        continue;
      }

      // Copy t of column j carries the part of x_j - lo_j above t: the first
      // copies are at 1, one may be fractional, the rest at 0.
      const long long k = static_cast<long long>(weight.size());
      profit.resize(k);
      for (long long i = 0; i < k; ++i) {
        const int j = column[i];
        const double v = x[j] - static_cast<double>(range[j].lo) - static_cast<double>(copy[i]);
        profit[i] = weight[i] * orderLevel(v, weight[i]);
      }

      const long long covers = info.inTree ? maxCoversInTree_ : maxCoversPerRow_;
      if (covers < 1) continue;

      long long coverCount = 0;
      long long* cutStart = nullptr;
      long long* cutItems = nullptr;
      long long* cutCoefficients = nullptr;
      long long* cutBounds = nullptr;
      {
        KPSUB sub(k, weight.data(), profit.data(), static_cast<long long>(capacity), 0, 0);
        // CBC's threads run clones of this generator side by side: the core
        // writes nowhere, and the line below leaves in one write, so that it
        // never splits another thread's output.
        sub.generateKnapsackCuts(coverCount, cutStart, cutItems, cutCoefficients, cutBounds, 0,
                                 covers, nullptr);
      }
      ++stats_.coreCalls;
      stats_.rowsFromCore += 2 * coverCount;
      if (verbosity_ >= 1 && coverCount > 0)
        std::cout << (std::to_string(2 * coverCount) + " cuts generated!\n");

      // A row over the copies becomes a row over the columns: with k of the
      // copies of x_j at 1, the copies' terms are at most the k largest of
      // their coefficients, and floor(mean of all of them) * k lies below
      // that for every k (the mean of the k largest falls as k grows). For a
      // binary column that is its coefficient. The lower bounds, taken out of
      // the capacity, come back into the right-hand side.
      candidates.clear();
      std::vector<long long> cutBound(2 * coverCount);
      std::vector<std::vector<long long>> cutRows(2 * coverCount);
      for (long long c = 0; c < 2 * coverCount; ++c) {
        for (int j : rowColumns) sumOfCoefficients[j] = 0;
        for (long long e = cutStart[c]; e < cutStart[c + 1]; ++e)
          sumOfCoefficients[column[cutItems[e]]] += cutCoefficients[e];
        std::vector<long long>& coef = cutRows[c];
        coef.resize(rowColumns.size());
        __int128 bound = cutBounds[c];
        bool exact = true;  // every coefficient a double holds exactly
        double activity = 0.0;
        double norm = 0.0;
        for (std::size_t q = 0; q < rowColumns.size(); ++q) {
          const int j = rowColumns[q];
          const long long sum = sumOfCoefficients[j];
          const long long copies = range[j].copies;
          long long d = sum / copies;
          if (sum % copies != 0 && sum < 0) --d;  // floor
          coef[q] = d;
          if (d > kExactInDouble || d < -kExactInDouble) exact = false;
          bound += static_cast<__int128>(d) * range[j].lo;
          activity += static_cast<double>(d) * x[j];
          norm += static_cast<double>(d) * static_cast<double>(d);
        }
        // A right-hand side a double would round could cut off a point.
        if (!exact || bound > kExactInDouble || bound < -kExactInDouble) continue;
        cutBound[c] = static_cast<long long>(bound);
        const double violation = activity - static_cast<double>(cutBound[c]);
        if (norm > 0.0 && violation > violationTolerance_)
          candidates.push_back({violation / std::sqrt(norm), c});
      }
      std::sort(candidates.begin(), candidates.end(),
                [](const Candidate& a, const Candidate& b) {
                  return a.efficacy > b.efficacy || (a.efficacy == b.efficacy && a.row < b.row);
                });
      long long taken = 0;
      for (const Candidate& cand : candidates) {
        if (maxCutsPerRow_ > 0 && taken >= maxCutsPerRow_) break;
        const std::vector<long long>& coef = cutRows[cand.row];
        cutColumns.clear();
        cutElements.clear();
        for (std::size_t q = 0; q < rowColumns.size(); ++q) {
          if (coef[q] == 0) continue;
          cutColumns.push_back(rowColumns[q]);
          cutElements.push_back(static_cast<double>(coef[q]));
        }
        OsiRowCut cut;
        cut.setRow(static_cast<int>(cutColumns.size()), cutColumns.data(), cutElements.data(),
                   false);
        cut.setLb(-infinity);
        cut.setUb(static_cast<double>(cutBound[cand.row]));
        cut.setEffectiveness(cand.efficacy);
        const int before = cs.sizeRowCuts();
        cs.insertIfNotDuplicate(cut);
        if (cs.sizeRowCuts() > before) {
          ++stats_.cutsAdded;
          ++callCuts;
          ++taken;
        }
      }
      delete[] cutStart;
      delete[] cutItems;
      delete[] cutCoefficients;
      delete[] cutBounds;
    }
  }
  if (verbosity_ >= 2)
    std::cout << ("KnapsackCutGenerator: " + std::to_string(callCuts) + " cuts added (call " +
                  std::to_string(stats_.calls) + ")\n");
}

KnapsackCutGenerator::Statistics knapsackCutStatistics(const CbcModel& model) {
  KnapsackCutGenerator::Statistics sum;
  for (int g = 0; g < model.numberCutGenerators(); ++g) {
    const CbcCutGenerator* wrapper = model.cutGenerator(g);
    const auto* ours =
        wrapper ? dynamic_cast<const KnapsackCutGenerator*>(wrapper->generator()) : nullptr;
    if (!ours) continue;
    const KnapsackCutGenerator::Statistics& s = ours->statistics();
    sum.calls += s.calls;
    sum.knapsackRows += s.knapsackRows;
    sum.skippedRows += s.skippedRows;
    sum.integralRows += s.integralRows;
    sum.coreCalls += s.coreCalls;
    sum.rowsFromCore += s.rowsFromCore;
    sum.cutsAdded += s.cutsAdded;
  }
  return sum;
}

}  // namespace twinsieve
