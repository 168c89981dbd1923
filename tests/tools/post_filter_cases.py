#!/usr/bin/env python3
"""Expected results of the post filters on points either side of their
boundaries, computed with Python floats (IEEE double) in the written order.
Prints the C++ case table of tests/generator_post_filters_test.cpp."""
import math

def in_range(v, lo, hi):
    return v >= lo and not v >= hi

def keep(kind, n, p):
    x, y, z, w = p
    if kind in ('x', 'y', 'z', 'w'):
        v = {'x': x, 'y': y, 'z': z, 'w': w}[kind]
        return in_range(v, n[0], n[1]), p
    if kind == 'plane' and len(n) == 5:
        a, b, c, lo, hi = n
        return in_range((y * b + x * a) + z * c, lo, hi), p
    if kind == 'plane':
        a, b, c, d, lo, hi = n
        return in_range((w * d + z * c) + (y * b + x * a), lo, hi), p
    if kind == 'radius3d':
        cx, cy, cz, lo, hi = n if len(n) == 5 else (0.0, 0.0, 0.0) + tuple(n)
        dx, dy, dz = x - cx, y - cy, z - cz
        return in_range(math.sqrt((dy * dy + dx * dx) + dz * dz), lo, hi), p
    if kind == 'radius4d':
        cx, cy, cz, cw, lo, hi = n if len(n) == 6 else (0.0, 0.0, 0.0, 0.0) + tuple(n)
        dx, dy, dz, dw = x - cx, y - cy, z - cz, w - cw
        return in_range(math.sqrt(((dy * dy + dx * dx) + dz * dz) + dw * dw), lo, hi), p
    if kind == 'stereographic':
        if w == 1.0 or math.isnan(w):
            return False, p
        s = 1.0 / (1.0 - w)
        return True, (x * s, y * s, z * s, w)
    raise ValueError(kind)

nan = float('nan')
cases = [
    ('x', [0, 1], (0.0, 5, 5, 5)), ('x', [0, 1], (1.0, 0, 0, 0)), ('x', [0, 1], (0.999, 0, 0, 0)),
    ('x', [0, 1], (-1e-300, 0, 0, 0)), ('x', [0, 1], (nan, 0, 0, 0)), ('x', [1, 1], (1.0, 0, 0, 0)),
    ('x', [2, 1], (1.5, 0, 0, 0)),
    ('y', [-1, 0.5], (9, -1.0, 9, 9)), ('y', [-1, 0.5], (0, 0.5, 0, 0)), ('y', [-1, 0.5], (0, 0.4999, 0, 0)),
    ('z', [0.25, 0.75], (0, 0, 0.25, 0)), ('z', [0.25, 0.75], (0, 0, 0.2499999, 0)), ('z', [0.25, 0.75], (0, 0, 0.75, 0)),
    ('w', [0, 1], (0, 0, 0, 0.0)), ('w', [0, 1], (0, 0, 0, 1.0)), ('w', [0, 1], (0, 0, 0, -0.1)),
    ('plane', [1, 1, 1, 0, 1], (0.0, 0.0, 0.0, 0)), ('plane', [1, 1, 1, 0, 1], (0.5, 0.25, 0.25, 0)),
    ('plane', [1, 1, 1, 0, 1], (0.5, 0.25, 0.2499, 0)), ('plane', [1, 1, 1, 0, 1], (-0.1, 0.05, 0.05, 7)),
    ('plane', [1, 1, 1, 0, 1], (0.1, 0.2, 0.7, 0)), ('plane', [0.5, -2, 3, -1, 1], (1.0, 0.75, 0.0, 0)),
    ('plane', [0, 0, 0, 1, 0, 1], (9, 9, 9, 0.5)), ('plane', [0, 0, 0, 1, 0, 1], (9, 9, 9, 1.0)),
    ('plane', [1, 1, 1, 1, 0, 2], (0.5, 0.5, 0.5, 0.5)), ('plane', [1, 1, 1, 1, 0, 2], (0.5, 0.5, 0.5, 0.49)),
    ('radius3d', [0, 1], (0.0, 0.0, 0.0, 0)), ('radius3d', [0, 1], (1.0, 0.0, 0.0, 0)),
    ('radius3d', [0, 1], (0.6, 0.8, 0.0, 0)), ('radius3d', [0, 1], (0.5, 0.5, 0.7, 0)),
    ('radius3d', [1, 2], (0.0, 0.0, 1.0, 0)), ('radius3d', [1, 2], (0.0, 0.0, 0.999, 0)),
    ('radius3d', [1, 2, 3, 0.5, 2], (1.0, 2.0, 3.5, 0)), ('radius3d', [1, 2, 3, 0.5, 2], (1.0, 2.4, 3.0, 0)),
    ('radius4d', [0, 1], (0.5, 0.5, 0.5, 0.5)), ('radius4d', [0, 1], (0.5, 0.5, 0.5, 0.4999)),
    ('radius4d', [1, 1, 1, 1, 0, 0.5], (1.0, 1.0, 1.0, 1.25)), ('radius4d', [1, 1, 1, 1, 0, 0.5], (1.0, 1.0, 1.0, 0.5)),
    ('stereographic', [], (1.0, 2.0, 3.0, 0.0)), ('stereographic', [], (1.0, -2.0, 3.0, 0.5)),
    ('stereographic', [], (1.0, 2.0, 3.0, 1.0)), ('stereographic', [], (1.0, 2.0, 3.0, nan)),
    ('stereographic', [], (0.1, 0.2, 0.3, -3.0)), ('stereographic', [], (0.1, 0.2, 0.3, 0.7)),
]

def num(v):
    if isinstance(v, float) and math.isnan(v):
        return 'NAN'
    return repr(float(v))

for kind, n, p in cases:
    kept, q = keep(kind, [float(v) for v in n], tuple(float(v) for v in p))
    print('    {"%s", {%s}, {%s}, %s, {%s}},' % (kind, ', '.join(num(v) for v in n), ', '.join(num(v) for v in p),
          'true' if kept else 'false', ', '.join(num(v) for v in q)))
