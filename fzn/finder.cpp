// finder.cpp - the finder proper: the model's rows over 0/1 items as <= rows,
// the profits (the objective's definition, threshold rows), the selection of
// each profit's capacity and side rows, and the objective's global.
#include "fzn/finder.h"

#include <algorithm>
#include <string>

namespace twinsieve {
namespace fzn {
namespace {

using namespace Gecode;
using namespace Gecode::FlatZinc;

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

// The profit's capacity rows (those that pair with it) and side rows (the
// others over the knapsack's items, while the LP stays within maxLpCells).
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

}  // namespace

Found findKnapsacks(FlatZincSpace& fg, const std::vector<Row>& rows) {
  Found found;
  Profit objective;
  const char* objectiveNote = "";
  const bool hasObjective = objectiveProfit(fg, rows, objective, objectiveNote);
  const int objectiveVar = hasObjective ? fg.optVar() : -1;
  found.le = lessRows(fg, rows, objectiveVar, found.rowsBeyondLimits);

  std::vector<Profit> profits;
  long long lo = 0, hi = 0;
  if (hasObjective) {
    if (profitRange(objective, lo, hi)) profits.push_back(objective);
    else objectiveNote = "objective range beyond Gecode's integer limits";
  }
  for (Profit& t : thresholdProfits(found.le)) {
    if (!profitRange(t, lo, hi)) ++found.rowsBeyondLimits;
    else if (t.threshold <= hi) profits.push_back(std::move(t));
  }
  long long thresholds = 0;
  for (const Profit& pr : profits) {
    if (!pr.objective && thresholds >= maxThresholdKnapsacks) break;
    Selection sel = selectRows(pr, found.le);
    if (sel.capacity.empty()) continue;
    if (!pr.objective) ++thresholds;
    FoundKnapsack k;
    k.profit = pr;
    profitRange(pr, k.lo, k.hi);
    k.rows = std::move(sel);
    found.knapsacks.push_back(std::move(k));
  }
  found.note = !profits.empty()                ? "no <= row over the profit's variables"
               : found.rowsBeyondLimits > 0    ? "rows beyond Gecode's integer limits"
               : objectiveNote[0] != '\0'      ? objectiveNote
                                               : "no objective or threshold row over 0/1 variables";
  return found;
}

std::vector<std::pair<int, int>> conflictPairs(const Selection& sel,
                                               const std::map<long long, int>& column) {
  std::vector<std::pair<int, int>> out;
  for (const LeRow* r : sel.side)
    if (r->items.size() == 2 && r->rhs == 1 && r->items[0].second == 1 && r->items[1].second == 1)
      out.push_back({column.at(r->items[0].first), column.at(r->items[1].first)});
  return out;
}

const GlobalKnapsack* objectiveGlobal(FlatZincSpace& fg, const std::vector<GlobalKnapsack>& globals,
                                      std::vector<long long>& keys, std::vector<long long>& p) {
  if (fg.method() == FlatZincSpace::SAT || !fg.optVarIsInt() || fg.optVar() < 0) return nullptr;
  const long long sense = fg.method() == FlatZincSpace::MAX ? 1 : -1;
  for (const GlobalKnapsack& g : globals) {
    if (g.profit != fg.optVar()) continue;
    keys.clear();
    if (g.bits.size() == 0) {
      for (const Term& t : g.items) {
        long long key = 0;
        if (!itemKey(fg, t, -1, key)) return nullptr;
        keys.push_back(key);
      }
    }
    p.resize(g.p.size());
    for (std::size_t j = 0; j < p.size(); ++j) p[j] = sense * g.p[j];
    return &g;
  }
  return nullptr;
}

}  // namespace fzn
}  // namespace twinsieve
