#!/usr/bin/env python3
"""Expected flame block sums, with Python floats in the block's order: each
enclosed transform on its own copy of the incoming point, x, y, z, w summed with
the weights (the last weight serving every further transform). The enclosed
transforms of the test are T(f, t): every coordinate v becomes v * f + t; a
skip entry passes the next transforms over and adds the unchanged point.
Prints the C++ table of tests/generator_flame_block_test.cpp."""

P = (0.3, -0.7, 1.1, 0.25)
T1, T2, T3 = (2.0, 0.0), (1.0, 1.0), (-0.5, 0.125)

def t(tr, p):
    f, c = tr
    return tuple(v * f + c for v in p)

def block(weights, items, p):
    """items: ('t', tr) | ('skip', n) | ('block', weights, items)."""
    weights = weights or [1.0]
    s = [0.0, 0.0, 0.0, 0.0]
    k = 0
    i = 0
    while i < len(items):
        it = items[i]
        skip = 0
        if it[0] == 't':
            c = t(it[1], p)
        elif it[0] == 'skip':
            c = p
            skip = it[1]
        else:
            c = block(it[1], it[2], p)
        g = weights[k]
        s = [s[0] + c[0] * g, s[1] + c[1] * g, s[2] + c[2] * g, s[3] + c[3] * g]
        if k < len(weights) - 1:
            k += 1
        i += 1 + skip
    return tuple(s)

cases = [
    ('two transforms, no weights', [], [('t', T1), ('t', T2)]),
    ('weights 0.5, 0.5 over three', [0.5, 0.5], [('t', T1), ('t', T2), ('t', T3)]),
    ('more weights than transforms', [0.25, 2.0, 7.0, 9.0], [('t', T1), ('t', T3)]),
    ('nothing enclosed', [3.0], []),
    ('nested block counts once', [0.5, 3.0], [('t', T1), ('block', [2.0], [('t', T2), ('t', T3)]), ('t', T3)]),
    ('passed-over transforms take no weight', [0.5, 4.0, 8.0], [('skip', 1), ('t', T2), ('t', T3)]),
]
for name, w, items in cases:
    r = block(w, items, P)
    print('    {"%s", {%s}},' % (name, ', '.join(repr(v) for v in r)))
