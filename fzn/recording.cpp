// recording.cpp - the recording posters: Gecode's posters of the linear rows
// and clauses the finder reads, wrapped so that each row is recorded (and,
// when it can wait, deferred) as the parser posts it; the native constraint
// twinsieve_knapsack added beside them; the deferred rows posted afterwards.
#include "fzn/recording.h"

#include "fzn/globals.h"

#include <gecode/flatzinc/registry.hh>

#include <map>
#include <utility>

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
  bool (*read)(const ConExpr&, bool, Row&);
};
constexpr int kWrapped = 6;
constexpr Wrapped wrapped[kWrapped] = {
    {"int_lin_le", false, &readRow},     {"int_lin_eq", true, &readRow},
    {"bool_lin_le", false, &readRow},    {"bool_lin_eq", true, &readRow},
    {"bool_clause", false, &readClause}, {"array_bool_or", false, &readOr}};

// The posters Gecode registered under the wrapped names, as the recording
// posters found them when they took their place; fixed from then on.
struct Originals {
  Registry::poster poster[kWrapped] = {};
};
const Originals& originals();

// Whether a row can wait for the finder: variables in it, its constant
// within int, and annotations that are atoms (the propagation level, kept)
// or defines_var (which the posters do not read).
bool deferrable(const Row& row, AST::Node* ann, std::vector<std::string>& atoms) {
  if (row.terms.empty() || row.rhs < Int::Limits::min || row.rhs > Int::Limits::max) return false;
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
  RecordingSpace* fg = recordingOf(s);
  Row row;
  if (fg && wrapped[K].read(ce, wrapped[K].equality, row)) {
    Deferral d;
    d.poster = K;
    d.deferred = !row.clause && fg->deferRows && deferrable(row, ann, d.atoms);
    fg->recorded.rows.push_back(std::move(row));
    fg->recorded.deferrals.push_back(std::move(d));
    if (fg->recorded.deferrals.back().deferred) return;
  }
  originals().poster[K](s, ce, ann);
}

// Takes the wrapped names' posters from Gecode's registry, puts the
// recording ones in their place and adds twinsieve_knapsack.
Originals install() {
  Registry& reg = registry();
  PosterMap& map = reg.*registryMap(RegistryMapTag());
  static constexpr Registry::poster wrappers[kWrapped] = {
      &recordingPoster<0>, &recordingPoster<1>, &recordingPoster<2>,
      &recordingPoster<3>, &recordingPoster<4>, &recordingPoster<5>};
  Originals o;
  for (int k = 0; k < kWrapped; ++k) {
    auto it = map.find(wrapped[k].name);
    if (it == map.end()) continue;
    o.poster[k] = it->second;
    it->second = wrappers[k];
  }
  reg.add("twinsieve_knapsack", &postKnapsack);
  return o;
}

const Originals& originals() {
  static const Originals o = install();
  return o;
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
  originals().poster[d.poster](fg, ce, ann);
}

}  // namespace

RecordingSpace::RecordingSpace(Rnd& rnd, bool defer) : FlatZincSpace(rnd), deferRows(defer) {
  originals();
}

RecordingSpace* recordingOf(FlatZincSpace& s) { return dynamic_cast<RecordingSpace*>(&s); }

void postDeferredRows(RecordingSpace& fg) {
  RecordedModel& rec = fg.recorded;
  for (std::size_t k = 0; k < rec.rows.size(); ++k) {
    const Deferral& d = rec.deferrals[k];
    if (d.deferred && !d.replaced && !fg.failed()) postRow(fg, rec.rows[k], d);
  }
  rec.rows.clear();
  rec.deferrals.clear();
}

}  // namespace fzn
}  // namespace twinsieve
