// surrogate.h - one knapsack row that stands for several: the rows of a
// multidimensional knapsack added up with non-negative integer multipliers
// taken from the duals of its LP relaxation (solved with CLP), and the exact
// bounds used to judge such a row.
//
// Any non-negative multipliers u give a row implied by the rows,
//     sum_j (sum_i u_i w_ij) x_j <= sum_i u_i b_i,
// so CLP's floating-point answer decides only how strong the row is, never
// whether it is valid. With the LP's optimal duals the row's own relaxation
// bound equals the LP bound; rounding the scaled duals to integers loosens it
// by at most SurrogateRow::roundingAllowance.
#ifndef TWINSIEVE_GECODE_SURROGATE_H
#define TWINSIEVE_GECODE_SURROGATE_H

#include <vector>

#include "gecode/mkp/problem.h"

namespace twinsieve {

// Coefficients of a surrogate row are kept so that sum_j |a_j| + |c| stays
// below this, far from the 64-bit limit: the propagator on the row forms its
// weight totals and products of weights and profits from them.
inline constexpr long long surrogateMagnitudeLimit = 1LL << 48;

// Largest multiplier aimed for; CLP's duals carry about nine exact digits, so
// more resolution would only scale noise.
inline constexpr long long surrogateMultiplierTarget = 1000000000LL;

struct SurrogateRow {
  enum class Lp { Optimal, Infeasible, Unknown };
  Lp lp = Lp::Unknown;              // CLP's verdict on the relaxation
  double lpValue = 0;               // CLP's LP value (reporting and tests only)
  std::vector<double> duals;        // CLP's row duals, clamped at 0
  std::vector<long long> multiplier;  // u_i >= 0, without a common factor
  double scale = 0;                 // u_i ~ scale * duals[i]
  std::vector<long long> weight;    // a_j = sum_i u_i w_ij / g
  long long capacity = 0;           // floor(sum_i u_i b_i / g)
  long long undividedCapacity = 0;  // sum_i u_i b_i: the row before the division by g
  long long divisor = 1;            // g = gcd of the a_j (1 when they are all 0)
  // Proven with integers: no point of the box satisfies the row, so no point
  // satisfies the rows (the multipliers are a certificate of infeasibility).
  bool infeasible = false;
  // The row says nothing: every multiplier is 0 (no row binds in the LP).
  bool trivial = true;
  // surrogateRowWarm only: the duals are those of the optimal basis it
  // left in `basis` (not those of a cold solve after the warm one failed).
  bool fromBasis = false;
  // Upper bound on how far rounding the duals moves the Lagrangian bound:
  // (1 / (2 scale)) * sum_i (|b_i| + sum_j |w_ij|). Reporting and tests only.
  double roundingAllowance = 0;
};

// Builds the surrogate row of max p x s.t. W x <= b, lo <= x <= hi (0/1 box
// given per item, lo[j] <= hi[j] in {0, 1}); W holds m rows of n weights,
// row after row. With an infeasible LP the multipliers come from the phase-one
// LP (minimise the rows' violation), whose duals certify infeasibility when
// the integer check agrees.
SurrogateRow surrogateRow(const Mkp& problem, const Box& box);

// surrogateRow with CLP warm-started: from `basis` (CLP's status of the n
// columns and m rows, as left by an earlier call) when it has n + m entries,
// else from the last basis of this thread's LP; on optimality `basis` becomes
// the new optimal basis (a fixed variable at the bound it is fixed to) and
// the row's fromBasis true. The row's validity does not depend on the start.
SurrogateRow surrogateRowWarm(const Mkp& problem, const Box& box,
                              std::vector<unsigned char>& basis);

// Whether `basis`, an optimal basis that surrogateRowWarm left for an LP of
// the problem's m rows on a larger box, is optimal with the same solution on
// `box`: every item the larger box left free and `box` fixes sits, nonbasic,
// at the bound it is fixed to, the basic ones are free in `box`, and no
// row's slack sits at its upper bound (which moves with the box). Then the
// LP's duals, and so its surrogate row, are those of `basis` again.
bool basisStands(const std::vector<unsigned char>& basis, long long m, const Box& box);

// The exact Dantzig bound of one row: max p x s.t. a x <= c, lo <= x <= hi,
// x real, as the fraction num / den (den > 0). Weights and profits of any
// sign. Returns false when no point of the box satisfies the row.
bool dantzigBound(const std::vector<long long>& p, const std::vector<long long>& a, long long c,
                  const Box& box, __int128& num, __int128& den);

}  // namespace twinsieve

#endif  // TWINSIEVE_GECODE_SURROGATE_H
