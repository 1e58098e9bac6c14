// ordered.cpp - items branched in a given order, each to its first value
// first: on Gecode's own view-value brancher without a limit, on a brancher
// of its own that counts the second alternatives with one.
#include "gecode/branch/ordered.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace twinsieve {
namespace detail {
namespace {

using namespace Gecode;

// The items in order with a budget of second alternatives, which each copy
// carries for its own path. The order and the values are shared by every
// copy and never change.
class LimitedBrancher : public Brancher {
  ViewArray<Int::BoolView> x;
  std::shared_ptr<const std::vector<int>> order;
  std::shared_ptr<const std::vector<int>> first;  // by item
  int left;

  class ItemChoice : public Choice {
   public:
    int item, value;
    ItemChoice(const Brancher& b, unsigned int alternatives, int item0, int value0)
        : Choice(b, alternatives), item(item0), value(value0) {}
    void archive(Archive& e) const override {
      Choice::archive(e);
      e << alternatives() << item << value;
    }
  };

 public:
  LimitedBrancher(Home home, ViewArray<Int::BoolView>& x0,
                  std::shared_ptr<const std::vector<int>> order0,
                  std::shared_ptr<const std::vector<int>> first0, int left0)
      : Brancher(home), x(x0), order(std::move(order0)), first(std::move(first0)), left(left0) {
    home.notice(*this, AP_DISPOSE);
  }
  LimitedBrancher(Space& home, LimitedBrancher& o)
      : Brancher(home, o), order(o.order), first(o.first), left(o.left) {
    x.update(home, o.x);
  }
  Actor* copy(Space& home) override { return new (home) LimitedBrancher(home, *this); }
  size_t dispose(Space& home) override {
    home.ignore(*this, AP_DISPOSE);
    order.~shared_ptr<const std::vector<int>>();
    first.~shared_ptr<const std::vector<int>>();
    (void)Brancher::dispose(home);
    return sizeof(*this);
  }
  bool status(const Space&) const override {
    for (int j : *order)
      if (!x[j].assigned()) return true;
    return false;
  }
  const Choice* choice(Space&) override {
    for (int j : *order)
      if (!x[j].assigned())
        return new ItemChoice(*this, left > 0 ? 2 : 1, j, (*first)[static_cast<std::size_t>(j)]);
    GECODE_NEVER;
    return nullptr;
  }
  const Choice* choice(const Space&, Archive& e) override {
    unsigned int alternatives;
    int item, value;
    e >> alternatives >> item >> value;
    return new ItemChoice(*this, alternatives, item, value);
  }
  ExecStatus commit(Space& home, const Choice& c0, unsigned int a) override {
    const ItemChoice& c = static_cast<const ItemChoice&>(c0);
    if (a == 1) --left;
    return me_failed(x[c.item].eq(home, a == 0 ? c.value : 1 - c.value)) ? ES_FAILED : ES_OK;
  }
  void print(const Space&, const Choice& c0, unsigned int a, std::ostream& out) const override {
    const ItemChoice& c = static_cast<const ItemChoice&>(c0);
    out << "x[" << c.item << "] = " << (a == 0 ? c.value : 1 - c.value);
  }
};

}  // namespace

void branchInOrder(Home home, const BoolVarArgs& x, const std::vector<int>& order,
                   const std::vector<int>& first, int discrepancies) {
  if (discrepancies >= 0) {
    GECODE_POST;
    auto values = std::make_shared<std::vector<int>>(first);
    if (values->empty()) values->assign(static_cast<std::size_t>(x.size()), 1);
    ViewArray<Int::BoolView> xv(home, x);
    (void)new (home) LimitedBrancher(home, xv, std::make_shared<const std::vector<int>>(order),
                                     std::move(values), discrepancies);
    return;
  }
  BoolVarArgs ordered;
  for (int j : order) ordered << x[j];
  if (first.empty()) {
    branch(home, ordered, BOOL_VAR_NONE(), BOOL_VAL_MAX());
    return;
  }
  // By place in the ordered array, as Gecode's value function is asked.
  auto value = std::make_shared<std::vector<int>>();
  value->reserve(order.size());
  for (int j : order) value->push_back(first[static_cast<std::size_t>(j)]);
  branch(home, ordered, BOOL_VAR_NONE(), BOOL_VAL([value](const Space&, BoolVar, int i) {
           return (*value)[static_cast<std::size_t>(i)];
         }));
}

}  // namespace detail
}  // namespace twinsieve
