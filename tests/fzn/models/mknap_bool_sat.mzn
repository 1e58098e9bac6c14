% mknap_bool_sat.mzn - mknap_sums_bool.mzn as a satisfaction problem: the
% threshold bounds the cost of the items left out from above, over bool2int
% aliases (a threshold row with the other sign).
include "mknap_data.mzn";
int: target;
array[1..n] of var bool: take;
constraint forall(i in 1..m)(sum(j in 1..n)(w[i, j] * take[j]) <= b[i]);
constraint sum(j in 1..n)(p[j] * (1 - take[j])) <= sum(p) - target;
solve satisfy;
output ["profit = \(sum(j in 1..n)(p[j] * bool2int(fix(take[j]))));\nx = \([bool2int(fix(t)) | t in take]);\n"];
