% budget_pairs.mzn - capital budgeting: one budget row (row 1 of the data)
% over 0/1 projects, k pairs of projects that exclude each other and one
% clause; the pairs and the clause join the surrogate's LP as side rows.
include "mknap_data.mzn";
int: k;
array[1..k] of int: pa;
array[1..k] of int: pb;
array[1..n] of var bool: pick;
constraint sum(j in 1..n)(w[1, j] * bool2int(pick[j])) <= b[1];
constraint forall(c in 1..k)(not (pick[pa[c]] /\ pick[pb[c]]));
constraint pick[1] \/ pick[2] \/ not pick[3];
solve maximize sum(j in 1..n)(p[j] * bool2int(pick[j]));
output ["profit = \(sum(j in 1..n)(p[j] * bool2int(fix(pick[j]))));\npick = \(pick);\n"];
