// surrogate.cpp - the LP relaxation of a multidimensional knapsack solved
// with CLP, its duals turned into non-negative integer multipliers, the
// surrogate row they give, and the exact single-row Dantzig bound.
#include "gecode/mkp/surrogate.h"

#include <coin/ClpSimplex.hpp>
#include <coin/CoinTypes.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "gecode/mkp/exact.h"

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
  // Once 1, the gcd stays 1: most rows get there within a few items, and
  // the binary gcd of the rest was a tenth of a node's time on ten rows.
  for (long long j = 0; j < n && g != 1; ++j) g = std::gcd(g, row.weight[j] < 0 ? -row.weight[j] : row.weight[j]);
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

SurrogateRow surrogateRow(const Mkp& problem, const Box& box) {
  const long long n = problem.n, m = problem.m;
  const long long *p = problem.p.data(), *w = problem.w.data(), *b = problem.b.data();
  const long long *lo = box.lo.data(), *hi = box.hi.data();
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

// Up to this many rows the search's LPs are solved by DenseDual below.
constexpr long long denseRowLimit = 32;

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

// A dense bounded dual simplex for the small LPs solved in the search (a few
// rows, warm-started from a basis a few bounds away): min c z s.t. [W I] z = b,
// l <= z <= u, z = the items, then one slack per row, boxed by the row's
// range over the box, so that every basis is made dual feasible by putting
// each nonbasic variable at the bound its reduced cost asks for. The basis
// inverse is kept explicitly (m x m). Only the duals leave this function and
// they only weigh a row that is checked exactly, so a wrong answer could
// cost strength, never validity; still, whatever looks numerically doubtful
// (a tiny pivot, too many iterations, a row with no entering candidate)
// returns false and the caller asks CLP. `status`: CLP's codes (1 basic,
// 2 at upper, 3 at lower), read when it holds n + m entries and m basic.
class DenseDual {
 public:
  // The matrix of the next solves, column by column (item j's m weights
  // together): the pricing reads one column per variable. A search asks for
  // one matrix again and again, so it is converted once, not per solve.
  void load(long long n0, long long m0, const long long* w) {
    n = (int)n0;
    m = (int)m0;
    W.resize((std::size_t)(n0 * m0));
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) W[(std::size_t)j * m + i] = (double)w[(std::size_t)i * n + j];
  }
  // Solves on the matrix of the last load.
  bool solve(const long long* p, const long long* b, const long long* lo, const long long* hi,
             std::vector<unsigned char>& status, std::vector<double>& duals, double& value) {
    infeasible = false;
    const int N = n + m;
    l.assign(N, 0);
    u.assign(N, 0);
    c.assign(N, 0);
    rhs.assign(m, 0);
    for (int j = 0; j < n; ++j) {
      l[j] = (double)lo[j];
      u[j] = (double)hi[j];
      c[j] = -(double)p[j];
    }
    // Each row's least activity over the box, summed over the items in order.
    least.assign(m, 0.0);
    for (int j = 0; j < n; ++j) {
      const double* col = &W[(std::size_t)j * m];
      for (int i = 0; i < m; ++i) least[i] += std::min(col[i] * l[j], col[i] * u[j]);
    }
    for (int i = 0; i < m; ++i) {
      rhs[i] = (double)b[i];
      if (rhs[i] - least[i] < 0) {  // row i alone is infeasible on the box
        duals.assign(m, 0.0);
        duals[i] = 1;
        infeasible = true;
        return false;
      }
      u[n + i] = rhs[i] - least[i];
    }
    head.assign(m, -1);
    alphaRow.assign(N, 0.0);
    unfixed.clear();
    for (int j = 0; j < N; ++j)
      if (l[j] != u[j]) unfixed.push_back(j);
    atUpper.assign(N, 0);
    isBasic.assign(N, 0);
    int basics = 0;
    if ((int)status.size() == N)
      for (int j = 0; j < N; ++j) basics += (status[j] & 7) == 1;
    if (basics == m) {
      int k = 0;
      for (int j = 0; j < N; ++j)
        if ((status[j] & 7) == 1) head[k++] = j;
      if (!factor()) slackBasis();
    } else {
      slackBasis();
    }
    for (int i = 0; i < m; ++i) isBasic[head[i]] = 1;
    for (int j = 0; j < N; ++j)
      if (!isBasic[j] && (int)status.size() == N) atUpper[j] = (status[j] & 7) == 2;
    prices();
    const double tol = 1e-9;
    for (int iter = 0;; ++iter) {
      if (iter > 20 * N) return false;
      if (iter > 0 && iter % 40 == 0) {
        if (!factor()) return false;
        prices();
      }
      // Leaving: the basic variable furthest outside its box.
      int r = -1;
      double worst = 0;
      for (int i = 0; i < m; ++i) {
        const int j = head[i];
        const double scale = 1 + std::fabs(l[j]) + std::fabs(u[j]);
        const double v = std::max(l[j] - xB[i], xB[i] - u[j]) / scale;
        if (v > tol && v > worst) worst = v, r = i;
      }
      if (r < 0) break;
      const bool below = xB[r] < l[head[r]];
      const double* rho = &Binv[r * m];
      int q = -1;
      double best = 0, alphaQ = 0;
      // The candidates to enter: the free nonbasic ones, in order.
      entering.clear();
      for (int j : unfixed)
        if (!isBasic[j]) entering.push_back(j);
      alphas(rho, entering, alphaRow.data());
      for (int j : entering) {
        const double a = alphaRow[j];
        if (std::fabs(a) < 1e-9) continue;
        // Moves that bring x_B[r] towards its box: up from lower or down
        // from upper, as the sign of a says.
        const bool eligible = below ? (atUpper[j] ? a > 0 : a < 0) : (atUpper[j] ? a < 0 : a > 0);
        if (!eligible) continue;
        const double ratio = std::fabs(d[j] / a);
        if (q < 0 || ratio < best || (ratio == best && std::fabs(a) > std::fabs(alphaQ)))
          q = j, best = ratio, alphaQ = a;
      }
      if (q < 0) {
        // No move brings x_B[r] into its box: row r of the basis inverse
        // (negated when x_B[r] is above its box) weighs the rows into one
        // that no point of the box meets. The caller checks that exactly.
        duals.assign(m, 0.0);
        for (int i = 0; i < m; ++i) duals[i] = std::max(0.0, below ? rho[i] : -rho[i]);
        infeasible = true;
        return false;
      }
      const double theta = d[q] / alphaQ;
      column(q, aq);
      if (std::fabs(aq[r]) < 1e-9) return false;
      const int leaving = head[r];
      const double target = below ? l[leaving] : u[leaving];
      const double delta = (xB[r] - target) / aq[r];
      const double zq = atUpper[q] ? u[q] : l[q];
      for (int i = 0; i < m; ++i) xB[i] -= delta * aq[i];
      xB[r] = zq + delta;
      // The fixed ones never enter, and prices() sets their reduced costs
      // afresh: the pivot row is formed once per iteration, for the others.
      for (int j : entering) d[j] -= theta * alphaRow[j];
      // rho is a row of Binv, read above before Binv changes below.
      d[leaving] = -theta;
      d[q] = 0;
      isBasic[leaving] = 0;
      atUpper[leaving] = !below;
      isBasic[q] = 1;
      atUpper[q] = 0;
      head[r] = q;
      pivot(r, aq);
    }
    // Duals from the final basis, afresh.
    std::vector<double> pi(m, 0.0);
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < m; ++i) pi[i] += c[head[k]] * Binv[k * m + i];
    duals.assign(m, 0.0);
    for (int i = 0; i < m; ++i) duals[i] = std::max(0.0, -pi[i]);
    value = 0;
    std::vector<double> z(N);
    for (int j = 0; j < N; ++j) z[j] = atUpper[j] ? u[j] : l[j];
    for (int i = 0; i < m; ++i) z[head[i]] = xB[i];
    for (int j = 0; j < n; ++j) value += (double)p[j] * z[j];
    // A fixed variable is reported at the bound it is fixed to (CLP reads
    // either the same way): the caller can then tell from the basis alone
    // where each variable sits.
    status.assign(N, 3);
    for (int j = 0; j < N; ++j)
      status[j] = isBasic[j] ? 1 : (l[j] == u[j] ? u[j] > 0 : atUpper[j]) ? 2 : 3;
    return true;
  }

  // After solve returned false: the LP looked infeasible, and the duals
  // hold the weights that should show it.
  bool infeasible = false;

 private:
  int n = 0, m = 0;
  std::vector<double> W;  // column j at W[j * m]
  std::vector<double> l, u, c, rhs, least, Binv, xB, d, aq;
  std::vector<double> alphaRow;  // the pivot row of the iteration, by variable
  std::vector<int> head;
  std::vector<char> atUpper, isBasic;
  // The variables not fixed, in order (the others never enter); those of
  // them that may enter in an iteration; the columns alphas computes.
  std::vector<int> unfixed, entering, columns;

  double alpha(const double* rho, int j) const {
    if (j >= n) return rho[j - n];
    const double* col = &W[(std::size_t)j * m];
    double a = 0;
    for (int i = 0; i < m; ++i) a += rho[i] * col[i];
    return a;
  }
  // out[j] = alpha(rho, j) for each j of `cols` (in order, items first).
  // The sums of a column run in the order of alpha, those of four columns
  // side by side: each is a chain of dependent additions, and four chains
  // fill the pipeline that one leaves idle.
  void alphas(const double* rho, const std::vector<int>& cols, double* out) const {
    std::size_t items = 0;
    while (items < cols.size() && cols[items] < n) ++items;
    std::size_t k = 0;
    for (; k + 4 <= items; k += 4) {
      const double* c0 = &W[(std::size_t)cols[k] * m];
      const double* c1 = &W[(std::size_t)cols[k + 1] * m];
      const double* c2 = &W[(std::size_t)cols[k + 2] * m];
      const double* c3 = &W[(std::size_t)cols[k + 3] * m];
      double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
      for (int i = 0; i < m; ++i) {
        a0 += rho[i] * c0[i];
        a1 += rho[i] * c1[i];
        a2 += rho[i] * c2[i];
        a3 += rho[i] * c3[i];
      }
      out[cols[k]] = a0;
      out[cols[k + 1]] = a1;
      out[cols[k + 2]] = a2;
      out[cols[k + 3]] = a3;
    }
    for (; k < items; ++k) out[cols[k]] = alpha(rho, cols[k]);
    for (; k < cols.size(); ++k) out[cols[k]] = rho[cols[k] - n];
  }
  void column(int j, std::vector<double>& out) const {  // Binv A_j
    out.assign(m, 0.0);
    for (int i = 0; i < m; ++i) {
      double s = 0;
      if (j >= n) s = Binv[i * m + (j - n)];
      else
        for (int k = 0; k < m; ++k) s += Binv[i * m + k] * W[(std::size_t)j * m + k];
      out[i] = s;
    }
  }
  void pivot(int r, const std::vector<double>& a) {
    const double pr = a[r];
    for (int k = 0; k < m; ++k) Binv[r * m + k] /= pr;
    for (int i = 0; i < m; ++i) {
      if (i == r || a[i] == 0) continue;
      const double f = a[i];
      for (int k = 0; k < m; ++k) Binv[i * m + k] -= f * Binv[r * m + k];
    }
  }
  void slackBasis() {
    for (int i = 0; i < m; ++i) head[i] = n + i;
    Binv.assign((std::size_t)m * m, 0.0);
    for (int i = 0; i < m; ++i) Binv[i * m + i] = 1;
  }
  // Binv from the columns of head, by Gauss-Jordan with partial pivoting.
  bool factor() {
    std::vector<double> B((std::size_t)m * m, 0.0);
    for (int k = 0; k < m; ++k) {
      const int j = head[k];
      for (int i = 0; i < m; ++i) B[i * m + k] = j >= n ? (i == j - n ? 1.0 : 0.0) : W[(std::size_t)j * m + i];
    }
    Binv.assign((std::size_t)m * m, 0.0);
    for (int i = 0; i < m; ++i) Binv[i * m + i] = 1;
    for (int col = 0; col < m; ++col) {
      int piv = col;
      for (int i = col + 1; i < m; ++i)
        if (std::fabs(B[i * m + col]) > std::fabs(B[piv * m + col])) piv = i;
      if (std::fabs(B[piv * m + col]) < 1e-9) return false;
      if (piv != col)
        for (int k = 0; k < m; ++k) {
          std::swap(B[piv * m + k], B[col * m + k]);
          std::swap(Binv[piv * m + k], Binv[col * m + k]);
        }
      const double pv = B[col * m + col];
      for (int k = 0; k < m; ++k) {
        B[col * m + k] /= pv;
        Binv[col * m + k] /= pv;
      }
      for (int i = 0; i < m; ++i) {
        if (i == col) continue;
        const double f = B[i * m + col];
        if (f == 0) continue;
        for (int k = 0; k < m; ++k) {
          B[i * m + k] -= f * B[col * m + k];
          Binv[i * m + k] -= f * Binv[col * m + k];
        }
      }
    }
    return true;
  }
  // Reduced costs, with the nonbasic variables moved to the bound their
  // sign asks for, and the basic values.
  void prices() {
    const int N = n + m;
    std::vector<double> pi(m, 0.0);
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < m; ++i) pi[i] += c[head[k]] * Binv[k * m + i];
    d.assign(N, 0.0);
    columns.clear();
    for (int j = 0; j < N; ++j)
      if (!isBasic[j]) columns.push_back(j);
    alphas(pi.data(), columns, d.data());
    for (int j = 0; j < N; ++j) {
      if (isBasic[j]) continue;
      d[j] = c[j] - d[j];
      if (d[j] < -1e-9) atUpper[j] = 1;
      else if (d[j] > 1e-9) atUpper[j] = 0;
    }
    std::vector<double> res(rhs);
    for (int j = 0; j < N; ++j) {
      if (isBasic[j]) continue;
      const double z = atUpper[j] ? u[j] : l[j];
      if (z == 0) continue;
      if (j >= n) res[j - n] -= z;
      else
        for (int i = 0; i < m; ++i) res[i] -= W[(std::size_t)j * m + i] * z;
    }
    xB.assign(m, 0.0);
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < m; ++k) xB[i] += Binv[i * m + k] * res[k];
  }
};

}  // namespace

SurrogateRow surrogateRowWarm(const Mkp& problem, const Box& box,
                              std::vector<unsigned char>& basis) {
  const long long n = problem.n, m = problem.m;
  const long long *p = problem.p.data(), *w = problem.w.data(), *b = problem.b.data();
  const long long *lo = box.lo.data(), *hi = box.hi.data();
  if (m == 0) return surrogateRow(problem, box);
  if (m <= denseRowLimit) {
    thread_local DenseDual dense;
    // The search asks for one matrix again and again: comparing it costs
    // less than summing its magnitudes in 128 bits.
    thread_local std::vector<long long> lastW, magnitudes;
    thread_local long long lastM = -1;
    if (lastM != m || lastW.size() != static_cast<std::size_t>(n * m) ||
        !std::equal(w, w + n * m, lastW.begin())) {
      lastW.assign(w, w + n * m);
      lastM = m;
      magnitudes = rowMagnitudes(n, m, w);
      dense.load(n, m, w);
    }
    SurrogateRow row;
    std::vector<unsigned char> start = basis;
    if (dense.solve(p, b, lo, hi, start, row.duals, row.lpValue)) {
      row.lp = SurrogateRow::Lp::Optimal;
      row.fromBasis = true;
      basis = std::move(start);
      if (!buildRow(n, m, w, b, lo, hi, magnitudes, row)) row.trivial = true;
      return row;
    }
    if (dense.infeasible && buildRow(n, m, w, b, lo, hi, magnitudes, row) && row.infeasible) {
      row.lp = SurrogateRow::Lp::Infeasible;
      row.lpValue = 0;
      return row;
    }
  }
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
  if (!lp.isProvenOptimal()) return surrogateRow(problem, box);
  SurrogateRow row;
  row.lp = SurrogateRow::Lp::Optimal;
  row.lpValue = -lp.objectiveValue();
  const double* d = lp.dualRowSolution();
  row.duals.assign(m, 0.0);
  for (long long i = 0; i < m; ++i) row.duals[i] = std::max(0.0, -d[i]);
  basis.assign(lp.statusArray(), lp.statusArray() + n + m);
  row.fromBasis = true;
  if (!buildRow(n, m, w, b, lo, hi, c.magnitudes, row)) row.trivial = true;
  return row;
}

bool basisStands(const std::vector<unsigned char>& basis, long long m, const Box& box) {
  const long long n = static_cast<long long>(box.lo.size());
  if (static_cast<long long>(basis.size()) != n + m) return false;
  for (long long j = 0; j < n; ++j) {
    if (!box.fixed(j)) continue;
    const int at = basis[j] & 7;  // CLP's codes: 2 at upper, 3 at lower, 5 fixed
    if (at != 5 && at != (box.lo[j] == 1 ? 2 : 3)) return false;
  }
  for (long long i = n; i < n + m; ++i)
    if ((basis[i] & 7) == 2) return false;
  return true;
}

bool dantzigBound(const std::vector<long long>& p, const std::vector<long long>& a, long long c,
                  const Box& box, __int128& num, __int128& den) {
  const long long n = static_cast<long long>(p.size());
  const std::vector<long long>&lo = box.lo, &hi = box.hi;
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
