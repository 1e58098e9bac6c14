// globals.cpp - twinsieve_knapsack: its posting over 0/1 items, the expansion
// of counts into 0/1 items, the decomposition beyond Gecode's limits, and the
// marks that keep Gecode's default search off its sums.
#include "fzn/globals.h"

#include "fzn/recording.h"
#include "gecode/gecode.h"

#include <gecode/minimodel.hh>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace twinsieve {
namespace fzn {
namespace {

using namespace Gecode;
using namespace Gecode::FlatZinc;

// Integer counts of the knapsack global are expanded into at most this many
// 0/1 items in total; beyond, the global is the linear decomposition.
constexpr long long maxExpandedBits = 1LL << 20;

// The coefficients of the 0/1 items that stand for a count 0..u:
// 1, 2, ..., 2^(k-1) and the rest u - (2^k - 1) when it is not 0. They add up
// to u, so the items' LP box is the count's interval and the relaxation bound
// is the same as over the count itself.
std::vector<long long> expansionOf(long long u) {
  std::vector<long long> c;
  long long sum = 0;
  for (long long v = 1; sum + v <= u; v *= 2) {
    c.push_back(v);
    sum += v;
  }
  if (sum < u) c.push_back(u - sum);
  return c;
}

// Whether the coefficients of either sign add up within Gecode's int over
// 0/1 items, as the propagator takes them (it throws Int::OutOfLimits beyond).
bool sumsWithinInt(const IntArgs& a) {
  long long pos = 0, neg = 0;
  for (int v : a) (v > 0 ? pos : neg) += v;
  return pos <= Int::Limits::max && neg >= -static_cast<long long>(Int::Limits::max);
}

const char* const zeroOneSumsNote = "sums of the 0/1 items beyond Gecode's integer limits";

// The global as what it says, W = w.x, P = p.x, x >= 0, by Gecode's linear
// over integers, which takes sums beyond int; note says why, for the
// statistics.
void postDecomposition(FlatZincSpace& s, const IntArgs& w, const IntArgs& p, const IntVarArgs& x,
                       IntVar load, IntVar profit, IntPropLevel ipl, const char* note,
                       GlobalCounts& counts) {
  for (int i = 0; i < x.size(); ++i) rel(s, x[i], IRT_GQ, 0);
  linear(s, w, x, IRT_EQ, load, ipl);
  linear(s, p, x, IRT_EQ, profit, ipl);
  ++counts.decomposed;
  counts.note = note;
}

// Over Booleans Gecode's linear throws beyond int: the items as 0/1 integers.
void postDecomposition(FlatZincSpace& s, const IntArgs& w, const IntArgs& p, const BoolVarArgs& x,
                       IntVar load, IntVar profit, IntPropLevel ipl, const char* note,
                       GlobalCounts& counts) {
  IntVarArgs y(x.size());
  for (int i = 0; i < x.size(); ++i) {
    y[i] = IntVar(s, 0, 1);
    channel(s, x[i], y[i]);
  }
  postDecomposition(s, w, p, y, load, profit, ipl, note, counts);
}

// The knapsack global over counts x >= 0 (MiniZinc's definition): each count
// becomes 0/1 items channelled to it, x = sum c*b, on which the propagator
// runs with weights w*c and profits p*c. The rest item, when there is one, is
// taken exactly when x >= 2^k, so that every count has one expansion only
// and an assigned count assigns its items (all-solution runs count counts,
// not expansions). False, with the reason in note, when the expansion
// would pass the limits; the caller posts the decomposition then.
bool postExpanded(FlatZincSpace& s, const IntArgs& w, const IntArgs& p, const IntVarArgs& x,
                  IntVar load, IntVar profit, IntPropLevel ipl, GlobalKnapsack& g,
                  const char*& note, GlobalCounts& counts) {
  long long bits = 0, wSum = 0, pSum = 0;
  for (int i = 0; i < x.size(); ++i) {
    const long long u = std::max(0, x[i].max());
    bits += static_cast<long long>(expansionOf(u).size());
    wSum += std::abs(static_cast<long long>(w[i])) * u;
    pSum += std::abs(static_cast<long long>(p[i])) * u;
    if (bits > maxExpandedBits || wSum > Int::Limits::max || pSum > Int::Limits::max) {
      note = bits > maxExpandedBits ? "expansion of the counts beyond its item limit"
                                    : "sums of the counts beyond Gecode's integer limits";
      return false;
    }
  }
  for (int i = 0; i < x.size(); ++i) rel(s, x[i], IRT_GQ, 0);
  if (s.failed()) return true;
  BoolVarArgs b;
  IntArgs wb, pb;
  for (int i = 0; i < x.size(); ++i) {
    const std::vector<long long> c = expansionOf(x[i].max());
    if (c.empty()) continue;  // x = 0
    BoolVarArgs xb(static_cast<int>(c.size()));
    IntArgs ca(static_cast<int>(c.size()));
    for (std::size_t k = 0; k < c.size(); ++k) {
      xb[static_cast<int>(k)] = BoolVar(s, 0, 1);
      ca[static_cast<int>(k)] = static_cast<int>(c[k]);
    }
    linear(s, ca, xb, IRT_EQ, x[i]);
    long long binary = 0;  // 2^k - 1: the sum of the power coefficients
    for (std::size_t k = 0; k < c.size() && c[k] == binary + 1; ++k) binary += c[k];
    if (binary < x[i].max()) rel(s, x[i], IRT_GQ, static_cast<int>(binary + 1), xb[xb.size() - 1]);
    for (std::size_t k = c.size(); k-- > 0;) {  // larger parts first: the branching keeps this order
      b << xb[static_cast<int>(k)];
      wb << static_cast<int>(w[i] * c[k]);
      pb << static_cast<int>(p[i] * c[k]);
    }
    ++counts.expandedCounts;
  }
  counts.expandedBits += b.size();
  knapsack(s, wb, pb, b, load, profit, ipl);
  g.bits = b;
  g.w.assign(wb.begin(), wb.end());
  g.p.assign(pb.begin(), pb.end());
  return true;
}

// A variable of the model as the one value it stands for: a Boolean (2k),
// or an integer (2k+1) unless it aliases a Boolean; false for a constant.
bool valueKey(FlatZincSpace& s, AST::Node* v, int& key) {
  if (v->isBoolVar()) {
    key = 2 * v->getBoolVar();
    return true;
  }
  if (!v->isIntVar()) return false;
  const int alias = s.aliasBool2Int(v->getIntVar());
  key = alias >= 0 ? 2 * alias : 2 * v->getIntVar() + 1;
  return true;
}

// Whether Gecode's default search leaves the variable of the key unbranched
// (marked defined, by the model or by markDefined).
bool unbranched(FlatZincSpace& s, int key) {
  const std::vector<bool>& marks = key % 2 == 0 ? s.bv_introduced : s.iv_introduced;
  const std::size_t at = 2 * static_cast<std::size_t>(key / 2) + 1;
  return at < marks.size() && marks[at];
}

// W and P are functions of the items, as in MiniZinc's decomposition, which
// marks them defined there: so marked, Gecode's default search leaves them
// to the end instead of enumerating their values (when its table of marks
// has the layout it fills, two entries per variable). Nothing branches on a
// defined variable, so a sum is marked only when every item is searched:
// not when the sum is an item itself (W = w.x with W in x determines
// nothing), and not when an item is defined, which could be defined through
// this sum; every mark then rests on searched variables alone.
void markDefined(FlatZincSpace& s, AST::Node* sum, AST::Node* items) {
  int sumKey = 0;
  if (!sum->isIntVar() || !valueKey(s, sum, sumKey)) return;
  const std::size_t i = static_cast<std::size_t>(sum->getIntVar());
  if (s.iv_introduced.size() != 2 * static_cast<std::size_t>(s.iv.size())) return;
  if (!items->isArray()) return;
  for (AST::Node* item : items->getArray()->a) {
    int key = 0;
    if (valueKey(s, item, key) && (key == sumKey || unbranched(s, key))) return;
  }
  s.iv_introduced[2 * i] = true;
  s.iv_introduced[2 * i + 1] = true;
}

}  // namespace

// twinsieve_knapsack(w, p, x, W, P): W = sum w*x, P = sum p*x, x >= 0 (0/1
// items, or counts expanded into 0/1 items).
void postKnapsack(FlatZincSpace& s, const ConExpr& ce, AST::Node* ann) {
  RecordingSpace* fg = recordingOf(s);
  RecordedModel unrecorded;  // a plain space: counted and recorded nowhere
  RecordedModel& rec = fg ? fg->recorded : unrecorded;
  GlobalCounts& counts = rec.globalCounts;
  if (ce.size() != 5) throw Error("twinsieve_knapsack", "expects five arguments");
  IntArgs w = s.arg2intargs(ce[0]);
  IntArgs p = s.arg2intargs(ce[1]);
  IntVar load = s.arg2IntVar(ce[3]);
  IntVar profit = s.arg2IntVar(ce[4]);
  markDefined(s, ce[3], ce[2]);
  markDefined(s, ce[4], ce[2]);
  int singleInt = -1;
  if (s.isBoolArray(ce[2], singleInt) && singleInt == -1) {
    BoolVarArgs x = s.arg2boolvarargs(ce[2]);
    if (w.size() != x.size() || p.size() != x.size())
      throw Error("twinsieve_knapsack", "weights, profits and items differ in length");
    if (!sumsWithinInt(w) || !sumsWithinInt(p)) {
      postDecomposition(s, w, p, x, load, profit, s.ann2ipl(ann), zeroOneSumsNote, counts);
      return;
    }
    knapsack(s, w, p, x, load, profit, s.ann2ipl(ann));
  } else {
    IntVarArgs x = s.arg2intvarargs(ce[2]);
    if (w.size() != x.size() || p.size() != x.size())
      throw Error("twinsieve_knapsack", "weights, profits and items differ in length");
    bool zeroOne = true;
    for (int i = 0; i < x.size(); ++i) zeroOne = zeroOne && x[i].min() >= 0 && x[i].max() <= 1;
    if (!zeroOne) {
      GlobalKnapsack g;
      g.load = load;
      g.profit = ce[4]->isIntVar() ? ce[4]->getIntVar() : -1;
      const char* note = "";
      if (postExpanded(s, w, p, x, load, profit, s.ann2ipl(ann), g, note, counts)) {
        ++counts.posted;
        if (g.bits.size() > 0) rec.globals.push_back(std::move(g));
      } else {
        postDecomposition(s, w, p, x, load, profit, s.ann2ipl(ann), note, counts);
      }
      return;
    }
    if (!sumsWithinInt(w) || !sumsWithinInt(p)) {
      postDecomposition(s, w, p, x, load, profit, s.ann2ipl(ann), zeroOneSumsNote, counts);
      return;
    }
    knapsack(s, w, p, x, load, profit, s.ann2ipl(ann));
  }
  ++counts.posted;
  GlobalKnapsack g;
  g.w.assign(w.begin(), w.end());
  g.p.assign(p.begin(), p.end());
  g.load = load;
  g.profit = ce[4]->isIntVar() ? ce[4]->getIntVar() : -1;
  if (!ce[2]->isArray()) return;
  for (AST::Node* item : ce[2]->getArray()->a) {
    if (item->isBoolVar()) g.items.push_back({true, item->getBoolVar(), 0});
    else if (item->isIntVar()) g.items.push_back({false, item->getIntVar(), 0});
    else return;  // a constant item: no branching from this global
  }
  rec.globals.push_back(std::move(g));
}

}  // namespace fzn
}  // namespace twinsieve
