// heuristic.cpp - greedy and local search for a first multidimensional
// knapsack solution; see heuristic.h. Integers throughout: a point is
// returned only when every row holds exactly.
#include "gecode/mkp/heuristic.h"

#include <algorithm>
#include <vector>

namespace twinsieve {

namespace {

class Point {
 public:
  explicit Point(const Mkp& problem)
      : n_(problem.n), m_(problem.m), p_(problem.p.data()), w_(problem.w.data()),
        b_(problem.b.data()), x(problem.n, 0), load(problem.m, 0) {}

  long long n_, m_;
  const long long* p_;
  const long long* w_;
  const long long* b_;
  std::vector<int> x;
  std::vector<long long> load;
  long long value = 0;
  long long taken = 0;

  void flip(long long j) {
    const long long s = x[j] ? -1 : 1;
    x[j] ^= 1;
    value += s * p_[j];
    taken += s;
    for (long long i = 0; i < m_; ++i) load[i] += s * w_[i * n_ + j];
  }
  // Total excess of the rows over their capacities after flipping j (and k).
  long long excessAfter(long long j, long long k = -1) const {
    long long e = 0;
    for (long long i = 0; i < m_; ++i) {
      long long l = load[i];
      if (j >= 0) l += (x[j] ? -1 : 1) * w_[i * n_ + j];
      if (k >= 0) l += (x[k] ? -1 : 1) * w_[i * n_ + k];
      if (l > b_[i]) e += l - b_[i];
    }
    return e;
  }
  long long excess() const { return excessAfter(-1); }
};

// Takes every free item, in order, that keeps the rows and raises p x; drops
// every taken one whose removal keeps the rows and raises p x. At most
// `most` items taken.
void fill(Point& pt, const long long* lo, const long long* hi, const std::vector<int>& order,
          long long skip, long long most, long long skip2 = -1) {
  for (int j : order)
    if (j != skip && j != skip2 && lo[j] != hi[j] && pt.x[j] == 0 && pt.p_[j] > 0 && pt.taken < most &&
        pt.excessAfter(j) == 0)
      pt.flip(j);
  for (int j : order)
    if (j != skip && j != skip2 && lo[j] != hi[j] && pt.x[j] == 1 && pt.p_[j] < 0 && pt.excessAfter(j) == 0)
      pt.flip(j);
}

// Local search; each accepted move raises p x, so it ends.
void localSearch(Point& pt, const long long* lo, const long long* hi, const std::vector<int>& order,
                 long long most, bool pairs) {
  for (bool improved = true; improved;) {
    improved = false;
    // Drop one taken item, refill without it.
    for (int j : order) {
      if (lo[j] == hi[j] || pt.x[j] == 0) continue;
      Point trial = pt;
      trial.flip(j);
      if (trial.excess() > 0) continue;
      fill(trial, lo, hi, order, j, most);
      if (trial.value > pt.value) {
        pt = trial;
        improved = true;
      }
    }
    // Two taken items out, refill without them.
    for (std::size_t a = 0; pairs && !improved && a < order.size(); ++a) {
      const int j = order[a];
      if (lo[j] == hi[j] || pt.x[j] == 0) continue;
      for (std::size_t c = a + 1; c < order.size(); ++c) {
        const int k = order[c];
        if (lo[k] == hi[k] || pt.x[k] == 0) continue;
        Point trial = pt;
        trial.flip(j);
        trial.flip(k);
        if (trial.excess() > 0) continue;
        fill(trial, lo, hi, order, j, most, k);
        if (trial.value > pt.value) {
          pt = trial;
          improved = true;
        }
      }
    }
    // One item out, one in.
    for (int j : order) {
      if (lo[j] == hi[j] || pt.x[j] == 1) continue;
      for (int k : order) {
        if (lo[k] == hi[k] || pt.x[k] == 0 || pt.p_[j] <= pt.p_[k] || pt.excessAfter(j, k) > 0) continue;
        pt.flip(j);
        pt.flip(k);
        fill(pt, lo, hi, order, -1, most);
        improved = true;
        break;
      }
    }
  }
}

}  // namespace

MkpPoint mkpHeuristic(const Mkp& problem, const Box& box, const std::vector<int>& order,
                      long long most) {
  const long long n = problem.n;
  const long long *lo = box.lo.data(), *hi = box.hi.data();
  MkpPoint out;
  Point pt(problem);
  for (long long j = 0; j < n; ++j)
    if (lo[j] == 1) pt.flip(j);
  // Signed rows can exclude the empty choice: flip free items, in order,
  // while that lowers the rows' excess.
  for (bool moved = true; moved && pt.excess() > 0;) {
    moved = false;
    for (int j : order)
      if (lo[j] != hi[j] && pt.excessAfter(j) < pt.excess()) {
        pt.flip(j);
        moved = true;
      }
  }
  if (pt.excess() > 0 || pt.taken > most) return out;
  fill(pt, lo, hi, order, -1, most);

  localSearch(pt, lo, hi, order, most, false);
  out.found = true;
  out.x = pt.x;
  out.value = pt.value;
  return out;
}

void mkpPolish(const Mkp& problem, const Box& box, const std::vector<int>& order,
               MkpPoint& point) {
  if (!point.found) return;
  Point pt(problem);
  for (long long j = 0; j < problem.n; ++j)
    if (point.x[j]) pt.flip(j);
  localSearch(pt, box.lo.data(), box.hi.data(), order, LLONG_MAX, true);
  if (pt.value <= point.value || pt.excess() > 0) return;
  point.x = pt.x;
  point.value = pt.value;
}

}  // namespace twinsieve
