// knapsack_fzn.cpp - the native constraint twinsieve_knapsack (0/1 items,
// or counts expanded into 0/1 items), the recording of linear rows and
// clauses as Gecode's FlatZinc parser posts them, and the structure finder
// that posts the knapsack propagator on rows found in plain models: detection
// of the profits (the objective, threshold rows), selection of each one's
// rows and side rows, and the posting.
#include "fzn/knapsack_fzn.h"

#include "gecode/gecode.h"
#include "gecode/item_order.h"
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
#include "gecode/mkp/item_order.h"
#include "gecode/mkp/threshold_point.h"
#endif

#include <gecode/flatzinc/registry.hh>
#include <gecode/minimodel.hh>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace twinsieve {
namespace fzn {
namespace {

using namespace Gecode;
using namespace Gecode::FlatZinc;

// Registry keeps its map of posters private and offers no lookup, but a
// recording wrapper must call the poster it replaces. Access is not checked
// in the arguments of an explicit instantiation, which is the one defined
// way to take a pointer to a private member from outside.
using PosterMap = std::map<std::string, Registry::poster>;
struct RegistryMapTag {
  using type = PosterMap Registry::*;
};
RegistryMapTag::type registryMap(RegistryMapTag);
template <class Tag, typename Tag::type Member>
struct ExposeMember {
  friend typename Tag::type registryMap(Tag) { return Member; }
};
template struct ExposeMember<RegistryMapTag, &Registry::r>;

// One linear row as the model wrote it: sum coef * var (= or <=) rhs, the
// constants of the variable array already moved to rhs.
struct Term {
  bool isBool;  // a Boolean variable (index into bv), else an integer one (iv)
  int index;
  long long coef;
};
struct Row {
  bool equality;
  std::vector<Term> terms;
  long long rhs;
  bool clause = false;  // a clause as the row "at least one literal true": never a profit
};

std::vector<Row> recordedRows;
// Per recorded row: deferred, it was not posted while parsing but waits for
// postDeferredRows, unless the finder replaced it by the knapsack propagator;
// poster indexes wrapped[], atoms are the annotation's (the propagation level).
struct Deferral {
  bool deferred = false;
  bool replaced = false;
  int poster = 0;
  std::vector<std::string> atoms;
};
std::vector<Deferral> recordedDeferrals;
// What the knapsack globals of the model being parsed became; taken, with
// the recorded rows and globals, by the findAndPost that follows the parse.
struct GlobalCounts {
  long long posted = 0;      // knapsack propagators
  long long decomposed = 0;  // left to the linear decomposition
  long long expandedCounts = 0, expandedBits = 0;
  const char* note = "";     // why one was decomposed
};
GlobalCounts globalCounts;

// The knapsack globals as posted, for the branching on their items when the
// objective is a global's profit.
struct GlobalKnapsack {
  std::vector<Term> items;  // coef unused
  std::vector<long long> w, p;
  IntVar load;
  int profit;  // index into iv, -1 when the profit is a constant
  // Integer counts expanded into 0/1 items: those items with their weights
  // and profits, in place of items, w and p.
  BoolVarArgs bits;
};
std::vector<GlobalKnapsack> recordedGlobals;

// Reads (coefficients, variables, constant) of a linear constraint; false when
// the row has a shape the finder does not use (a variable right-hand side).
bool readRow(const ConExpr& ce, bool equality, Row& row) {
  if (ce.size() != 3 || !ce[0]->isArray() || !ce[1]->isArray()) return false;
  const std::vector<AST::Node*>& a = ce[0]->getArray()->a;
  const std::vector<AST::Node*>& x = ce[1]->getArray()->a;
  int c = 0;
  if (a.size() != x.size() || !ce[2]->isInt(c)) return false;
  row.equality = equality;
  row.rhs = c;
  row.terms.clear();
  for (std::size_t i = 0; i < a.size(); ++i) {
    int ai = 0, v = 0;
    if (!a[i]->isInt(ai)) return false;
    if (x[i]->isIntVar()) row.terms.push_back({false, x[i]->getIntVar(), ai});
    else if (x[i]->isBoolVar()) row.terms.push_back({true, x[i]->getBoolVar(), ai});
    else if (x[i]->isInt(v)) row.rhs -= static_cast<long long>(ai) * v;
    else if (x[i]->isBool()) row.rhs -= x[i]->getBool() ? ai : 0;
    else return false;
  }
  return true;
}

// A clause (literals pos, negated literals neg) as the row
// -sum pos + sum neg <= |neg| - 1; false when a constant literal satisfies it
// or an argument has another shape.
bool clauseRow(const std::vector<AST::Node*>& pos, const std::vector<AST::Node*>& neg, Row& row) {
  row.equality = false;
  row.clause = true;
  row.terms.clear();
  row.rhs = -1;
  for (int sign : {-1, 1}) {
    for (AST::Node* lit : sign < 0 ? pos : neg) {
      if (lit->isBoolVar()) {
        row.terms.push_back({true, lit->getBoolVar(), sign});
        if (sign > 0) ++row.rhs;
      } else if (lit->isBool()) {
        if (lit->getBool() == (sign < 0)) return false;  // a true literal
      } else {
        return false;
      }
    }
  }
  return !row.terms.empty();
}

// bool_clause(pos, neg).
bool readClause(const ConExpr& ce, bool, Row& row) {
  if (ce.size() != 2 || !ce[0]->isArray() || !ce[1]->isArray()) return false;
  return clauseRow(ce[0]->getArray()->a, ce[1]->getArray()->a, row);
}

// array_bool_or(as, r) with r true; reified ones say nothing on their own.
bool readOr(const ConExpr& ce, bool, Row& row) {
  if (ce.size() != 2 || !ce[0]->isArray() || !ce[1]->isBool() || !ce[1]->getBool()) return false;
  return clauseRow(ce[0]->getArray()->a, {}, row);
}

// The wrapped posters, indexed by the K of recordingPoster<K>.
struct Wrapped {
  const char* name;
  bool equality;
  Registry::poster original;
  bool (*read)(const ConExpr&, bool, Row&);
};
Wrapped wrapped[] = {{"int_lin_le", false, nullptr, &readRow},
                     {"int_lin_eq", true, nullptr, &readRow},
                     {"bool_lin_le", false, nullptr, &readRow},
                     {"bool_lin_eq", true, nullptr, &readRow},
                     {"bool_clause", false, nullptr, &readClause},
                     {"array_bool_or", false, nullptr, &readOr}};

// Whether a row can wait for the finder: variables in it, its constant
// within int, and annotations that are atoms (the propagation level, kept)
// or defines_var (which the posters do not read).
bool deferRows = true;
bool deferrable(const Row& row, AST::Node* ann, std::vector<std::string>& atoms) {
  if (!deferRows || row.terms.empty() || row.rhs < Int::Limits::min || row.rhs > Int::Limits::max)
    return false;
  atoms.clear();
  if (!ann) return true;
  if (!ann->isArray()) return false;
  for (AST::Node* a : ann->getArray()->a) {
    if (a->isCall("defines_var")) continue;
    AST::Atom* atom = dynamic_cast<AST::Atom*>(a);
    if (!atom) return false;
    atoms.push_back(atom->id);
  }
  return true;
}

template <int K>
void recordingPoster(FlatZincSpace& s, const ConExpr& ce, AST::Node* ann) {
  Row row;
  if (wrapped[K].read(ce, wrapped[K].equality, row)) {
    Deferral d;
    d.poster = K;
    d.deferred = !row.clause && deferrable(row, ann, d.atoms);
    recordedRows.push_back(std::move(row));
    recordedDeferrals.push_back(std::move(d));
    if (recordedDeferrals.back().deferred) return;
  }
  wrapped[K].original(s, ce, ann);
}

// Posts a deferred row as the model wrote it (its constants folded into the
// right-hand side), through the poster Gecode would have used.
void postRow(FlatZincSpace& fg, const Row& row, const Deferral& d) {
  AST::Array* a = new AST::Array(static_cast<int>(row.terms.size()));
  AST::Array* x = new AST::Array(static_cast<int>(row.terms.size()));
  for (std::size_t i = 0; i < row.terms.size(); ++i) {
    const Term& t = row.terms[i];
    a->a[i] = new AST::IntLit(static_cast<int>(t.coef));
    x->a[i] = t.isBool ? static_cast<AST::Node*>(new AST::BoolVar(t.index))
                       : static_cast<AST::Node*>(new AST::IntVar(t.index));
  }
  AST::Array* args = new AST::Array(3);
  args->a[0] = a;
  args->a[1] = x;
  args->a[2] = new AST::IntLit(static_cast<int>(row.rhs));
  AST::Array* ann = nullptr;
  if (!d.atoms.empty()) {
    ann = new AST::Array(static_cast<int>(d.atoms.size()));
    for (std::size_t i = 0; i < d.atoms.size(); ++i) ann->a[i] = new AST::Atom(d.atoms[i]);
  }
  const ConExpr ce(wrapped[d.poster].name, args, ann);
  wrapped[d.poster].original(fg, ce, ann);
}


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

// The knapsack global over counts x >= 0 (MiniZinc's definition): each count
// becomes 0/1 items channelled to it, x = sum c*b, on which the propagator
// runs with weights w*c and profits p*c. The rest item, when there is one, is
// taken exactly when x >= 2^k, so that every count has one expansion only
// and an assigned count assigns its items (all-solution runs count counts,
// not expansions). False, with the reason in globalCounts.note, when the expansion
// would pass the limits; the caller posts the decomposition then.
bool postExpanded(FlatZincSpace& s, const IntArgs& w, const IntArgs& p, const IntVarArgs& x,
                  IntVar load, IntVar profit, IntPropLevel ipl, GlobalKnapsack& g) {
  long long bits = 0, wSum = 0, pSum = 0;
  for (int i = 0; i < x.size(); ++i) {
    const long long u = std::max(0, x[i].max());
    bits += static_cast<long long>(expansionOf(u).size());
    wSum += std::abs(static_cast<long long>(w[i])) * u;
    pSum += std::abs(static_cast<long long>(p[i])) * u;
    if (bits > maxExpandedBits || wSum > Int::Limits::max || pSum > Int::Limits::max) {
      globalCounts.note = bits > maxExpandedBits
                              ? "expansion of the counts beyond its item limit"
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
    ++globalCounts.expandedCounts;
  }
  globalCounts.expandedBits += b.size();
  knapsack(s, wb, pb, b, load, profit, ipl);
  g.bits = b;
  g.w.assign(wb.begin(), wb.end());
  g.p.assign(pb.begin(), pb.end());
  return true;
}

// W and P are functions of the items, as in MiniZinc's decomposition, which
// marks them defined there: so marked, Gecode's default search leaves them
// to the end instead of enumerating their values (when its table of marks
// has the layout it fills, two entries per variable).
void markDefined(FlatZincSpace& s, AST::Node* sum) {
  if (!sum->isIntVar()) return;
  const std::size_t i = static_cast<std::size_t>(sum->getIntVar());
  if (s.iv_introduced.size() != 2 * static_cast<std::size_t>(s.iv.size())) return;
  s.iv_introduced[2 * i] = true;
  s.iv_introduced[2 * i + 1] = true;
}

// twinsieve_knapsack(w, p, x, W, P): W = sum w*x, P = sum p*x, x >= 0 (0/1
// items, or counts expanded into 0/1 items).
void postKnapsack(FlatZincSpace& s, const ConExpr& ce, AST::Node* ann) {
  if (ce.size() != 5) throw Error("twinsieve_knapsack", "expects five arguments");
  IntArgs w = s.arg2intargs(ce[0]);
  IntArgs p = s.arg2intargs(ce[1]);
  IntVar load = s.arg2IntVar(ce[3]);
  IntVar profit = s.arg2IntVar(ce[4]);
  markDefined(s, ce[3]);
  markDefined(s, ce[4]);
  int singleInt = -1;
  if (s.isBoolArray(ce[2], singleInt) && singleInt == -1) {
    BoolVarArgs x = s.arg2boolvarargs(ce[2]);
    if (w.size() != x.size() || p.size() != x.size())
      throw Error("twinsieve_knapsack", "weights, profits and items differ in length");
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
      if (postExpanded(s, w, p, x, load, profit, s.ann2ipl(ann), g)) {
        ++globalCounts.posted;
        if (g.bits.size() > 0) recordedGlobals.push_back(std::move(g));
      } else {
        // MiniZinc's decomposition of the global.
        for (int i = 0; i < x.size(); ++i) rel(s, x[i], IRT_GQ, 0);
        linear(s, w, x, IRT_EQ, load, s.ann2ipl(ann));
        linear(s, p, x, IRT_EQ, profit, s.ann2ipl(ann));
        rel(s, load, IRT_GQ, 0);
        rel(s, profit, IRT_GQ, 0);
        ++globalCounts.decomposed;
      }
      return;
    }
    knapsack(s, w, p, x, load, profit, s.ann2ipl(ann));
  }
  ++globalCounts.posted;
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
  recordedGlobals.push_back(std::move(g));
}

// An item of the finder: a Boolean variable (key 2k) or an integer variable
// with a domain within 0..1 that is no alias of a Boolean one (key 2k+1).
bool itemKey(FlatZincSpace& fg, const Term& t, int objective, long long& key) {
  if (t.isBool) {
    key = 2LL * t.index;
    return true;
  }
  const int alias = fg.aliasBool2Int(t.index);
  if (alias >= 0) {
    key = 2LL * alias;
    return true;
  }
  if (t.index == objective) return false;
  const IntVar v = fg.iv[t.index];
  if (v.min() < 0 || v.max() > 1) return false;
  key = 2LL * t.index + 1;
  return true;
}

// The row's terms merged per item, zero coefficients dropped, in the order of
// first appearance; false when a term is no 0/1 item.
bool itemRow(FlatZincSpace& fg, const Row& row, int objective,
             std::vector<std::pair<long long, long long>>& out) {
  std::map<long long, std::size_t> at;
  out.clear();
  for (const Term& t : row.terms) {
    long long key = 0;
    if (!itemKey(fg, t, objective, key)) return false;
    auto it = at.find(key);
    if (it == at.end()) {
      at.emplace(key, out.size());
      out.push_back({key, t.coef});
    } else {
      out[it->second].second += t.coef;
    }
  }
  std::vector<std::pair<long long, long long>> kept;
  for (const auto& kc : out)
    if (kc.second != 0) kept.push_back(kc);
  out.swap(kept);
  return true;
}

// The items of the keys as Boolean variables: integer items get a Boolean
// channelled to them.
BoolVarArgs itemVars(FlatZincSpace& fg, const std::vector<long long>& keys) {
  BoolVarArgs x(static_cast<int>(keys.size()));
  for (int j = 0; j < x.size(); ++j) {
    const long long key = keys[static_cast<std::size_t>(j)];
    if (key % 2 == 0) {
      x[j] = fg.bv[static_cast<int>(key / 2)];
    } else {
      BoolVar b(fg, 0, 1);
      channel(fg, b, fg.iv[static_cast<int>(key / 2)]);
      x[j] = b;
    }
  }
  return x;
}

// Branching on the knapsack's items before Gecode's default branchers, in
// the module's one item order (item_order.h): for several rows by profit per
// weight of the LP's surrogate row over the box of the items' domains, for
// one row by profit per its own weight; built without CLP, several rows are
// added up as they stand. Items of positive profit come first and are taken
// first, the others after them, left out first. The order only steers the
// search; it is compared in integers, so it is the same on every machine.
std::vector<int> branchingOrder(const BoolVarArgs& x, const std::vector<long long>& p,
                                const std::vector<std::vector<long long>>& w,
                                const std::vector<long long>& capacity) {
  const long long n = static_cast<long long>(p.size());
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  const long long m = static_cast<long long>(w.size());
  if (m > 1) {
    std::vector<long long> flat;
    for (const std::vector<long long>& row : w) flat.insert(flat.end(), row.begin(), row.end());
    return surrogateOrder(Mkp(p, flat, capacity), Box::of(x));
  }
#else
  (void)x, (void)capacity;
#endif
  std::vector<long long> a(n, 0);
  for (const std::vector<long long>& row : w)
    for (long long j = 0; j < n; ++j) a[j] += row[j];
  return efficiencyOrder(n, p.data(), a.data());
}

void postItemBranching(FlatZincSpace& fg, const BoolVarArgs& x, const std::vector<long long>& p,
                       const std::vector<std::vector<long long>>& w,
                       const std::vector<long long>& capacity) {
  const std::size_t n = p.size();
  const std::vector<int> order = branchingOrder(x, p, w, capacity);
  BoolVarArgs ordered(static_cast<int>(n));
  auto first = std::make_shared<std::vector<int>>(n);
  for (std::size_t k = 0; k < n; ++k) {
    ordered[static_cast<int>(k)] = x[static_cast<int>(order[k])];
    (*first)[k] = p[order[k]] > 0 ? 1 : 0;
  }
  branch(fg, ordered, BOOL_VAR_NONE(),
         BOOL_VAL([first](const Space&, BoolVar, int i) { return (*first)[static_cast<std::size_t>(i)]; }));
}

// The root-solution brancher for a knapsack whose profit (oriented to
// maximisation) is the objective: the heuristic's assignment of its items, if
// it found one that fits. Posted before every other brancher.
bool rootEnabled = true;
void postRoot(FlatZincSpace& fg, const BoolVarArgs& x, const std::vector<long long>& w,
              const std::vector<long long>& p, long long capacity, const char* whose,
              KnapsackCounts& counts, const std::vector<std::pair<int, int>>& conflicts = {}) {
  if (!rootEnabled || fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0)
    return;
  const RootSolutionStatistics s = knapsackHeuristic(w, p, capacity, conflicts);
  counts.rootSeconds = s.seconds;
  counts.rootCore = s.coreItems;
  if (!s.found) return;
  rootSolution(fg, x, s.values, fg.iv[fg.optVar()], fg.method() == FlatZincSpace::MAX);
  counts.root = whose;
  counts.rootProfit = s.profit;
}

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// The budget of the search for a threshold's point at the root, in nodes
// times items (a node costs about its item count): 300,000 nodes, about 3 s,
// at 100 items and 5 rows, where most such points take a few thousand nodes,
// the slowest we measured about 60,000, and the model's own search is far
// slower there.
constexpr unsigned long long thresholdPointWork = 30000000;
constexpr unsigned long thresholdPointLeastNodes = 1000;

// The root-solution brancher of a satisfaction model for a threshold
// knapsack: a point of the rows (capacity and side rows, dense, each within
// Gecode's int) whose profit p.x lies in profitVar's domain, by
// thresholdPoint. The brancher checks it against the whole model and, in its
// second alternative, excludes just that point.
void postThresholdRoot(FlatZincSpace& fg, const BoolVarArgs& x, const std::vector<long long>& p,
                       const std::vector<std::vector<long long>>& rows,
                       const std::vector<long long>& rhs, IntVar profitVar, KnapsackCounts& counts) {
  if (!rootEnabled || fg.method() != FlatZincSpace::SAT || counts.root[0] != '\0' || fg.failed())
    return;
  const auto start = std::chrono::steady_clock::now();
  const long long n = x.size();
  std::vector<long long> w;
  for (const std::vector<long long>& r : rows) w.insert(w.end(), r.begin(), r.end());
  const MkpPoint point = thresholdPoint(Mkp(p, w, rhs), Box::of(x), profitVar.min(), profitVar.max(),
                                       std::max<unsigned long>(
                                           thresholdPointLeastNodes,
                                           static_cast<unsigned long>(
                                               thresholdPointWork /
                                               static_cast<unsigned long long>(std::max(n, 100LL)))));
  counts.rootSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!point.found || point.value < profitVar.min() || point.value > profitVar.max()) return;
  rootSolution(fg, x, point.x);
  counts.root = "threshold";
  counts.rootProfit = point.value;
}
#endif

// The capacity row and the objective's definition both as the knapsack
// propagator, which propagates the two sums to bounds as Gecode's linear
// does: load = w.x within the row's limit, profitVar = p.x (the objective's
// definition follows from it and the identity the finder posted). Only when
// both rows wait unposted and every sum fits Gecode's int; true when done.
bool replacing = true;
bool replaceRows(FlatZincSpace& fg, std::size_t capacityRow, std::size_t objectiveRow,
                 const std::vector<std::pair<long long, long long>>& items,
                 const std::map<long long, int>& column, const BoolVarArgs& x,
                 const std::vector<long long>& p, long long capacity, IntVar profitVar,
                 KnapsackCounts& counts) {
  Deferral& c = recordedDeferrals[capacityRow];
  Deferral& o = recordedDeferrals[objectiveRow];
  if (!replacing || !c.deferred || !o.deferred) return false;
  std::vector<long long> w(p.size(), 0);
  for (const auto& kw : items) w[static_cast<std::size_t>(column.at(kw.first))] = kw.second;
  long long loadMin = 0, loadMax = 0;
  for (long long v : w) (v < 0 ? loadMin : loadMax) += v;
  if (loadMin < Int::Limits::min || loadMax > Int::Limits::max || capacity < loadMin) return false;
  IntArgs wa(x.size()), pa(x.size());
  for (int j = 0; j < x.size(); ++j) {
    wa[j] = static_cast<int>(w[static_cast<std::size_t>(j)]);
    pa[j] = static_cast<int>(p[static_cast<std::size_t>(j)]);
  }
  IntVar load(fg, static_cast<int>(loadMin), static_cast<int>(capacity));
  knapsack(fg, wa, pa, x, load, profitVar);
  c.replaced = o.replaced = true;
  counts.replacedRows = 2;
  return true;
}

// Every deferred row the finder did not replace, as the model wrote it.
void postDeferredRows(FlatZincSpace& fg) {
  for (std::size_t k = 0; k < recordedRows.size(); ++k) {
    const Deferral& d = recordedDeferrals[k];
    if (d.deferred && !d.replaced && !fg.failed()) postRow(fg, recordedRows[k], d);
  }
  recordedRows.clear();
  recordedDeferrals.clear();
}

}  // namespace

void installPosters() {
  Registry& reg = registry();
  PosterMap& map = reg.*registryMap(RegistryMapTag());
  static const Registry::poster wrappers[] = {&recordingPoster<0>, &recordingPoster<1>,
                                              &recordingPoster<2>, &recordingPoster<3>,
                                              &recordingPoster<4>, &recordingPoster<5>};
  for (int k = 0; k < 6; ++k) {
    auto it = map.find(wrapped[k].name);
    if (it == map.end() || it->second == wrappers[k]) continue;
    wrapped[k].original = it->second;
    it->second = wrappers[k];
  }
  reg.add("twinsieve_knapsack", &postKnapsack);
}

namespace {

// The finder's limits. A row pairs with a profit when it shares at least
// minSharedItems of the profit's items and at least half of them (a
// threshold's rows, in addition, have at least half of their own items among
// the threshold's): rows over other items belong to another knapsack. Each
// threshold row gives a knapsack of its own, at most maxThresholdKnapsacks of
// them, found among the maxThresholdCandidates longest threshold rows. Rows
// and clauses join the LP beside the rows while the LP's matrix (rows times
// items, dense as multiknapsack takes it) stays within maxLpCells.
constexpr long long minSharedItems = 2;
constexpr long long maxThresholdKnapsacks = 4;
constexpr std::size_t maxThresholdCandidates = 64;
constexpr long long maxLpCells = 1LL << 22;

using ItemRow = std::vector<std::pair<long long, long long>>;  // (item key, coefficient)

// A row over 0/1 items in the form items <= rhs; an equality row gives two.
struct LeRow {
  ItemRow items;
  long long rhs;
  std::size_t source;  // index of the model's row
  bool clause;
  bool equalityHalf;
};

// The one test of whether a row says anything over the 0/1 box: its largest
// load (the positive coefficients) passes the right-hand side.
bool canBind(const ItemRow& items, long long rhs) {
  long long most = 0;
  for (const auto& kc : items)
    if (kc.second > 0) most += kc.second;
  return most > rhs;
}

bool withinIntLimits(long long v) { return v >= Int::Limits::min && v <= Int::Limits::max; }

// An equality c*v + a.y = rhs over 0/1 items y and one integer variable v
// other than the objective, c = ±1 (a sum the model names, e.g. its value):
// a.y = rhs - c*v, so v's bounds bound a.y to lo..hi. False for other rows.
bool definedSum(FlatZincSpace& fg, const Row& row, int objective, ItemRow& items, long long& lo,
                long long& hi) {
  if (!row.equality) return false;
  Row rest{true, {}, row.rhs};
  int defined = -1;
  long long c = 0;
  for (const Term& t : row.terms) {
    long long key = 0;
    if (itemKey(fg, t, objective, key)) {
      rest.terms.push_back(t);
    } else if (!t.isBool && defined < 0 && t.index != objective && (t.coef == 1 || t.coef == -1)) {
      defined = t.index;
      c = t.coef;
    } else {
      return false;
    }
  }
  if (defined < 0 || !itemRow(fg, rest, objective, items) || items.empty()) return false;
  const IntVar v = fg.iv[defined];
  lo = row.rhs - (c > 0 ? v.max() : -static_cast<long long>(v.min()));
  hi = row.rhs - (c > 0 ? v.min() : -static_cast<long long>(v.max()));
  return true;
}

// The model's rows over 0/1 items as <= rows, coefficients and right-hand
// sides within Gecode's int (as multiknapsack takes them): an equality gives
// two, a named sum the two its variable's bounds give.
std::vector<LeRow> lessRows(FlatZincSpace& fg, const std::vector<Row>& rows, int objective,
                            long long& beyondLimits) {
  std::vector<LeRow> out;
  auto fits = [](const ItemRow& items, long long rhs) {
    bool ok = withinIntLimits(rhs) && withinIntLimits(-rhs);
    for (const auto& kc : items) ok = ok && withinIntLimits(kc.second) && withinIntLimits(-kc.second);
    return ok;
  };
  auto negated = [](ItemRow items) {
    for (auto& kc : items) kc.second = -kc.second;
    return items;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ItemRow items;
    long long lo = 0, hi = 0;
    if (itemRow(fg, rows[r], objective, items) && !items.empty()) {
      if (!fits(items, rows[r].rhs)) {
        ++beyondLimits;
        continue;
      }
      out.push_back({items, rows[r].rhs, r, rows[r].clause, rows[r].equality});
      if (rows[r].equality) out.push_back({negated(items), -rows[r].rhs, r, false, true});
    } else if (definedSum(fg, rows[r], objective, items, lo, hi)) {
      // A bound at Gecode's own limits says nothing: no count for it.
      if (fits(items, hi)) out.push_back({items, hi, r, false, false});
      if (fits(items, lo)) out.push_back({negated(items), -lo, r, false, false});
    }
  }
  return out;
}

// What a knapsack maximises: profit.items with the propagator's profit
// variable standing for their sum.
struct Profit {
  const char* route = "";   // "finder" (the objective) or "threshold"
  bool objective = false;
  ItemRow items;            // (item key, profit)
  std::size_t source = 0;   // the threshold's row; rows.size() for the objective
  std::size_t definition = 0;  // objective: the row that defines it
  long long offset = 0;     // objective: propagator profit = sense*obj - offset
  long long sense = 1;
  long long threshold = 0;  // threshold: profit >= threshold
  bool fixed = false;       // threshold from an equality: profit = threshold
};

// The objective's definition c*obj + sum a*y = rhs over 0/1 items y, c = ±1:
// obj = c*rhs - c*(a.y). Maximised, the propagator's profit is obj - c*rhs
// with profits -c*a; minimised, its negation. False with the reason in note.
bool objectiveProfit(FlatZincSpace& fg, const std::vector<Row>& rows, Profit& out, const char*& note) {
  if (fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0) {
    note = "no integer objective nor threshold row";
    return false;
  }
  const int objective = fg.optVar();
  const long long sense = fg.method() == FlatZincSpace::MAX ? 1 : -1;
  for (const Row& row : rows) {
    if (!row.equality) continue;
    long long c = 0;
    int seen = 0;
    Row rest{true, {}, row.rhs};
    for (const Term& t : row.terms) {
      if (!t.isBool && t.index == objective && fg.aliasBool2Int(t.index) < 0) {
        ++seen;
        c = t.coef;
      } else {
        rest.terms.push_back(t);
      }
    }
    if (seen != 1 || (c != 1 && c != -1)) continue;
    ItemRow items;
    if (!itemRow(fg, rest, objective, items) || items.empty()) continue;
    out.route = "finder";
    out.objective = true;
    out.items.clear();
    for (const auto& ka : items) out.items.push_back({ka.first, -c * ka.second * sense});
    out.source = rows.size();
    out.definition = static_cast<std::size_t>(&row - rows.data());
    out.offset = sense * c * row.rhs;
    out.sense = sense;
    if (!withinIntLimits(out.offset)) {
      note = "objective offset beyond Gecode's integer limits";
      return false;
    }
    return true;
  }
  note = "objective is no linear sum of 0/1 variables";
  return false;
}

// Threshold rows: a <= row whose negative coefficients outweigh its positive
// ones, -q.x <= -t, is q.x >= t (MiniZinc writes ">=" rows so); an equality
// row gives one such half. Clauses are side rows only.
std::vector<Profit> thresholdProfits(const std::vector<LeRow>& le) {
  std::vector<Profit> out;
  for (const LeRow& r : le) {
    if (r.clause) continue;
    long long pos = 0, neg = 0;
    for (const auto& kc : r.items) (kc.second > 0 ? pos : neg) += kc.second;
    if (-neg <= pos || !canBind(r.items, r.rhs)) continue;
    Profit pr;
    pr.route = "threshold";
    for (const auto& kc : r.items) pr.items.push_back({kc.first, -kc.second});
    pr.source = r.source;
    pr.threshold = -r.rhs;
    pr.fixed = r.equalityHalf;
    out.push_back(std::move(pr));
  }
  std::stable_sort(out.begin(), out.end(), [](const Profit& a, const Profit& b) {
    return a.items.size() > b.items.size();
  });
  if (out.size() > maxThresholdCandidates) out.resize(maxThresholdCandidates);
  return out;
}

// The profit's sums of positive and of negative profits, the range of the
// propagator's profit; false beyond Gecode's int.
bool profitRange(const Profit& pr, long long& lo, long long& hi) {
  lo = hi = 0;
  for (const auto& kp : pr.items) {
    if (!withinIntLimits(kp.second)) return false;
    (kp.second > 0 ? hi : lo) += kp.second;
  }
  return withinIntLimits(lo) && withinIntLimits(hi);
}

// The rows of one knapsack: the <= rows that pair with the profit (its
// capacity rows) and the rows and clauses over its items that do not (side
// rows, for the LP).
struct Selection {
  std::vector<const LeRow*> capacity, side;
};

Selection selectRows(const Profit& pr, const std::vector<LeRow>& le) {
  std::map<long long, int> inProfit;
  for (const auto& kp : pr.items) inProfit.emplace(kp.first, 0);
  const long long nProfit = static_cast<long long>(pr.items.size());
  Selection sel;
  std::map<long long, int> known = inProfit;  // the knapsack's items so far
  std::vector<const LeRow*> rest;
  for (const LeRow& r : le) {
    if (r.source == pr.source || !canBind(r.items, r.rhs)) continue;
    long long shared = 0;
    for (const auto& kc : r.items) shared += inProfit.count(kc.first);
    const bool pairs = !r.clause && shared >= minSharedItems && 2 * shared >= nProfit &&
                       (pr.objective || 2 * shared >= static_cast<long long>(r.items.size()));
    if (pairs) {
      sel.capacity.push_back(&r);
      for (const auto& kc : r.items) known.emplace(kc.first, 0);
    } else {
      rest.push_back(&r);
    }
  }
  const long long items = static_cast<long long>(known.size());
  for (const LeRow* r : rest) {
    if (static_cast<long long>(sel.capacity.size() + sel.side.size() + 1) * items > maxLpCells) break;
    bool inside = true;
    for (const auto& kc : r->items) inside = inside && known.count(kc.first);
    if (inside) sel.side.push_back(r);
  }
  return sel;
}

// The side rows x[i] + x[j] <= 1 (pairs of items that exclude each other,
// e.g. not (a /\ b)) as positions in the knapsack's items.
std::vector<std::pair<int, int>> conflictPairs(const Selection& sel,
                                               const std::map<long long, int>& column) {
  std::vector<std::pair<int, int>> out;
  for (const LeRow* r : sel.side)
    if (r->items.size() == 2 && r->rhs == 1 && r->items[0].second == 1 && r->items[1].second == 1)
      out.push_back({column.at(r->items[0].first), column.at(r->items[1].first)});
  return out;
}

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// The capacity rows and the objective's definition of a multidimensional
// knapsack, all waiting unposted, become multiknapsack's own sums over the
// Boolean items (MultiknapsackOptions::sums): the same rows, but over the
// items the propagators and the branching see, without a row over integer
// items per channelled Boolean. Only plain <= rows of the model (an equality
// half or a named sum defines more than the row); true when they are taken.
bool takeRows(const std::vector<Row>& rows, const std::vector<const LeRow*>& capacity,
              std::size_t objectiveRow, KnapsackCounts& counts) {
  if (!replacing || !recordedDeferrals[objectiveRow].deferred) return false;
  for (const LeRow* r : capacity)
    if (!recordedDeferrals[r->source].deferred || rows[r->source].equality || rows[r->source].clause)
      return false;
  recordedDeferrals[objectiveRow].replaced = true;
  for (const LeRow* r : capacity) recordedDeferrals[r->source].replaced = true;
  counts.replacedRows += static_cast<long long>(capacity.size()) + 1;
  return true;
}

#endif

// -knapsack-node-lp and -knapsack-cardinality; negative: the finder's choice.
int chosenNodeLp = -1;
int chosenCardinality = -1;
std::function<bool()> preProofHalt;

#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
// The multiknapsack's search when the finder steers it: MultiknapsackOptions'
// own defaults (the node LP up to nodeLp.maxRows rows, the refresh beyond;
// the first solution's budgets), which the finder and a C++ caller share,
// but for a node LP step asked on the command line. The count branching
// only when asked, and only under an objective (its removal of counts is
// against the best profit found). Without the finder's branching, no LP at
// the nodes.
void multiknapsackSearch(MultiknapsackOptions& options, bool branching, bool objective) {
  if (!branching) {
    options.nodeLp.step = 0;
    options.refresh = {0, 0};
    return;
  }
  if (chosenNodeLp >= 0) options.nodeLp.step = chosenNodeLp, options.nodeLp.maxRows = 0;
  options.cardinality.enabled = objective && chosenCardinality > 0;
}
#endif

// Posts one knapsack: the propagator on the profit and its rows, the LP's
// surrogate over the rows and side rows, and the item branching when asked.
// profitVar equals sum profit*x in every solution (the caller sees to it).
void postFound(FlatZincSpace& fg, const std::vector<Row>& rows, const Profit& pr,
               const Selection& sel, IntVar profitVar, bool branching, KnapsackCounts& counts) {
  std::map<long long, int> column;  // item key -> position in x
  std::vector<long long> keys;
  auto add = [&](const ItemRow& items) {
    for (const auto& kc : items)
      if (column.emplace(kc.first, static_cast<int>(keys.size())).second) keys.push_back(kc.first);
  };
  add(pr.items);
  for (const LeRow* r : sel.capacity) add(r->items);
  const int n = static_cast<int>(keys.size());
  const BoolVarArgs x = itemVars(fg, keys);
  std::vector<long long> p(n, 0);
  for (const auto& kp : pr.items) p[column.at(kp.first)] = kp.second;
  auto dense = [&](const LeRow& r) {
    std::vector<long long> w(n, 0);
    for (const auto& kw : r.items) w[column.at(kw.first)] = kw.second;
    return w;
  };

  const int m = static_cast<int>(sel.capacity.size());
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  const int sides = static_cast<int>(sel.side.size());
  const bool multi = m + sides > 1;
#else
  const int sides = 0;       // built without CLP: no LP, one relaxation per row
  const bool multi = false;
#endif
  // The objective's one row, a plain <= row of the model: it and the
  // objective's definition may become the knapsack propagator alone.
  // With side rows the LP's surrogate is posted below all the same.
  const bool single = pr.objective && m == 1 && !rows[sel.capacity[0]->source].equality &&
                      !rows[sel.capacity[0]->source].clause;
  if (single && replaceRows(fg, sel.capacity[0]->source, pr.definition, sel.capacity[0]->items,
                            column, x, p, sel.capacity[0]->rhs, profitVar, counts)) {
    if (!multi) counts.foundSingle += 1;
  } else if (!multi || sides > 0) {
    // One relaxation per row; with side rows the LP's surrogate comes below.
    for (int i = 0; i < m; ++i)
      knapsackRelaxation(fg, dense(*sel.capacity[i]), p, x, sel.capacity[i]->rhs, profitVar);
    if (!multi) counts.foundSingle += m;
  }
  // One capacity row: the knapsack heuristic's root solution (the brancher
  // checks it against the side rows too); several: multiknapsack's own.
  if (pr.objective && m == 1) {
    const std::vector<long long> w = dense(*sel.capacity[0]);
    const std::vector<std::pair<int, int>> conflicts = conflictPairs(sel, column);
    postRoot(fg, x, w, p, sel.capacity[0]->rhs, "finder", counts, conflicts);
    counts.countRowLambda =
        knapsackCardinalityRow(fg, w, p, x, sel.capacity[0]->rhs, profitVar,
                               counts.root[0] ? counts.rootProfit : LLONG_MIN, conflicts);
  }
  if (multi) {
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
    const int rowsInLp = m + sides;
    IntArgs pa(n), wa(rowsInLp * n), ba(rowsInLp);
    for (int j = 0; j < n; ++j) pa[j] = static_cast<int>(p[j]);
    for (int i = 0; i < rowsInLp; ++i) {
      const LeRow& r = i < m ? *sel.capacity[i] : *sel.side[i - m];
      const std::vector<long long> w = dense(r);
      for (int j = 0; j < n; ++j) wa[i * n + j] = static_cast<int>(w[j]);
      ba[i] = static_cast<int>(r.rhs);
    }
    // The model posts the rows and the profit's definition, unless they are
    // taken here; the side rows get no relaxation of their own (they are
    // short or few of the items), only their share of the surrogate.
    MultiknapsackOptions options;
    // The first solution's second alternative asks for a better profit: only
    // where the profit is the objective, never in a satisfaction search.
    options.firstSolution.enabled = branching && pr.objective && m > 1;
    options.halt = preProofHalt;
    multiknapsackSearch(options, branching, pr.objective);
    counts.mkpNodeLp = options.nodeLp.stepFor(rowsInLp);
    counts.mkpCardinality = options.cardinality.enabled ? 1 : 0;
    options.model.sums = pr.objective && sides == 0 && takeRows(rows, sel.capacity, pr.definition, counts);
    options.model.rowPropagators = sides == 0;
    MultiknapsackStatistics first;
    options.statistics = &first;
    multiknapsack(fg, wa, pa, ba, x, profitVar, options, IPL_DEF);
    if (options.firstSolution.enabled && first.found) {
      counts.mkpFirstSolution = 1;
      counts.mkpFirstProfit = first.first;
      counts.mkpLnsExplored = first.searchNodes();
    }
    counts.mkpLnsRounds = options.firstSolution.lns.rounds;
    counts.mkpLnsFree = options.firstSolution.lns.free;
    counts.mkpLnsNodes = options.firstSolution.lns.nodes;
    counts.foundMulti += 1;
    counts.sideRows += sides;
#endif
  }
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  if (!pr.objective) {
    std::vector<std::vector<long long>> lpRows;
    std::vector<long long> rhs;
    for (int i = 0; i < m + sides; ++i) {
      const LeRow& r = i < m ? *sel.capacity[i] : *sel.side[i - m];
      lpRows.push_back(dense(r));
      rhs.push_back(r.rhs);
    }
    postThresholdRoot(fg, x, p, lpRows, rhs, profitVar, counts);
  }
#endif
  counts.foundRows += m;
  if (branching && counts.branching[0] == '\0') {
    std::vector<std::vector<long long>> w;
    std::vector<long long> capacity;
    for (const LeRow* r : sel.capacity) {
      w.push_back(dense(*r));
      capacity.push_back(r->rhs);
    }
    postItemBranching(fg, x, p, w, capacity);
    counts.branching = pr.route;
  }
}

// The finder proper: the objective's knapsack and the thresholds'; posts the
// item branching for the first of them when asked.
KnapsackCounts findRows(FlatZincSpace& fg, bool enabled, bool branching) {
  KnapsackCounts counts;
  // The rows stay recorded, their deferrals beside them, until every
  // deferred one not replaced is posted after the finder.
  const std::vector<Row>& rows = recordedRows;
  if (!enabled) return counts;
  Profit objective;
  const char* objectiveNote = "";
  const bool hasObjective = objectiveProfit(fg, rows, objective, objectiveNote);
  const int objectiveVar = hasObjective ? fg.optVar() : -1;
  const std::vector<LeRow> le = lessRows(fg, rows, objectiveVar, counts.rowsBeyondLimits);

  std::vector<Profit> profits;
  long long lo = 0, hi = 0;
  if (hasObjective) {
    if (profitRange(objective, lo, hi)) profits.push_back(objective);
    else objectiveNote = "objective range beyond Gecode's integer limits";
  }
  for (Profit& t : thresholdProfits(le)) {
    if (!profitRange(t, lo, hi)) ++counts.rowsBeyondLimits;
    else if (t.threshold <= hi) profits.push_back(std::move(t));
  }
  for (const Profit& pr : profits) {
    if (!pr.objective && counts.thresholdRows >= maxThresholdKnapsacks) break;
    const Selection sel = selectRows(pr, le);
    if (sel.capacity.empty()) continue;
    profitRange(pr, lo, hi);
    IntVar profitVar;
    if (pr.objective) {
      IntVar objectiveIv = fg.iv[objectiveVar];
      profitVar = objectiveIv;
      if (pr.sense != 1 || pr.offset != 0) {
        profitVar = IntVar(fg, static_cast<int>(lo), static_cast<int>(hi));
        // sense*obj - P = offset, an identity of the model's own definition.
        linear(fg, IntArgs({static_cast<int>(pr.sense), -1}), IntVarArgs({objectiveIv, profitVar}),
               IRT_EQ, static_cast<int>(pr.offset));
      }
    } else if (pr.fixed) {
      // The model's equality row holds the sum at the threshold.
      profitVar = IntVar(fg, static_cast<int>(pr.threshold), static_cast<int>(pr.threshold));
    } else {
      profitVar = IntVar(fg, static_cast<int>(std::max(lo, pr.threshold)), static_cast<int>(hi));
      IntArgs q(static_cast<int>(pr.items.size()));
      std::vector<long long> keys;
      for (std::size_t j = 0; j < pr.items.size(); ++j) {
        q[static_cast<int>(j)] = static_cast<int>(pr.items[j].second);
        keys.push_back(pr.items[j].first);
      }
      linear(fg, q, itemVars(fg, keys), IRT_EQ, profitVar);
      if (fg.failed()) break;
    }
    if (!pr.objective) ++counts.thresholdRows;
    postFound(fg, rows, pr, sel, profitVar, branching, counts);
    if (fg.failed()) break;
  }
  if (counts.foundRows == 0)
    counts.finderNote = !profits.empty()            ? "no <= row over the profit's variables"
                        : counts.rowsBeyondLimits > 0 ? "rows beyond Gecode's integer limits"
                        : objectiveNote[0] != '\0'    ? objectiveNote
                                                      : "no objective or threshold row over 0/1 variables";
  return counts;
}

// The global whose profit is the objective, its items and its profits
// oriented to maximisation; null when there is none or an item is constant.
const GlobalKnapsack* objectiveGlobal(FlatZincSpace& fg, const std::vector<GlobalKnapsack>& globals,
                                      BoolVarArgs& x, std::vector<long long>& p) {
  if (fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0) return nullptr;
  const long long sense = fg.method() == FlatZincSpace::MAX ? 1 : -1;
  for (const GlobalKnapsack& g : globals) {
    if (g.profit != fg.optVar()) continue;
    if (g.bits.size() > 0) {
      x = g.bits;
    } else {
      std::vector<long long> keys;
      for (const Term& t : g.items) {
        long long key = 0;
        if (!itemKey(fg, t, -1, key)) return nullptr;
        keys.push_back(key);
      }
      x = itemVars(fg, keys);
    }
    p.resize(g.p.size());
    for (std::size_t j = 0; j < p.size(); ++j) p[j] = sense * g.p[j];
    return &g;
  }
  return nullptr;
}

}  // namespace

void deferRowPosting(bool defer) { deferRows = defer; }

void budgetPreProof(std::function<bool()> halt) { preProofHalt = std::move(halt); }

void chooseMultiknapsack(int nodeLpStep, int cardinality) {
  chosenNodeLp = nodeLpStep;
  chosenCardinality = cardinality;
}

KnapsackCounts findAndPost(FlatZincSpace& fg, bool enabled, bool branching, bool root,
                           bool replace) {
  std::vector<GlobalKnapsack> globals;
  globals.swap(recordedGlobals);
  const GlobalCounts parsed = std::exchange(globalCounts, GlobalCounts());
  rootEnabled = root;
  replacing = replace;
  KnapsackCounts counts = findRows(fg, enabled, branching);
  postDeferredRows(fg);
  counts.global = parsed.posted;
  counts.expandedItems = parsed.expandedCounts;
  counts.expandedBits = parsed.expandedBits;
  counts.globalDecomposed = parsed.decomposed;
  counts.globalNote = parsed.note;
  const bool globalRoot = root && counts.root[0] == '\0';
  const bool globalBranching = branching && counts.branching[0] == '\0';
  if (!globalRoot && !globalBranching) return counts;
  // The objective is a knapsack global's profit: its items, by the global's
  // weights and profits, oriented to maximisation. Its root solution uses the
  // capacity the load has after the root propagation.
  BoolVarArgs x;
  std::vector<long long> p;
  const GlobalKnapsack* g = objectiveGlobal(fg, globals, x, p);
  if (!g) return counts;
  if (globalRoot && fg.status() != SS_FAILED) {
    postRoot(fg, x, g->w, p, g->load.max(), "global", counts);
    // The count row needs the profit oriented to maximisation as a variable.
    IntVar profit = fg.iv[fg.optVar()];
    if (fg.method() == FlatZincSpace::MIN) {
      IntVar negated(fg, -profit.max(), -profit.min());
      linear(fg, IntArgs({1, 1}), IntVarArgs({negated, profit}), IRT_EQ, 0);
      profit = negated;
    }
    counts.countRowLambda = knapsackCardinalityRow(
        fg, g->w, p, x, g->load.max(), profit, counts.root[0] ? counts.rootProfit : LLONG_MIN);
  }
  if (globalBranching) {
    postItemBranching(fg, x, p, {g->w}, {static_cast<long long>(g->load.max())});
    counts.branching = "global";
  }
  return counts;
}

void printCounts(std::ostream& out, const KnapsackCounts& counts, bool finderEnabled) {
  out << "%%%mzn-stat: twinsieveKnapsackGlobal=" << counts.global << "\n"
      << "%%%mzn-stat: twinsieveKnapsackFoundRows=" << counts.foundRows << "\n"
      << "%%%mzn-stat: twinsieveKnapsackFoundSingle=" << counts.foundSingle << "\n"
      << "%%%mzn-stat: twinsieveKnapsackFoundMulti=" << counts.foundMulti << "\n"
      << "%%%mzn-stat: twinsieveKnapsackReplacedRows=" << counts.replacedRows << "\n"
      << "%%%mzn-stat: twinsieveKnapsackThresholdRows=" << counts.thresholdRows << "\n"
      << "%%%mzn-stat: twinsieveKnapsackSideRows=" << counts.sideRows << "\n"
      << "%%%mzn-stat: twinsieveKnapsackExpandedItems=" << counts.expandedItems << "\n"
      << "%%%mzn-stat: twinsieveKnapsackExpandedBits=" << counts.expandedBits << "\n"
      << "%%%mzn-stat: twinsieveKnapsackGlobalDecomposed=" << counts.globalDecomposed << "\n"
      << "%%%mzn-stat: twinsieveKnapsackRowsBeyondLimits=" << counts.rowsBeyondLimits << "\n"
      << "%%%mzn-stat: twinsieveFinder=\"" << (finderEnabled ? "on" : "off") << "\"\n"
      << "%%%mzn-stat: twinsieveBranching=\"" << (counts.branching[0] ? counts.branching : "none")
      << "\"\n";
  if (counts.finderNote[0] != '\0')
    out << "%%%mzn-stat: twinsieveFinderNote=\"" << counts.finderNote << "\"\n";
  if (counts.globalNote[0] != '\0')
    out << "%%%mzn-stat: twinsieveGlobalNote=\"" << counts.globalNote << "\"\n";
  out << "%%%mzn-stat: twinsieveRoot=\"" << (counts.root[0] ? counts.root : "none") << "\"\n"
      << "%%%mzn-stat: twinsieveRootProfit=" << counts.rootProfit << "\n"
      << "%%%mzn-stat: twinsieveRootCoreItems=" << counts.rootCore << "\n"
      << "%%%mzn-stat: twinsieveRootHeuristicTime=" << counts.rootSeconds << "\n"
      << "%%%mzn-stat: twinsieveCountRowLambda=" << counts.countRowLambda << "\n"
      << "%%%mzn-stat: twinsieveKnapsackNodeLp=" << counts.mkpNodeLp << "\n"
      << "%%%mzn-stat: twinsieveKnapsackCardinality=" << counts.mkpCardinality << "\n"
      << "%%%mzn-stat: twinsieveKnapsackFirstSolution=" << counts.mkpFirstSolution << "\n"
      << "%%%mzn-stat: twinsieveKnapsackFirstProfit=" << counts.mkpFirstProfit << "\n"
      << "%%%mzn-stat: twinsieveKnapsackLns=\"" << counts.mkpLnsRounds << ":" << counts.mkpLnsFree
      << ":" << counts.mkpLnsNodes << "\"\n"
      << "%%%mzn-stat: twinsieveKnapsackLnsNodes=" << counts.mkpLnsExplored << "\n";
  out << "%%%mzn-stat-end" << std::endl;
}

}  // namespace fzn
}  // namespace twinsieve
