#!/usr/bin/env python3
"""Reference values for the classic variations (in space and on planes) and the
shape transforms, computed with Python floats (IEEE double, the platform libm)
straight from the formulas, and the xorshift generator they draw from.

  classic_variations_reference.py space|plane|shape  -> the case tables of
      tests/generator_classic_variations_test.cpp,
      tests/generator_classic_plane_variations_test.cpp and
      tests/generator_shape_transforms_test.cpp
  classic_variations_reference.py bank   -> the sphere keys of the end-to-end
      script in tests/e2e_classic_variations_bank_test.cpp
"""
import math
import sys

PI = 3.141592653589793
INV_PI = 0.3183098861837907
EPS = 1e-5
START = 88172645463325252
MASK = (1 << 64) - 1


class Rng:
    def __init__(self, state=START):
        self.state = state

    def next(self):
        s = self.state
        s ^= (s << 13) & MASK
        s ^= s >> 7
        s ^= (s << 17) & MASK
        self.state = s
        return s

    def uniform(self):
        s = self.next()
        if s >> 63:
            d = float(s - (1 << 64)) + 18446744073709551616.0
        else:
            d = float(s)
        return d * 5.421010862427522e-20


def cube(v):
    return v * v * v


# ---- space forms: (x, y, z, params, rng) -> (x, y, z)

def s_power(x, y, z, e):
    s = x * x + y * y + z * z
    if s < 0.0001:
        return x, y, z
    r = math.sqrt(s)
    cz = z / r
    p = math.pow(r, e)
    nz = cz * p
    planar = x * x + y * y
    if planar == 0.0:
        return x, y, nz
    k = math.sqrt(1 - cz * cz) * p * (1 / math.sqrt(planar))
    return k * x, k * y, nz


def s_sinusoidal(x, y, z):
    return math.sin(x), math.sin(y), math.sin(z)


def s_asinusoidal(x, y, z):
    def c(v):
        v = -1.0 if math.isnan(v) else max(v, -1.0)
        return math.asin(min(v, 1.0))
    return c(x), c(y), c(z)


def s_spherical(x, y, z):
    k = 1 / (x * x + y * y + z * z + EPS)
    return x * k, y * k, z * k


def s_swirl(x, y, z):
    q = x * x + y * y + z * z
    sr, cr = math.sin(q), math.cos(q)
    return x * sr - y * cr, y * sr + x * cr, x * cr - z * sr


def rab(x, y, z):
    return math.sqrt(x * x + y * y + z * z), math.atan2(y, x), math.atan2(z, x)


def s_horseshoe(x, y, z):
    r = math.sqrt(x * x + y * y + z * z)
    k = 1 / (r + EPS)
    return (x - y) * (x + y) * k, 2 * x * y * k, (x - z) * (x + z) * k


def s_polar(x, y, z):
    r, a, b = rab(x, y, z)
    return a * INV_PI, r - 1, b * INV_PI


def s_handkerchief(x, y, z):
    r, a, b = rab(x, y, z)
    return math.sin(a + r) * r, math.cos(a - r) * r, math.sin(b + r) * r


def s_heart(x, y, z):
    r, a, b = rab(x, y, z)
    t = a * math.sqrt(x * x + y * y)
    return math.sin(t) * r, -math.cos(t) * r, -math.cos(b * math.sqrt(x * x + z * z)) * r


def s_disc(x, y, z):
    r, a, b = rab(x, y, z)
    d = r * PI
    return math.sin(d) * (a * INV_PI), math.cos(d) * (a * INV_PI), math.cos(d) * (b * INV_PI)


def s_spiral(x, y, z):
    r, a, b = rab(x, y, z)
    q = r + EPS
    k = 1 / q
    return (math.cos(a) + math.sin(q)) * k, (math.sin(a) - math.cos(q)) * k, (math.cos(b) + math.sin(q)) * k


def s_hyperbolic(x, y, z):
    r, a, b = rab(x, y, z)
    q = r + EPS
    k = 1 / q
    return math.sin(a) * k, math.cos(a) * q, math.sin(b) * k


def s_diamond(x, y, z):
    r, a, b = rab(x, y, z)
    return math.sin(a) * math.cos(r), math.sin(r) * math.cos(a), math.sin(b) * math.cos(r)


def s_ex(x, y, z):
    r, a, b = rab(x, y, z)
    e1, e2 = cube(math.sin(r + a)), cube(math.cos(a - r))
    e3, e4 = cube(math.sin(r + b)), cube(math.cos(b - r))
    return (e2 + e1) * r, (e1 - e2) * r, (e3 - e4) * r


def s_julia(x, y, z):
    r, a, b = rab(x, y, z)
    q = math.sqrt(r)
    return math.cos(a / 2) * q, math.sin(a / 2) * q, math.sin(b / 2) * q


def s_bent(x, y, z):
    xn, yn = not (x >= 0), not (y >= 0)
    if xn and yn:
        return x * 2, y * 0.5, z
    if xn:
        return x * 2, y, z * 2
    if yn:
        return x, y * 0.5, z * 0.5
    return x, y, z


def s_waves(x, y, z, amplitude, wavelength):
    k = 1 / (wavelength * wavelength)
    w = amplitude
    return x + w * math.sin(y * k), y + w * math.sin(x * k), z + w * math.sin(z * k)


def s_fisheye(x, y, z):
    k = 2 / (math.sqrt(x * x + y * y + z * z) + 1)
    return y * k, x * k, z * k


def s_popcorn(x, y, z, s):
    return (x - s * math.sin(math.tan(3 * y) + y), y - s * math.sin(math.tan(3 * z) + z),
            z - s * math.sin(math.tan(3 * x) + x))


def s_exponential(x, y, z):
    return (math.cos(PI * y) * math.exp(x - 1), math.sin(PI * y) * math.exp(x - 1),
            math.sin(PI * z) * math.exp(y - 1))


def s_cosine(x, y, z):
    return math.cosh(y) * math.cos(PI * x), -(math.sinh(y) * math.sin(PI * x)), math.sin(x)


# ---- plane formulas: (a, b, params, rng) -> (a, b)

def r2(a, b):
    return math.sqrt(a * a + b * b)


def p_power(a, b, rng):
    q = r2(a, b) + EPS
    k = 1 / q
    p = math.pow(q, k * a)
    return k * b * p, k * a * p


def p_sinusoidal(a, b, rng):
    return math.sin(a), math.sin(b)


def p_spherical(a, b, rng):
    k = 1 / (a * a + b * b + EPS)
    return a * k, b * k


def p_swirl(a, b, rng):
    sr, cr = math.sin(a * a + b * b), math.cos(a * a + b * b)
    return a * sr - b * cr, a * cr + b * sr


def p_horseshoe(a, b, rng):
    k = 1 / (r2(a, b) + EPS)
    return (a - b) * (a + b) * k, a * 2 * b * k


def p_polar(a, b, rng):
    return math.atan2(a, b) * INV_PI, r2(a, b) - 1


def p_handkerchief(a, b, rng):
    r, A = r2(a, b), math.atan2(a, b)
    return math.sin(r + A) * r, math.cos(A - r) * r


def p_heart(a, b, rng):
    r = r2(a, b)
    t = math.atan2(a, b) * r
    return math.sin(t) * r, -(math.cos(t) * r)


def p_disc(a, b, rng):
    r = r2(a, b)
    d, g = r * PI, math.atan2(a, b) * INV_PI
    return math.sin(d) * g, math.cos(d) * g


def p_spiral(a, b, rng):
    q = r2(a, b) + EPS
    k = 1 / q
    return (k * b + math.sin(q)) * k, (k * a - math.cos(q)) * k


def p_hyperbolic(a, b, rng):
    q = r2(a, b) + EPS
    k = 1 / q
    return k * a * k, k * b * q


def p_diamond(a, b, rng):
    q = r2(a, b) + EPS
    k = 1 / q
    return math.cos(q) * (k * a), math.sin(q) * (k * b)


def p_ex(a, b, rng):
    r, A = r2(a, b), math.atan2(a, b)
    e1, e2 = cube(math.sin(A + r)), cube(math.cos(A - r))
    return (e2 + e1) * r, (e1 - e2) * r


def p_julia(a, b, rng):
    u = rng.uniform()
    n = float(math.trunc(2 * u))
    h = math.atan2(a, b) * 0.5 + n * PI
    q = math.sqrt(r2(a, b))
    return math.cos(h) * q, math.sin(h) * q


def p_bent(a, b, rng):
    return (a if a >= 0 else a * 2), (b if b >= 0 else b * 0.5)


def p_waves(a, b, rng, amp_a, amp_b, period_a, period_b):
    return (a + amp_a * math.sin(b / (period_a * period_a + EPS)),
            b + amp_b * math.sin(a / (period_b * period_b + EPS)))


def p_fisheye(a, b, rng):
    r = r2(a, b)
    big_r = (1 / (r + 1)) * 2 * r
    k = 1 / (r + EPS)
    return k * b * big_r, k * a * big_r


def p_popcorn(a, b, rng, sa, sb):
    return a + sa * math.sin(math.tan(3 * b)), b + sb * math.sin(math.tan(3 * a))


def p_exponential(a, b, rng):
    g = math.exp(a - 1)
    return math.cos(PI * b) * g, math.sin(PI * b) * g


def p_cosine(a, b, rng):
    return math.cosh(b) * math.cos(PI * a), -(math.sinh(b) * math.sin(PI * a))


# ---- shape transforms

def foci(x, y, z, rng):
    e = math.exp(x) * 0.5
    n = 0.25 / e
    k = 1 / (n + e - math.cos(y) * math.cos(z))
    return (e - n) * k, math.sin(y) * k, math.sin(z) * k


def gnarl(x, y, z, rng, A, B, P, N, S):
    for _ in range(16):
        ny = y - A * math.sin(B * math.sin(N * z + P * x + S * y) + x)
        nz = z - A * math.sin(B * math.sin(P * y + N * x + S * z) + y)
        nx = x - A * math.sin(B * math.sin(P * z + N * y + S * x) + z)
        x, y, z = nx, ny, nz
    return x, y, z


def waves2(x, y, z, rng, fx, fy, fz, ax, ay, az):
    return x + ax * math.sin(fx * y), y + ay * math.sin(fy * z), z + az * math.sin(fz * x)


def cube_tf(x, y, z, rng, sx, sy, sz):
    u1 = rng.uniform()
    u2 = rng.uniform()
    u3 = rng.uniform()
    return x + (u1 - 0.5) * sx, y + (u2 - 0.5) * sy, z + (u3 - 0.5) * sz


PLANES = {1: (0, 1), 2: (0, 2), 3: (1, 2)}


def on_plane(formula, plane, *params):
    ia, ib = PLANES[plane]

    def apply(x, y, z, rng):
        v = [x, y, z]
        v[ia], v[ib] = formula(v[ia], v[ib], rng, *params)
        return tuple(v)
    return apply


def in_space(formula, *params):
    return lambda x, y, z, rng: formula(x, y, z, *params)


# ---- the case table

SPACE = [  # keyword id, numbers, formula
    ("power", [2.5], s_power), ("power", [-0.75], s_power), ("sinusoidal", [], s_sinusoidal),
    ("asinusoidal", [], s_asinusoidal), ("spherical", [], s_spherical), ("swirl", [], s_swirl),
    ("horseshoe", [], s_horseshoe), ("polar", [], s_polar), ("handkerchief", [], s_handkerchief),
    ("heart", [], s_heart), ("disc", [], s_disc), ("spiral", [], s_spiral),
    ("hyperbolic", [], s_hyperbolic), ("diamond", [], s_diamond), ("ex", [], s_ex), ("julia", [], s_julia),
    ("bent", [], s_bent), ("waves", [0.3, 0.8], s_waves), ("fisheye", [], s_fisheye),
    ("popcorn", [0.4], s_popcorn), ("exponential", [], s_exponential), ("cosine", [], s_cosine),
]
PLANE = [
    ("power", [], p_power), ("sinusoidal", [], p_sinusoidal), ("spherical", [], p_spherical),
    ("swirl", [], p_swirl), ("horseshoe", [], p_horseshoe), ("polar", [], p_polar),
    ("handkerchief", [], p_handkerchief), ("heart", [], p_heart), ("disc", [], p_disc),
    ("spiral", [], p_spiral), ("hyperbolic", [], p_hyperbolic), ("diamond", [], p_diamond),
    ("ex", [], p_ex), ("julia", [], p_julia), ("bent", [], p_bent),
    ("waves", [0.3, -0.2, 0.7, 1.3], p_waves), ("fisheye", [], p_fisheye),
    ("popcorn", [0.15, -0.35], p_popcorn), ("exponential", [], p_exponential), ("cosine", [], p_cosine),
]
SHAPES = [
    ("foci", [], lambda *p: foci), ("gnarl", [0.3, 1.7, 0.6, -0.4, 0.9], lambda *p: gnarl),
    ("waves2", [1.5, -2.0, 0.8, 0.25, 0.5, -0.3], lambda *p: waves2), ("cube", [0.5, 2.0, -1.5], lambda *p: cube_tf),
]
POINTS = [(0.3, -0.7, 1.2), (-1.1, 0.4, -0.25), (0.05, 0.9, 0.6), (-0.6, -1.3, -0.8)]


def literal(v):
    if math.isnan(v):
        return "NAN"
    if math.isinf(v):
        return "INFINITY" if v > 0 else "-INFINITY"
    return v.hex()


def seeds_for_julia():
    """Two start states: the first draw after one is below 0.5, after the other not."""
    rng = Rng()
    low = high = None
    while low is None or high is None:
        s = rng.state
        u = Rng(s).uniform()
        if u < 0.5 and low is None:
            low = s
        if u >= 0.5 and high is None:
            high = s
        rng.next()
    return low, high


def case_line(keyword, plane, numbers, seed, point, fn):
    rng = Rng(seed)
    out = fn(*point, rng)
    draws = 0
    s = seed
    while s != rng.state:
        s = Rng(s).next()
        draws += 1
    nums = ", ".join(literal(float(n)) for n in numbers)
    return ("    {id_%s, %d, {%s}, %dULL, {%s}, {%s}, %d}," %
            (keyword, plane, nums, seed, ", ".join(literal(float(v)) for v in point),
             ", ".join(literal(v) for v in out), draws))


def print_space():
    for keyword, numbers, f in SPACE:
        for point in POINTS:
            print(case_line(keyword, 0, numbers, START, point, in_space(f, *numbers)))
    print("    // Edge points.")
    edges = [
        ("power", [2.0], (3.0, 0.0, 4.0), in_space(s_power, 2.0)),
        ("power", [2.0], (0.001, 0.002, 0.003), in_space(s_power, 2.0)),
        ("power", [2.0], (0.0, 0.0, -0.5), in_space(s_power, 2.0)),
        ("fisheye", [], (1.0, 2.0, 2.0), in_space(s_fisheye)),
        ("bent", [], (-1.0, -1.0, 4.0), in_space(s_bent)),
        ("bent", [], (1.0, -2.0, 4.0), in_space(s_bent)),
        ("bent", [], (-1.0, 2.0, 4.0), in_space(s_bent)),
        ("bent", [], (-0.0, -2.0, 4.0), in_space(s_bent)),
        ("julia", [], (0.0, 4.0, 0.0), in_space(s_julia)),
        ("asinusoidal", [], (2.0, -3.0, 0.5), in_space(s_asinusoidal)),
        ("asinusoidal", [], (float("nan"), 0.25, -0.0), in_space(s_asinusoidal)),
        ("cosine", [], (0.5, 0.0, 7.0), in_space(s_cosine)),
        ("waves", [0.0, 2.0], (0.3, -0.7, 1.2), in_space(s_waves, 0.0, 2.0)),
    ]
    for keyword, numbers, point, fn in edges:
        print(case_line(keyword, 0, numbers, START, point, fn))


def print_plane():
    low, high = seeds_for_julia()
    for keyword, numbers, f in PLANE:
        for plane in (1, 2, 3):
            for i, point in enumerate(POINTS[:3]):
                seed = (low, high, START)[i] if keyword == "julia" else START
                print(case_line(keyword, plane, numbers, seed, point, on_plane(f, plane, *numbers)))
    print("    // popcorn with one number and a plane word: both strengths are that number.")
    for plane in (1, 2, 3):
        print(case_line("popcorn", plane, [0.45], START, POINTS[0], on_plane(p_popcorn, plane, 0.45, 0.45)))
    print("    // Edge points.")
    plane_edges = [
        ("polar", 1, (0.0, 2.0, 5.0)), ("polar", 1, (2.0, 0.0, 5.0)), ("fisheye", 1, (0.0, 1.0, 5.0)),
        ("bent", 1, (-1.0, -4.0, 5.0)), ("bent", 2, (-0.0, 5.0, float("nan"))), ("julia", 1, (0.0, 0.0, 5.0)),
        ("julia", 3, (5.0, 0.0, 0.0)),
    ]
    formulas = dict((k, f) for k, _, f in PLANE)
    for keyword, plane, point in plane_edges:
        print(case_line(keyword, plane, [], START, point, on_plane(formulas[keyword], plane)))


def print_shape():
    for keyword, numbers, make in SHAPES:
        for point in POINTS[:3]:
            f = make()
            print(case_line(keyword, 0, numbers, START, point, lambda x, y, z, rng: f(x, y, z, rng, *numbers)))
    print("    // Edge points.")
    edges = [
        ("foci", [], (1.0, 0.0, 0.0), lambda x, y, z, rng: foci(x, y, z, rng)),
        ("cube", [0.0, 0.0, 0.0], (0.3, -0.7, 1.2), lambda x, y, z, rng: cube_tf(x, y, z, rng, 0.0, 0.0, 0.0)),
        ("cube", [2.0, 0.0, 0.0], (0.3, -0.7, 1.2), lambda x, y, z, rng: cube_tf(x, y, z, rng, 2.0, 0.0, 0.0)),
        ("gnarl", [0.0, 1.7, 0.6, -0.4, 0.9], (0.3, -0.7, 1.2),
         lambda x, y, z, rng: gnarl(x, y, z, rng, 0.0, 1.7, 0.6, -0.4, 0.9)),
        ("waves2", [1.5, -2.0, 0.8, 0.0, 0.0, 0.0], (0.3, -0.7, 1.2),
         lambda x, y, z, rng: waves2(x, y, z, rng, 1.5, -2.0, 0.8, 0.0, 0.0, 0.0)),
    ]
    for keyword, numbers, point, fn in edges:
        print(case_line(keyword, 0, numbers, START, point, fn))


# ---- the end-to-end run: the script of the bank test, its chaos game by hand.
# Four maps of weight 1 (a, b, c, d); scale then translate is x * s + t.
#   xform a: swirl xz / julia xy / scale 0.5
#   xform b: popcorn yz, 0.1, 0.2 / cube 0.05, 0.1, 0.02 / scale 0.6 / translate 0.5, 0, 0
#   xform c: bent yz / waves xy, 0.2, 0.1, 0.5, 0.7 / gnarl 0.1, 1, 0.5, 0.3, 0.2 / scale 0.5 /
#            translate 0, 0.5, 0
#   xform d: handkerchief yz / sinusoidal / power xz / waves2 1, 2, 3, 0.1, 0.1, 0.1 / scale 0.5 /
#            translate 0, 0, 0.5

MAPS = [
    [on_plane(p_swirl, 2), on_plane(p_julia, 1), in_space(lambda x, y, z: (x * 0.5, y * 0.5, z * 0.5))],
    [on_plane(p_popcorn, 3, 0.1, 0.2), lambda x, y, z, rng: cube_tf(x, y, z, rng, 0.05, 0.1, 0.02),
     in_space(lambda x, y, z: (x * 0.6 + 0.5, y * 0.6 + 0.0, z * 0.6 + 0.0))],
    [on_plane(p_bent, 3), on_plane(p_waves, 1, 0.2, 0.1, 0.5, 0.7),
     lambda x, y, z, rng: gnarl(x, y, z, rng, 0.1, 1.0, 0.5, 0.3, 0.2),
     in_space(lambda x, y, z: (x * 0.5 + 0.0, y * 0.5 + 0.5, z * 0.5 + 0.0))],
    [on_plane(p_handkerchief, 3), in_space(s_sinusoidal), on_plane(p_power, 2),
     lambda x, y, z, rng: waves2(x, y, z, rng, 1.0, 2.0, 3.0, 0.1, 0.1, 0.1),
     in_space(lambda x, y, z: (x * 0.5 + 0.0, y * 0.5 + 0.0, z * 0.5 + 0.5))],
]
WARM_UP = 1000
RECORDED = 400
PACKING = 200.0


def print_bank():
    rng = Rng()
    point = (1.0, 1.0, 1.0)
    probabilities = [0.25, 0.25, 0.25, 0.25]  # four maps of weight 1: exact, no correction
    keys = set()
    for step in range(WARM_UP + RECORDED):
        u = rng.uniform()
        chosen = 0
        for i, p in enumerate(probabilities):
            u -= p
            if not (u > 0.0):
                chosen = i
                break
        for t in MAPS[chosen]:
            point = t(*point, rng)
        if step >= WARM_UP:
            assert all(math.isfinite(v) and abs(v) < 3 for v in point), point
            keys.add(tuple(int(round(v * PACKING)) for v in point))
    items = sorted(keys)
    print("// %d spheres" % len(items))
    for i in range(0, len(items), 6):
        print("    " + " ".join("{%d, %d, %d}," % k for k in items[i:i + 6]))


if __name__ == "__main__":
    {"space": print_space, "plane": print_plane, "shape": print_shape, "bank": print_bank}[sys.argv[1]]()
