% fzn_knapsack.mzn - twinsieve's knapsack as a native FlatZinc constraint.
% When every item has a domain within 0..1 the global goes to the native
% twinsieve_knapsack (load W = sum w*x, profit P = sum p*x, with the
% propagator's pruning); otherwise to the standard decomposition, unchanged.

predicate twinsieve_knapsack(array[int] of int: w, array[int] of int: p,
                             array[int] of var int: x, var int: W, var int: P);

predicate fzn_knapsack(array[int] of int: w, array[int] of int: p,
                       array[int] of var int: x, var int: W, var int: P) =
    if forall (i in index_set(x)) (lb(x[i]) >= 0 /\ ub(x[i]) <= 1) then
        twinsieve_knapsack(w, p, x, W, P)
    else
        forall (i in index_set(x)) (x[i] >= 0) /\
        W >= 0 /\ P >= 0 /\
        P = sum(i in index_set(p)) (x[i]*p[i]) /\
        W = sum(i in index_set(w)) (x[i]*w[i])
    endif;
