% budget_pairs_sat.mzn - budget_pairs.mzn as a satisfaction problem: every
% choice of value at least target (a threshold row with side rows).
include "mknap_data.mzn";
int: k;
int: target;
array[1..k] of int: pa;
array[1..k] of int: pb;
array[1..n] of var bool: pick;
constraint sum(j in 1..n)(w[1, j] * bool2int(pick[j])) <= b[1];
constraint forall(c in 1..k)(not (pick[pa[c]] /\ pick[pb[c]]));
constraint pick[1] \/ pick[2] \/ not pick[3];
constraint sum(j in 1..n)(p[j] * bool2int(pick[j])) >= target;
solve satisfy;
output ["profit = \(sum(j in 1..n)(p[j] * bool2int(fix(pick[j]))));\npick = \(pick);\n"];
