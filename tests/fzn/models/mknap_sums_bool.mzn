% mknap_sums_bool.mzn - plain sums over Boolean items, minimised: the cost of
% the items left out (the finder orients the objective and goes through
% bool2int aliases).
include "mknap_data.mzn";
array[1..n] of var bool: take;
constraint forall(i in 1..m)(sum(j in 1..n)(w[i, j] * take[j]) <= b[i]);
solve minimize sum(j in 1..n)(p[j] * (1 - take[j]));
output ["profit = \(sum(j in 1..n)(p[j] * bool2int(fix(take[j]))));\nx = \([bool2int(fix(t)) | t in take]);\n"];
