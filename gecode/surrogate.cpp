// surrogate.cpp - the LP relaxation of a multidimensional knapsack solved
// with CLP, its duals turned into non-negative integer multipliers, the
// surrogate row they give, and the exact single-row Dantzig bound.
#include "gecode/surrogate.h"

#include <coin/ClpSimplex.hpp>
#include <coin/CoinTypes.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace twinsieve {

namespace {

// Solves min obj x s.t. rows (column-wise arrays) <= rowUpper, colLo <= x <=
// colHi, and returns the verdict; on optimality duals[i] = -(CLP's dual of
// row i), which is >= 0 up to CLP's tolerance for a minimisation with <= rows.
SurrogateRow::Lp solveLp(int columns, int rows, const std::vector<CoinBigIndex>& start,
                         const std::vector<int>& index, const std::vector<double>& value,
                         const std::vector<double>& colLo, const std::vector<double>& colHi,
                         const std::vector<double>& obj, const std::vector<double>& rowUpper,
                         double& objective, std::vector<double>& duals) {
  ClpSimplex lp;
  lp.setLogLevel(0);
  std::vector<double> rowLower(rows, -COIN_DBL_MAX);
  lp.loadProblem(columns, rows, start.data(), index.data(), value.data(), colLo.data(),
                 colHi.data(), obj.data(), rowLower.data(), rowUpper.data());
  lp.setOptimizationDirection(1);
  lp.dual();
  if (lp.isProvenPrimalInfeasible()) return SurrogateRow::Lp::Infeasible;
  if (!lp.isProvenOptimal()) return SurrogateRow::Lp::Unknown;
  objective = lp.objectiveValue();
  const double* d = lp.dualRowSolution();
  duals.assign(rows, 0.0);
  for (int i = 0; i < rows; ++i) duals[i] = std::max(0.0, -d[i]);
  return SurrogateRow::Lp::Optimal;
}

// The rows' non-zero weights column by column, as CLP's loadProblem takes
// them (without the closing start).
void columns(long long n, long long m, const long long* w, std::vector<CoinBigIndex>& start,
             std::vector<int>& index, std::vector<double>& value) {
  for (long long j = 0; j < n; ++j) {
    start.push_back((CoinBigIndex)index.size());
    for (long long i = 0; i < m; ++i)
      if (w[i * n + j] != 0) {
        index.push_back((int)i);
        value.push_back((double)w[i * n + j]);
      }
  }
}

long long floorDiv(long long a, long long b) {  // b > 0
  long long q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// sum_j |w_ij| per row, capped just above the magnitude limit.
std::vector<long long> rowMagnitudes(long long n, long long m, const long long* w) {
  std::vector<long long> out(m);
  for (long long i = 0; i < m; ++i) {
    __int128 r = 0;
    for (long long j = 0; j < n; ++j) r += w[i * n + j] < 0 ? -(__int128)w[i * n + j] : w[i * n + j];
    out[i] = r > surrogateMagnitudeLimit ? surrogateMagnitudeLimit + 1 : (long long)r;
  }
  return out;
}

// Rounds scale * duals to integers, forms the row and divides out common
// factors. False when even multipliers of 1 would exceed the magnitude limit.
// magnitudes: rowMagnitudes(n, m, w).
bool buildRow(long long n, long long m, const long long* w, const long long* b,
              const long long* lo, const long long* hi, const std::vector<long long>& magnitudes,
              SurrogateRow& row) {
  std::vector<long long> reach(m);  // |b_i| + sum_j |w_ij|: what u_i can add to |a| + |c|
  for (long long i = 0; i < m; ++i) {
    const __int128 r = (b[i] < 0 ? -(__int128)b[i] : (__int128)b[i]) + magnitudes[i];
    reach[i] = r > surrogateMagnitudeLimit ? surrogateMagnitudeLimit + 1 : (long long)r;
  }
  double ymax = 0;
  for (double y : row.duals) ymax = std::max(ymax, y);
  row.trivial = true;
  if (!(ymax > 0)) return true;

  long long target = surrogateMultiplierTarget;
  std::vector<long long> u(m);
  for (;;) {
    const double scale = (double)target / ymax;
    __int128 total = 0;
    for (long long i = 0; i < m; ++i) {
      const double v = std::nearbyint(row.duals[i] * scale);
      u[i] = v > (double)target ? target : (long long)v;
      total += (__int128)u[i] * reach[i];
    }
    if (total <= surrogateMagnitudeLimit) {
      row.scale = scale;
      break;
    }
    if (target == 1) return false;
    target /= 2;
  }
  long long gu = 0;
  for (long long v : u) gu = std::gcd(gu, v);
  if (gu == 0) return true;
  for (long long& v : u) v /= gu;
  row.scale /= (double)gu;

  // Every partial sum is bounded by sum_i u_i reach_i <= the limit.
  row.weight.assign(n, 0);
  long long c = 0;
  for (long long i = 0; i < m; ++i) {
    if (u[i] == 0) continue;
    for (long long j = 0; j < n; ++j) row.weight[j] += u[i] * w[i * n + j];
    c += u[i] * b[i];
  }
  row.undividedCapacity = c;
  long long g = 0;
  for (long long a : row.weight) g = std::gcd(g, a < 0 ? -a : a);
  row.divisor = g == 0 ? 1 : g;
  if (g > 1) {
    for (long long& a : row.weight) a /= g;
    c = floorDiv(c, g);  // the integer points keep the row: a x <= c/g implies a x <= floor(c/g)
  }
  row.capacity = c;
  row.multiplier = u;
  row.trivial = false;

  long long least = 0;  // the box's least row activity
  for (long long j = 0; j < n; ++j) least += row.weight[j] < 0 ? row.weight[j] * hi[j] : row.weight[j] * lo[j];
  row.infeasible = least > row.capacity;

  double reachSum = 0;
  for (long long r : reach) reachSum += (double)r;
  row.roundingAllowance = reachSum / (2.0 * row.scale);
  return true;
}

}  // namespace

SurrogateRow surrogateRow(long long n, long long m, const long long* p, const long long* w,
                          const long long* b, const long long* lo, const long long* hi) {
  SurrogateRow row;
  if (m == 0) {
    row.lp = SurrogateRow::Lp::Optimal;
    for (long long j = 0; j < n; ++j) row.lpValue += (double)(p[j] > 0 ? p[j] * hi[j] : p[j] * lo[j]);
    return row;
  }
  // Columns x_0..x_{n-1}, then (phase one only) one violation column per row.
  std::vector<CoinBigIndex> start;
  std::vector<int> index;
  std::vector<double> value;
  columns(n, m, w, start, index, value);
  std::vector<double> colLo(n), colHi(n), obj(n), rowUpper(m);
  for (long long j = 0; j < n; ++j) {
    colLo[j] = (double)lo[j];
    colHi[j] = (double)hi[j];
    obj[j] = -(double)p[j];
  }
  for (long long i = 0; i < m; ++i) rowUpper[i] = (double)b[i];

  double objective = 0;
  start.push_back((CoinBigIndex)index.size());
  row.lp = solveLp((int)n, (int)m, start, index, value, colLo, colHi, obj, rowUpper, objective, row.duals);
  if (row.lp == SurrogateRow::Lp::Optimal) {
    row.lpValue = -objective;
  } else {
    // Phase one: min sum_i s_i s.t. W x - s <= b, s >= 0. It is always
    // feasible, and its duals (in [0, 1]) weigh the rows so that the least
    // activity of the sum exceeds its capacity when the rows are infeasible.
    start.pop_back();
    for (long long i = 0; i < m; ++i) {
      start.push_back((CoinBigIndex)index.size());
      index.push_back((int)i);
      value.push_back(-1.0);
      colLo.push_back(0.0);
      colHi.push_back(COIN_DBL_MAX);
    }
    start.push_back((CoinBigIndex)index.size());
    std::vector<double> phaseObj(n + m, 0.0);
    for (long long i = 0; i < m; ++i) phaseObj[n + i] = 1.0;
    double violation = 0;
    std::vector<double> duals;
    if (solveLp((int)(n + m), (int)m, start, index, value, colLo, colHi, phaseObj, rowUpper,
                violation, duals) != SurrogateRow::Lp::Optimal)
      duals.assign(m, 0.0);
    row.duals = duals;
  }
  if (!buildRow(n, m, w, b, lo, hi, rowMagnitudes(n, m, w), row)) row.trivial = true;
  return row;
}

namespace {

// One CLP model per thread, kept loaded with the last matrix it was asked
// for: bounds, objective and capacities change between calls, the matrix
// rarely does, and the last optimal basis is a good start for the next.
struct WarmLp {
  long long n = -1, m = -1;
  std::vector<long long> w;
  std::vector<long long> magnitudes;  // rowMagnitudes of w
  std::unique_ptr<ClpSimplex> model;  // a fresh one per matrix: CLP keeps work areas between solves
  void load(long long n0, long long m0, const long long* w0) {
    model.reset(new ClpSimplex);
    ClpSimplex& lp = *model;
    lp.setLogLevel(0);
    n = n0;
    m = m0;
    w.assign(w0, w0 + n * m);
    magnitudes = rowMagnitudes(n, m, w0);
    std::vector<CoinBigIndex> start;
    std::vector<int> index;
    std::vector<double> value;
    columns(n, m, w.data(), start, index, value);
    start.push_back((CoinBigIndex)index.size());
    std::vector<double> colLo(n, 0.0), colHi(n, 1.0), obj(n, 0.0), rowLower(m, -COIN_DBL_MAX),
        rowUpper(m, 0.0);
    lp.loadProblem((int)n, (int)m, start.data(), index.data(), value.data(), colLo.data(),
                   colHi.data(), obj.data(), rowLower.data(), rowUpper.data());
    lp.setOptimizationDirection(1);
  }
};

WarmLp& warmLp() {
  thread_local WarmLp lp;
  return lp;
}

}  // namespace

SurrogateRow surrogateRowWarm(long long n, long long m, const long long* p, const long long* w,
                              const long long* b, const long long* lo, const long long* hi,
                              std::vector<unsigned char>& basis) {
  if (m == 0) return surrogateRow(n, m, p, w, b, lo, hi);
  WarmLp& c = warmLp();
  if (!c.model || c.n != n || c.m != m || !std::equal(w, w + n * m, c.w.begin())) c.load(n, m, w);
  ClpSimplex& lp = *c.model;
  // Only what differs from the last solve is set: each change tells CLP to
  // set up that part of the problem again.
  const double* colLo = lp.getColLower();
  const double* colHi = lp.getColUpper();
  const double* obj = lp.getObjCoefficients();
  const double* rowHi = lp.getRowUpper();
  for (long long j = 0; j < n; ++j) {
    if (colLo[j] != (double)lo[j] || colHi[j] != (double)hi[j])
      lp.setColumnBounds((int)j, (double)lo[j], (double)hi[j]);
    if (obj[j] != -(double)p[j]) lp.setObjectiveCoefficient((int)j, -(double)p[j]);
  }
  for (long long i = 0; i < m; ++i)
    if (rowHi[i] != (double)b[i]) lp.setRowUpper((int)i, (double)b[i]);
  if (static_cast<long long>(basis.size()) == n + m) lp.copyinStatus(basis.data());
  // Keep CLP's work areas and factorization between solves (startFinishOptions
  // 1 | 2 | 4): setting up the dual simplex cost more than its pivots here.
  lp.dual(0, 7);
  // Infeasible or unsolved: the cold path, with its phase one.
  if (!lp.isProvenOptimal()) return surrogateRow(n, m, p, w, b, lo, hi);
  SurrogateRow row;
  row.lp = SurrogateRow::Lp::Optimal;
  row.lpValue = -lp.objectiveValue();
  const double* d = lp.dualRowSolution();
  row.duals.assign(m, 0.0);
  for (long long i = 0; i < m; ++i) row.duals[i] = std::max(0.0, -d[i]);
  basis.assign(lp.statusArray(), lp.statusArray() + n + m);
  if (!buildRow(n, m, w, b, lo, hi, c.magnitudes, row)) row.trivial = true;
  return row;
}

bool dantzigBound(long long n, const long long* p, const long long* a, long long c,
                  const long long* lo, const long long* hi, __int128& num, __int128& den) {
  // Fixed items and free items that go to a bound at once are taken into
  // the base; the others (positive weight and profit, after complementing
  // negative weights) fill the rest greedily by efficiency.
  __int128 base = 0, room = c;
  std::vector<long long> candidates;
  std::vector<long long> cw(n), cp(n);
  for (long long j = 0; j < n; ++j) {
    if (lo[j] == hi[j]) {
      base += (__int128)p[j] * lo[j];
      room -= (__int128)a[j] * lo[j];
      continue;
    }
    long long wj = a[j], pj = p[j];
    if (wj < 0) {  // y = 1 - x: take x = 1, y has weight -a, profit -p
      base += pj;
      room -= wj;
      wj = -wj;
      pj = -pj;
    }
    if (wj == 0) {
      if (pj > 0) base += pj;
    } else if (pj > 0) {
      cw[j] = wj;
      cp[j] = pj;
      candidates.push_back(j);
    }
  }
  if (room < 0) return false;
  std::sort(candidates.begin(), candidates.end(), [&](long long x, long long y) {
    const __int128 l = (__int128)cp[x] * cw[y], r = (__int128)cp[y] * cw[x];
    return l != r ? l > r : x < y;
  });
  for (long long j : candidates) {
    if (cw[j] <= room) {
      room -= cw[j];
      base += cp[j];
    } else {
      num = base * cw[j] + (__int128)cp[j] * room;
      den = cw[j];
      return true;
    }
  }
  num = base;
  den = 1;
  return true;
}

}  // namespace twinsieve
