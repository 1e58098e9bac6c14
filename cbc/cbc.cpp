// cbc.cpp - KnapsackCutGenerator: reads the knapsack rows of an Osi LP exactly,
// folds the node's fixings into them, orders the free items by their LP
// values, asks KPSUB::generateKnapsackCuts for cover rows and keeps the ones
// the LP point violates.
#include "cbc/cbc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <vector>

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
// Largest magnitude of one coefficient or of the right-hand side, and of the
// sum of the coefficient magnitudes. The profits given to the core are weight
// times an order level of at most kLevels + 1, so their sums stay below 2^59.
constexpr long long kMaxCoefficient = 1LL << 40;
constexpr long long kMaxWeightSum = 1LL << 48;
// LP values are bucketed into this many order levels (see orderLevel).
constexpr long long kLevels = 1000;

// What the node says about a column.
enum class Column : unsigned char { Free, AtZero, AtOne, Unusable };

// A streambuf that drops everything: the core's report line goes there.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Swapping std::cout's buffer is process-wide: concurrent generators (CBC's
// threads each run a clone) take turns, so none of them restores another's
// null buffer as the original.
std::mutex& coutMutex() {
  static std::mutex m;
  return m;
}

bool integral(double v, long long& out) {
  if (!(std::fabs(v) <= static_cast<double>(kMaxCoefficient))) return false;  // NaN too
  const double r = std::nearbyint(v);
  if (std::fabs(v - r) > kIntegralityTolerance) return false;
  out = static_cast<long long>(r);
  return true;
}

// Integer columns whose bounds, rounded inwards, lie in [0, 1]; a column of
// any kind with both bounds at exactly 0 or exactly 1 is fixed there too.
Column classify(const OsiSolverInterface& si, int j, const double* lower, const double* upper) {
  if (si.isInteger(j)) {
    const double lo = std::ceil(lower[j] - kIntegralityTolerance);
    const double hi = std::floor(upper[j] + kIntegralityTolerance);
    if (lo < 0.0 || hi > 1.0 || lo > hi) return Column::Unusable;
    if (lo == hi) return lo == 0.0 ? Column::AtZero : Column::AtOne;
    return Column::Free;
  }
  if (lower[j] == upper[j] && (lower[j] == 0.0 || lower[j] == 1.0))
    return lower[j] == 0.0 ? Column::AtZero : Column::AtOne;
  return Column::Unusable;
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

  std::vector<Column> kind(n);
  for (int j = 0; j < n; ++j) kind[j] = classify(si, j, lower, upper);

  const int* index = byRow->getIndices();
  const double* element = byRow->getElements();
  const CoinBigIndex* start = byRow->getVectorStarts();
  const int* length = byRow->getVectorLengths();

  std::vector<long long> weight, profit;
  std::vector<int> column;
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
      __int128 capacity = rhs;
      __int128 magnitude = 0;
      long long largest = 0;
      bool fractionalPoint = false;
      for (CoinBigIndex e = start[r]; usable && e < start[r] + length[r]; ++e) {
        const int j = index[e];
        long long a = 0;
        if (kind[j] == Column::Unusable || !integral(element[e], a)) {
          usable = false;
          break;
        }
        a *= sense;
        if (a == 0) continue;
        if (kind[j] == Column::AtOne) {
          capacity -= a;
        } else if (kind[j] == Column::Free) {
          weight.push_back(a);
          column.push_back(j);
          const long long m = a < 0 ? -a : a;
          magnitude += m;
          if (m > largest) largest = m;
          const double v = x[j];
          if (std::fabs(v - std::nearbyint(v)) > kIntegralityTolerance) fractionalPoint = true;
        }
      }
      if (usable && (weight.empty() || magnitude > kMaxWeightSum ||
                     capacity > kMaxWeightSum || capacity < -kMaxWeightSum))
        usable = false;
      if (!usable) {
        ++stats_.skippedRows;
        continue;
      }
      ++stats_.knapsackRows;
      // At a 0/1 point the only valid cuts it could violate would cut off
      // itself; it satisfies the row (up to the LP's tolerance), so there is
      // nothing to separate.
      if (!fractionalPoint) {
        ++stats_.integralRows;
        continue;
      }

      const long long k = static_cast<long long>(weight.size());
      profit.resize(k);
      for (long long i = 0; i < k; ++i) profit[i] = weight[i] * orderLevel(x[column[i]], weight[i]);

      // The core accumulates a rounded row's right-hand side from up to
      // covers * items remainders below the largest weight: the covers asked
      // for are limited so that the sum stays far inside 64 bits.
      long long covers = info.inTree ? maxCoversInTree_ : maxCoversPerRow_;
      const __int128 perCover = static_cast<__int128>(k + 1) * (largest + 1);
      const __int128 room = (static_cast<__int128>(1) << 61) - magnitude;
      if (static_cast<__int128>(covers + 2) * perCover > room) {
        const __int128 fit = room / perCover - 2;
        covers = fit < 1 ? 0 : static_cast<long long>(fit);
      }
      if (covers < 1) continue;

      long long coverCount = 0;
      long long* cutStart = nullptr;
      long long* cutItems = nullptr;
      long long* cutCoefficients = nullptr;
      long long* cutBounds = nullptr;
      {
        KPSUB sub(k, weight.data(), profit.data(), static_cast<long long>(capacity), 0, 0);
        std::lock_guard<std::mutex> lock(coutMutex());
        NullBuffer sink;
        std::streambuf* saved = verbosity_ >= 1 ? nullptr : std::cout.rdbuf(&sink);
        sub.generateKnapsackCuts(coverCount, cutStart, cutItems, cutCoefficients, cutBounds, 0,
                                 covers);
        if (saved) std::cout.rdbuf(saved);
      }
      ++stats_.coreCalls;
      stats_.rowsFromCore += 2 * coverCount;

      candidates.clear();
      for (long long c = 0; c < 2 * coverCount; ++c) {
        double activity = 0.0;
        double norm = 0.0;
        for (long long e = cutStart[c]; e < cutStart[c + 1]; ++e) {
          const double coef = static_cast<double>(cutCoefficients[e]);
          activity += coef * x[column[cutItems[e]]];
          norm += coef * coef;
        }
        const double violation = activity - static_cast<double>(cutBounds[c]);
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
        const long long c = cand.row;
        cutColumns.clear();
        cutElements.clear();
        for (long long e = cutStart[c]; e < cutStart[c + 1]; ++e) {
          if (cutCoefficients[e] == 0) continue;
          cutColumns.push_back(column[cutItems[e]]);
          cutElements.push_back(static_cast<double>(cutCoefficients[e]));
        }
        OsiRowCut cut;
        cut.setRow(static_cast<int>(cutColumns.size()), cutColumns.data(), cutElements.data(),
                   false);
        cut.setLb(-infinity);
        cut.setUb(static_cast<double>(cutBounds[c]));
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
    std::cout << "KnapsackCutGenerator: " << callCuts << " cuts added (call " << stats_.calls
              << ")\n";
}

}  // namespace twinsieve
