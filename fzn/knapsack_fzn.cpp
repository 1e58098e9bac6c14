// knapsack_fzn.cpp - the native constraint twinsieve_knapsack, the recording
// of linear rows as Gecode's FlatZinc parser posts them, and the structure
// finder that posts the knapsack propagator on rows found in plain models.
#include "fzn/knapsack_fzn.h"

#include "gecode/gecode.h"

#include <gecode/flatzinc/registry.hh>
#include <gecode/minimodel.hh>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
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
long long globalKnapsacks = 0;

// The knapsack globals as posted, for the branching on their items when the
// objective is a global's profit.
struct GlobalKnapsack {
  std::vector<Term> items;  // coef unused
  std::vector<long long> w, p;
  IntVar load;
  int profit;  // index into iv, -1 when the profit is a constant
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

// The wrapped posters, indexed by the K of recordingPoster<K>.
struct Wrapped {
  const char* name;
  bool equality;
  Registry::poster original;
};
Wrapped wrapped[] = {{"int_lin_le", false, nullptr},
                     {"int_lin_eq", true, nullptr},
                     {"bool_lin_le", false, nullptr},
                     {"bool_lin_eq", true, nullptr}};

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
  if (readRow(ce, wrapped[K].equality, row)) {
    Deferral d;
    d.poster = K;
    d.deferred = deferrable(row, ann, d.atoms);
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

// twinsieve_knapsack(w, p, x, W, P): W = sum w*x, P = sum p*x, x within 0..1.
void postKnapsack(FlatZincSpace& s, const ConExpr& ce, AST::Node* ann) {
  if (ce.size() != 5) throw Error("twinsieve_knapsack", "expects five arguments");
  IntArgs w = s.arg2intargs(ce[0]);
  IntArgs p = s.arg2intargs(ce[1]);
  IntVar load = s.arg2IntVar(ce[3]);
  IntVar profit = s.arg2IntVar(ce[4]);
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
    for (int i = 0; i < x.size(); ++i)
      if (x[i].min() < 0 || x[i].max() > 1)
        throw Error("twinsieve_knapsack", "item variables must have domains within 0..1");
    knapsack(s, w, p, x, load, profit, s.ann2ipl(ann));
  }
  ++globalKnapsacks;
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

// Branching on the knapsack's items before Gecode's default branchers: items
// of positive profit first, by decreasing profit per weight (each row's
// positive weights scaled by 2^40 / capacity, so that the rows count alike),
// taken first; the others after them, left out first. The order only steers
// the search; every comparison is in integers, so it is the same on every
// machine.
void postItemBranching(FlatZincSpace& fg, const BoolVarArgs& x, const std::vector<long long>& p,
                       const std::vector<std::vector<long long>>& w,
                       const std::vector<long long>& capacity) {
  const std::size_t n = p.size();
  std::vector<__int128> size(n, 0);
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (capacity[i] <= 0) continue;
    const __int128 scale = std::max<long long>(1, (1LL << 40) / capacity[i]);
    for (std::size_t j = 0; j < n; ++j)
      if (w[i][j] > 0) size[j] += scale * w[i][j];
  }
  std::vector<std::size_t> order(n);
  for (std::size_t j = 0; j < n; ++j) order[j] = j;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool ga = p[a] > 0, gb = p[b] > 0;
    if (ga != gb) return ga;
    if (!ga) return false;
    // p[a] / size[a] > p[b] / size[b], a zero size being the best
    return static_cast<__int128>(p[a]) * size[b] > static_cast<__int128>(p[b]) * size[a];
  });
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
              KnapsackCounts& counts) {
  if (!rootEnabled || fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0)
    return;
  const RootSolutionStatistics s = knapsackHeuristic(w, p, capacity);
  counts.rootSeconds = s.seconds;
  counts.rootCore = s.coreItems;
  if (!s.found) return;
  rootSolution(fg, x, s.values, fg.iv[fg.optVar()], fg.method() == FlatZincSpace::MAX);
  counts.root = whose;
  counts.rootProfit = s.profit;
}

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
                                              &recordingPoster<2>, &recordingPoster<3>};
  for (int k = 0; k < 4; ++k) {
    auto it = map.find(wrapped[k].name);
    if (it == map.end() || it->second == wrappers[k]) continue;
    wrapped[k].original = it->second;
    it->second = wrappers[k];
  }
  reg.add("twinsieve_knapsack", &postKnapsack);
}

namespace {

// The finder proper; posts the item branching too when asked.
KnapsackCounts findRows(FlatZincSpace& fg, bool enabled, bool branching) {
  KnapsackCounts counts;
  counts.global = globalKnapsacks;
  std::vector<Row>& rows = recordedRows;
  if (!enabled) return counts;
  if (fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0) {
    counts.finderNote = "no integer objective";
    return counts;
  }
  const int objective = fg.optVar();
  const long long sense = fg.method() == FlatZincSpace::MAX ? 1 : -1;

  // The objective's definition c*obj + sum a*y = rhs over 0/1 items y, c = ±1:
  // obj = c*rhs - c*(a.y). Maximised, the propagator's profit is obj - c*rhs
  // with profits -c*a; minimised, its negation.
  std::vector<std::pair<long long, long long>> profit;  // (item key, profit)
  long long offset = 0;                                  // propagator profit = sense*obj - offset
  bool defined = false;
  std::size_t objectiveRow = 0;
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
    std::vector<std::pair<long long, long long>> items;
    if (!itemRow(fg, rest, objective, items) || items.empty()) continue;
    profit.clear();
    for (const auto& ka : items) profit.push_back({ka.first, -c * ka.second * sense});
    offset = sense * c * row.rhs;
    defined = true;
    objectiveRow = static_cast<std::size_t>(&row - rows.data());
    break;
  }
  if (!defined) {
    counts.finderNote = "objective is no linear sum of 0/1 variables";
    return counts;
  }
  // Profits of either sign: the relaxation complements the items it needs
  // to. Their positive and negative sums bound the propagator's profit.
  long long profitMax = 0, profitMin = 0;
  for (const auto& kp : profit) (kp.second > 0 ? profitMax : profitMin) += kp.second;
  if (profitMax > Int::Limits::max || profitMin < Int::Limits::min) {
    counts.finderNote = "objective range beyond Gecode's integer limits";
    return counts;
  }

  // The <= rows over (mostly) the objective's items that can bind: their
  // largest load (the positive weights) passes the capacity. Weights of either
  // sign, so ">=" rows (negated by MiniZinc) count too. Every weight and the
  // capacity within Gecode's int, as multiknapsack takes them.
  std::map<long long, int> column;  // item key -> position in x
  std::vector<long long> keys;
  for (const auto& kp : profit) {
    column.emplace(kp.first, static_cast<int>(keys.size()));
    keys.push_back(kp.first);
  }
  const long long nObjective = static_cast<long long>(keys.size());
  std::vector<std::vector<std::pair<long long, long long>>> found;
  std::vector<long long> capacity;
  std::vector<std::size_t> foundRow;
  for (const Row& row : rows) {
    if (row.equality) continue;
    std::vector<std::pair<long long, long long>> items;
    if (!itemRow(fg, row, objective, items)) continue;
    long long shared = 0, loadMax = 0;
    bool fits = row.rhs >= Int::Limits::min && row.rhs <= Int::Limits::max;
    for (const auto& kw : items) {
      if (kw.second > 0) loadMax += kw.second;
      fits = fits && kw.second >= Int::Limits::min && kw.second <= Int::Limits::max;
      if (column.count(kw.first) && column.at(kw.first) < nObjective) ++shared;
    }
    if (!fits || loadMax <= row.rhs) continue;
    if (shared < 2 || 2 * shared < nObjective) continue;
    found.push_back(std::move(items));
    foundRow.push_back(static_cast<std::size_t>(&row - rows.data()));
    capacity.push_back(row.rhs);
  }
  if (found.empty()) {
    counts.finderNote = "no <= row over the objective's variables";
    return counts;
  }
  for (const auto& items : found)
    for (const auto& kw : items)
      if (!column.count(kw.first)) {
        column.emplace(kw.first, static_cast<int>(keys.size()));
        keys.push_back(kw.first);
      }

  if (offset < Int::Limits::min || offset > Int::Limits::max) {
    counts.finderNote = "objective offset beyond Gecode's integer limits";
    return counts;
  }
  const int n = static_cast<int>(keys.size());
  const BoolVarArgs x = itemVars(fg, keys);
  IntVar objectiveVar = fg.iv[objective];
  IntVar profitVar = objectiveVar;
  if (sense != 1 || offset != 0) {
    profitVar = IntVar(fg, static_cast<int>(profitMin), static_cast<int>(profitMax));
    // sense*obj - P = offset, an identity of the model's own definition.
    linear(fg, IntArgs({static_cast<int>(sense), -1}), IntVarArgs({objectiveVar, profitVar}),
           IRT_EQ, static_cast<int>(offset));
  }
  std::vector<long long> p(n, 0);
  for (const auto& kp : profit) p[column.at(kp.first)] = kp.second;

  const int m = static_cast<int>(found.size());
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
  const bool multi = m > 1;
#else
  const bool multi = false;  // built without CLP: one relaxation per row
#endif
  if (m == 1 && replaceRows(fg, foundRow[0], objectiveRow, found[0], column, x, p, capacity[0],
                            profitVar, counts)) {
    counts.foundSingle = 1;
  } else if (!multi) {
    for (int i = 0; i < m; ++i) {
      std::vector<long long> w(n, 0);
      for (const auto& kw : found[i]) w[column.at(kw.first)] = kw.second;
      knapsackRelaxation(fg, w, p, x, capacity[i], profitVar);
    }
    counts.foundSingle = m;
  } else {
#ifdef TWINSIEVE_HAVE_MULTIKNAPSACK
    IntArgs pa(n), wa(m * n), ba(m);
    for (int j = 0; j < n; ++j) pa[j] = static_cast<int>(p[j]);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < n; ++j) wa[i * n + j] = 0;
      for (const auto& kw : found[i]) wa[i * n + column.at(kw.first)] = static_cast<int>(kw.second);
      ba[i] = static_cast<int>(capacity[i]);
    }
    // The model posts the rows and the objective's definition already.
    MultiknapsackOptions options;
    // When the finder steers the search: a first solution and the LP solved
    // again in the tree; the count branching (options.cardinality) measured slower.
    options.firstSolution = branching, options.refreshStep = branching ? 20 : 0, options.refreshCount = 3;
    options.sums = false;
    multiknapsack(fg, pa, wa, ba, x, profitVar, options, IPL_DEF);
    counts.foundMulti = 1;
#endif
  }
  counts.foundRows = m;
  if (m == 1) {
    std::vector<long long> w(n, 0);
    for (const auto& kw : found[0]) w[column.at(kw.first)] = kw.second;
    postRoot(fg, x, w, p, capacity[0], "finder", counts);
    counts.countRowLambda = knapsackCardinalityRow(
        fg, w, p, x, capacity[0], profitVar, counts.root[0] ? counts.rootProfit : LLONG_MIN);
  }
  if (branching) {
    std::vector<std::vector<long long>> w(static_cast<std::size_t>(m), std::vector<long long>(n, 0));
    for (int i = 0; i < m; ++i)
      for (const auto& kw : found[i]) w[i][column.at(kw.first)] = kw.second;
    postItemBranching(fg, x, p, w, capacity);
    counts.branching = "finder";
  }
  return counts;
}

// The global whose profit is the objective, its items' keys and its profits
// oriented to maximisation; null when there is none or an item is constant.
const GlobalKnapsack* objectiveGlobal(FlatZincSpace& fg, const std::vector<GlobalKnapsack>& globals,
                                      std::vector<long long>& keys, std::vector<long long>& p) {
  if (fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0) return nullptr;
  const long long sense = fg.method() == FlatZincSpace::MAX ? 1 : -1;
  for (const GlobalKnapsack& g : globals) {
    if (g.profit != fg.optVar()) continue;
    keys.clear();
    for (const Term& t : g.items) {
      long long key = 0;
      if (!itemKey(fg, t, -1, key)) return nullptr;
      keys.push_back(key);
    }
    p.resize(g.p.size());
    for (std::size_t j = 0; j < p.size(); ++j) p[j] = sense * g.p[j];
    return &g;
  }
  return nullptr;
}

}  // namespace

void deferRowPosting(bool defer) { deferRows = defer; }

KnapsackCounts findAndPost(FlatZincSpace& fg, bool enabled, bool branching, bool root,
                           bool replace) {
  std::vector<GlobalKnapsack> globals;
  globals.swap(recordedGlobals);
  rootEnabled = root;
  replacing = replace;
  KnapsackCounts counts = findRows(fg, enabled, branching);
  postDeferredRows(fg);
  const bool globalRoot = root && counts.root[0] == '\0';
  const bool globalBranching = branching && counts.branching[0] == '\0';
  if (!globalRoot && !globalBranching) return counts;
  // The objective is a knapsack global's profit: its items, by the global's
  // weights and profits, oriented to maximisation. Its root solution uses the
  // capacity the load has after the root propagation.
  std::vector<long long> keys, p;
  const GlobalKnapsack* g = objectiveGlobal(fg, globals, keys, p);
  if (!g) return counts;
  const BoolVarArgs x = itemVars(fg, keys);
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
      << "%%%mzn-stat: twinsieveFinder=\"" << (finderEnabled ? "on" : "off") << "\"\n"
      << "%%%mzn-stat: twinsieveBranching=\"" << (counts.branching[0] ? counts.branching : "none")
      << "\"\n";
  if (counts.finderNote[0] != '\0')
    out << "%%%mzn-stat: twinsieveFinderNote=\"" << counts.finderNote << "\"\n";
  out << "%%%mzn-stat: twinsieveRoot=\"" << (counts.root[0] ? counts.root : "none") << "\"\n"
      << "%%%mzn-stat: twinsieveRootProfit=" << counts.rootProfit << "\n"
      << "%%%mzn-stat: twinsieveRootCoreItems=" << counts.rootCore << "\n"
      << "%%%mzn-stat: twinsieveRootHeuristicTime=" << counts.rootSeconds << "\n"
      << "%%%mzn-stat: twinsieveCountRowLambda=" << counts.countRowLambda << "\n";
  out << "%%%mzn-stat-end" << std::endl;
}

}  // namespace fzn
}  // namespace twinsieve
