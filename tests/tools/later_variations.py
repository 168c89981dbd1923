#!/usr/bin/env python3
"""Expected values for the later variation tests, computed straight from the
formulas with Python floats (IEEE double) and the platform libm through ctypes
(the same libm the generator calls), with the xorshift generator written out.

Usage: later_variations.py space|plane|more|random|chain
(chain: the recorded points of the end-to-end test's script, CHAIN_SCRIPT)
Prints the C++ case table that the matching test pastes in.
"""
import ctypes
import math
import sys

libm = ctypes.CDLL("libm.so.6")
for _name in ("sin", "cos", "tan", "asin", "atan2", "sqrt", "pow", "log", "log10", "log1p", "fmod"):
    _f = getattr(libm, _name)
    _f.restype = ctypes.c_double
    _f.argtypes = [ctypes.c_double] * (2 if _name in ("atan2", "pow", "fmod") else 1)
sin, cos, tan, asin, atan2 = libm.sin, libm.cos, libm.tan, libm.asin, libm.atan2
sqrt, pow_, log, log10, log1p, fmod = libm.sqrt, libm.pow, libm.log, libm.log10, libm.log1p, libm.fmod

M64 = (1 << 64) - 1
PI = 3.141592653589793
TWO_PI = 6.283185307179586
HALF_PI = 1.5707963267948966
TWO_OVER_PI = 0.6366197723675814
INV_TWO_PI = 0.15915494309189535
START = 88172645463325252

PLANES = {}   # id -> plane formula: f(a, b, numbers, rng) -> (a', b') or None (point unchanged)
MAKERS = {}   # id -> class built with (numbers, rng) whose call is a plane formula (rings of draws)
SKIPS = {}    # id -> f(numbers): True when the adder appends nothing on a plane


def step(s):
    s ^= (s << 13) & M64
    s ^= s >> 7
    s ^= (s << 17) & M64
    return s


def _undo_left(s, k):
    r = s
    for _ in range(64 // k + 1):
        r = s ^ ((r << k) & M64)
    return r


def _undo_right(s, k):
    r = s
    for _ in range(64 // k + 1):
        r = s ^ (r >> k)
    return r


def before(s):
    """The state whose step gives s."""
    return _undo_left(_undo_right(_undo_left(s, 17), 7), 13)


assert step(before(0x123456789ABCDEF1)) == 0x123456789ABCDEF1


class Rng:
    def __init__(self, s):
        self.s = s

    def next(self):
        self.s = step(self.s)
        return self.s

    @staticmethod
    def as_double(s):
        return float(s - (1 << 64)) + 18446744073709551616.0 if s >> 63 else float(s)

    def uniform(self):
        return self.as_double(self.next()) * 5.421010862427522e-20

    def full(self):
        return self.as_double(self.next()) * 3.4061215800865545e-19

    def half(self):
        return self.as_double(self.next()) * 1.7030607900432772e-19

    def low32(self):
        v = self.next() & 0xFFFFFFFF
        return v - (1 << 32) if v >> 31 else v


def div(x, y):
    """IEEE division: a zero divisor gives an infinity or NaN instead of an error."""
    try:
        return x / y
    except ZeroDivisionError:
        if x == 0 or math.isnan(x):
            return math.nan
        return math.copysign(math.inf, x) * math.copysign(1.0, y)


def trunc(v):
    return v if math.isnan(v) or math.isinf(v) else float(math.trunc(v))


def trunc32(v):
    """The factory's conversion of a power: NaN 0, saturated beyond the range."""
    if math.isnan(v):
        return 0
    if v >= 2147483648.0:
        return 2147483647
    if v <= -2147483649.0:
        return -2147483648
    return math.trunc(v)


def floor64(v):
    """Floor through a 64-bit truncation; NaN and values beyond it unrounded."""
    if not abs(v) < 9223372036854775808.0:
        return v
    t = math.trunc(v)
    if float(t) == v:
        return v
    return float(t) if v > 0 else float(t - 1)


def rem_abs(v, n):
    """|v rem n| with the remainder of truncating division."""
    r = abs(v) % n
    return r


def num(v):
    if math.isnan(v):
        return "nan_v"
    if math.isinf(v):
        return "inf_v" if v > 0 else "-inf_v"
    return repr(v)


# ---------------------------------------------------------------- space forms

def space_julian(p, n, rng):
    power = trunc32(n[0])
    if power == 0:
        return None
    inv_power = 1.0 / float(power)
    exponent = inv_power * n[1] * 0.5
    abs_power = abs(float(power))
    k = trunc(rng.uniform() * abs_power)
    x, y, z = p
    t1 = (atan2(y, x) + TWO_PI * k) * inv_power
    t2 = (atan2(z, x) + TWO_PI * k) * inv_power
    r = pow_(x * x + y * y + z * z, exponent)
    return [r * cos(t1), r * sin(t1), r * sin(t2)]


def space_blur(p, n, rng):
    r = rng.uniform()
    phi = rng.full()
    theta = rng.full()
    return [r * cos(phi), r * sin(phi), r * sin(theta)]


class SpacePreblur:
    def __init__(self, rng):
        self.index = 0
        self.ring = [rng.uniform() for _ in range(6)]

    def __call__(self, p, n, rng):
        phi = rng.full()
        r = self.ring
        s = r[0] + r[1] + r[2] + r[3] + r[4] + r[5] - 3
        r[self.index] = rng.uniform()
        self.index = (self.index + 1) % 6
        theta = rng.half()
        x, y, z = p
        return [x + sin(theta) * s * cos(phi), y + sin(theta) * s * sin(phi), z + cos(theta) * s]


def space_cross(p, n, rng):
    x, y, z = p
    d = x * x - y * y - z * z
    f = sqrt(1 / (d * d + 1e-5))
    return [f * x, f * y, f * z]


def space_gaussian(p, n, rng):
    angle = rng.full()
    s = rng.uniform() + rng.uniform() + rng.uniform() + rng.uniform() - 2
    return [s * cos(angle), s * sin(angle), s * sin(angle)]


def space_elliptic(p, n, rng):
    x, y, z = p
    q = x * x + y * y + z * z + 1
    m = (sqrt(q - 2 * x) + sqrt(q + 2 * x)) / 2
    a = x / m
    out = [atan2(a, 1 - a * a) * TWO_OVER_PI]
    for c in (y, z):
        qc = x * x + c * c + 1
        mc = (sqrt(qc - 2 * x) + sqrt(qc + 2 * x)) / 2
        sc = sqrt(mc - 1) if mc > 1 else 0.0
        lc = log(mc + sc)
        out.append(lc * TWO_OVER_PI if c > 0 else -lc * TWO_OVER_PI)
    return out


def space_splits(p, n, rng):
    return [c + s if c >= 0 else c - s for c, s in zip(p, n)]


SPACE = {
    "id_julian": space_julian, "id_blur": space_blur, "id_cross": space_cross,
    "id_gaussian": space_gaussian, "id_elliptic": space_elliptic, "id_splits": space_splits,
}


# ---------------------------------------------------------------- plane forms, deterministic

def p_blob(a, b, n, rng):
    low, high, waves = n
    r = sqrt(a * a + b * b)
    theta = atan2(a, b)
    m = (sin(theta * waves) + 1) * 0.5 * (high - low) + low
    R = r * m
    return sin(theta) * R, cos(theta) * R


def p_bubble(a, b, n, rng):
    f = 1 / ((a * a + b * b) * 0.25 + 1)
    return a * f, b * f


def p_cross(a, b, n, rng):
    d = a * a - b * b
    f = sqrt(1 / (d * d + 1e-5))
    return a * f, b * f


def p_curl(a, b, n, rng):
    c1, c2 = n
    re = (a * a - b * b) * c2 + c1 * a + 1
    im = (2 * c2 * a + c1) * b
    g = div(1, im * im + re * re)
    return (re * a + b * im) * g, (b * re - a * im) * g


def p_cylinder(a, b, n, rng):
    return sin(a), b


def p_eyefish(a, b, n, rng):
    f = 2 / (sqrt(a * a + b * b) + 1)
    return a * f, b * f


def p_fan(a, b, n, rng):
    w, o = n
    r = sqrt(a * a + b * b)
    dx = PI * w * w + 1e-5
    h = dx * 0.5
    theta = atan2(a, b)
    t = theta + o
    th = theta - h if t - trunc(t / dx) * dx > h else theta + h
    return cos(th) * r, sin(th) * r


def p_fan2(a, b, n, rng):
    w, o = n
    r = sqrt(a * a + b * b)
    theta = 0.0 if (-1e-5 <= a <= 1e-5 and -1e-5 <= b <= 1e-5) else atan2(a, b)
    dx = w * w * PI + 1e-5
    t = theta + o
    th = theta - dx * 0.5 if t - trunc(t / dx) * dx > dx * 0.5 else theta + dx * 0.5
    return sin(th) * r, cos(th) * r


def p_ngon(a, b, n, rng):
    circle, corners, power, sides = n
    rf = pow_(a * a + b * b, power * 0.5)
    theta = atan2(b, a)
    seg = div(TWO_PI, sides)
    phi = theta - floor64(theta / seg) * seg
    if phi > seg * 0.5:
        phi = phi - seg
    amp = ((1 / (cos(phi) + 1e-5) - 1) * corners + circle) / (rf + 1e-5)
    return a * amp, b * amp


def p_pdj(a, b, n, rng):
    pa, pb, pc, pd = n
    return sin(pa * b) - cos(pb * a), sin(pc * a) - cos(pd * b)


PLANES.update({
    "id_blob": p_blob, "id_bubble": p_bubble, "id_cross": p_cross, "id_curl": p_curl,
    "id_cylinder": p_cylinder, "id_eyefish": p_eyefish, "id_fan": p_fan, "id_fan2": p_fan2,
    "id_ngon": p_ngon, "id_pdj": p_pdj,
})

PT = [0.7, -1.3, 0.45]   # a point off every axis
PT2 = [-2.2, 0.35, -0.8]


def each_plane(ident, numbers, points=(PT, PT2), start=START):
    return [case(ident, numbers, plane, p, start) for plane in (1, 2, 3) for p in points]


def plane_cases():
    nan, big = float("nan"), 1e300
    rows = []
    rows += each_plane("id_blob", [0.2, 1.1, 5])
    rows += [case("id_blob", [0.2, 1.1, 5], 0, PT)]
    rows += each_plane("id_bubble", [])
    rows += [case("id_bubble", [], 1, [2, 0, 7])]
    rows += each_plane("id_cross", [])
    rows += [case("id_cross", [], 1, [1, 1, 5]), case("id_cross", [], 0, PT)]
    rows += each_plane("id_curl", [0.4, -0.3])
    rows += [case("id_curl", [0, 0], 2, PT), case("id_curl", [1, 0], 1, [1, 1, 0]),
             case("id_curl", [1, 0], 1, [-1, 0, 0])]
    rows += each_plane("id_cylinder", [])
    rows += [case("id_cylinder", [], 3, [1, 2, 3]), case("id_cylinder", [], 2, [1, 2, 3])]
    rows += each_plane("id_eyefish", [])
    rows += [case("id_eyefish", [], 1, [3, 4, 0])]
    rows += each_plane("id_fan", [0.6, 0.3])
    rows += [case("id_fan", [0, 0], 1, [1, 0, 0]),
             # t / dx far beyond the 32-bit range, and a NaN point
             case("id_fan", [0, 1e6], 1, PT), case("id_fan", [0.5, big], 2, PT),
             case("id_fan", [0.5, 0.1], 3, [1, nan, 2])]
    rows += each_plane("id_fan2", [0.6, 0.3])
    rows += [case("id_fan2", [0.5, 0.2], 1, [5e-6, -1e-5, 3]), case("id_fan2", [0, 1e6], 1, PT),
             case("id_fan2", [0.5, -big], 3, PT), case("id_fan2", [0.5, 0.1], 1, [nan, 1, 2])]
    rows += each_plane("id_ngon", [0.8, 0.3, 2, 5])
    rows += [case("id_ngon", [1, 0, 0, 4], 1, PT), case("id_ngon", [0.8, 0.3, 2, 0], 2, PT),
             # theta / seg beyond the 64-bit range: used unrounded; NaN likewise
             case("id_ngon", [0.8, 0.3, 2, 1e300], 1, PT), case("id_ngon", [0.8, 0.3, 2, 5], 1, [nan, 1, 2]),
             case("id_ngon", [0.8, 0.3, 2, -3], 3, PT2)]
    rows += each_plane("id_pdj", [1.1, -0.7, 2.3, 0.4])
    rows += [case("id_pdj", [0, 0, 0, 0], 1, PT)]
    return rows


# ---------------------------------------------------------------- more plane forms

def p_perspective(a, b, n, rng):
    angle, dist = n
    sin_angle, cos_dist = sin(angle), cos(angle) * dist
    t = dist - b * sin_angle
    if t == 0 or math.isnan(t):
        return None
    return (dist * a) * (1 / t), (b * cos_dist) * (1 / t)


def p_rectangles(a, b, n, rng):
    out = []
    for v, size in zip((a, b), n):
        out.append((2 * floor64(v / size) + 1) * size - v if abs(size) >= 1e-5 else v)
    return tuple(out)


def p_rings(a, b, n, rng):
    s = n[0]
    dx = s * s + 1e-5
    r = sqrt(a * a + b * b) + 1e-5
    k = trunc((r + dx) / (2 * dx))
    R = (r + dx) - 2 * k * dx - dx + (1 - dx) * r
    return R * b / r, R * a / r


def p_rings2(a, b, n, rng):
    dx = n[0] * n[0] + 1e-5
    r = sqrt(a * a + b * b) + 1e-5
    if dx == 0 or math.isnan(dx) or r == 0 or math.isnan(r):
        return None
    k = trunc((r / dx + 1) * 0.5)
    f = 2 - (2 * k / r + 1) * dx
    return a * f, b * f


def p_secant2(a, b, n, rng):
    q = cos(sqrt(a * a + b * b) * n[0])
    inv = 0.0 if q == 0 or math.isnan(q) else 1 / q
    return a, inv - 1 if q >= 0 else inv + 1


def p_tangent(a, b, n, rng):
    q = cos(b)
    if q == 0 or math.isnan(q):
        return None
    return sin(a) / q, tan(b)


def p_bipolar(a, b, n, rng):
    shift = n[0] if n else 0.0
    t = a * a + b * b
    theta = atan2(2 * b, t - 1)
    y = theta * 0.5 + shift * -HALF_PI
    if y > HALF_PI:
        y = fmod(y + HALF_PI, PI) - HALF_PI
    elif not y >= -HALF_PI:
        y = HALF_PI - fmod(HALF_PI - y, PI)
    return log(div(2 * a + (t + 1), (t + 1) - 2 * a)) * INV_TWO_PI, y * TWO_OVER_PI


def p_elliptic(a, b, n, rng):
    t = a * a + b * b + 1
    m = (sqrt(t - 2 * a) + sqrt(2 * a + t)) * 0.5
    A = a / m
    one_less = 1 - A * A
    x = atan2(A, one_less if not one_less < 0 else 0.0) * TWO_OVER_PI
    s = sqrt(m - 1) if m > 1 else 0.0
    l = log(m + s)
    return x, l * TWO_OVER_PI if b > 0 else -l * TWO_OVER_PI


def sqrt1pm1(v):
    if -0.0625 < v < 0.0625:
        num_ = (((0.03125 * v + 0.3125) * v + 0.75) * v + 0.5) * v
        den = (((0.00390625 * v + 0.15625) * v + 0.9375) * v + 1.75) * v + 1
        return num_ / den
    return sqrt(v + 1) - 1


def p_elliptic_kelbrin(a, b, n, rng):
    t = a * a + b * b + 1
    m = (sqrt1pm1(t - 2 * a) + sqrt1pm1(2 * a + t)) * 0.5
    q = a / (m + 1)
    if q < -1:
        q = -1.0
    if q > 1:
        q = 1.0
    s = sqrt(m) if m > 0 else 0.0
    l = log1p(m + s)
    return asin(q) * TWO_OVER_PI, l * TWO_OVER_PI if b > 0 else -l * TWO_OVER_PI


def p_splits(a, b, n, rng):
    return tuple(c + s if c >= 0 else c - s for c, s in zip((a, b), n))


PLANES.update({
    "id_perspective": p_perspective, "id_rectangles": p_rectangles, "id_rings": p_rings,
    "id_rings2": p_rings2, "id_secant2": p_secant2, "id_tangent": p_tangent, "id_bipolar": p_bipolar,
    "id_elliptic": p_elliptic, "id_elliptic_kelbrin": p_elliptic_kelbrin, "id_splits": p_splits,
})


def more_cases():
    nan, big = float("nan"), 1e300
    rows = []
    rows += each_plane("id_perspective", [0.6, 2.5])
    rows += [case("id_perspective", [0, 2], 1, PT), case("id_perspective", [HALF_PI, 1], 1, [1, 0.5, 0]),
             case("id_perspective", [HALF_PI, 1], 3, [9, 3, 1]),  # t = 0: unchanged
             case("id_perspective", [0.6, 2.5], 0, PT)]
    rows += each_plane("id_rectangles", [0.3, 0.7])
    rows += [case("id_rectangles", [1, 1], 1, [0.3, -0.3, 0]), case("id_rectangles", [1, 0], 1, [0.3, -0.3, 0]),
             case("id_rectangles", [nan, 1e-300], 2, PT),
             case("id_rectangles", [1e-5, 0.5], 1, [1e300, nan, 0]),
             case("id_rectangles", [-0.4, 0.25], 3, [5, -7.3, 7.3])]
    rows += each_plane("id_rings", [0.5])
    rows += [case("id_rings", [0.5], 1, [1, 0, 0]), case("id_rings", [0.5], 2, [0, 4, 0]),
             # (r + dx) / (2 dx) beyond the 32-bit range; a NaN point
             case("id_rings", [0], 1, [3e5, -4e5, 1]), case("id_rings", [1e-3], 3, [1, 1e300, 2]),
             case("id_rings", [0.5], 1, [nan, 1, 2])]
    rows += each_plane("id_rings2", [0.5])
    rows += [case("id_rings2", [0.5], 1, [1, 0, 0]), case("id_rings2", [0], 2, [3e5, 2, -4e5]),
             case("id_rings2", [1e-3], 1, [1e300, 1, 0]), case("id_rings2", [nan], 1, PT),
             case("id_rings2", [0.5], 3, [1, nan, 0.5])]
    rows += each_plane("id_secant2", [1.7])
    rows += [case("id_secant2", [0], 1, PT), case("id_secant2", [PI], 2, [0.6, 5, 0.8]),
             case("id_secant2", [nan], 3, PT)]
    rows += each_plane("id_tangent", [])
    rows += [case("id_tangent", [], 1, [0, 0, 0]), case("id_tangent", [], 1, [HALF_PI, 0, 0]),
             case("id_tangent", [], 2, [0.5, 0, nan])]
    rows += each_plane("id_bipolar", [])
    rows += each_plane("id_bipolar", [0.7])
    rows += [case("id_bipolar", [], 1, [0, 1, 0]), case("id_bipolar", [1], 1, [0, 1, 0]),
             case("id_bipolar", [], 1, [0.5, 0, 0]), case("id_bipolar", [], 3, [9, 1, 0]),
             case("id_bipolar", [3.5], 2, PT2), case("id_bipolar", [-2.5], 1, PT), case("id_bipolar", [nan], 1, PT)]
    rows += each_plane("id_elliptic", [])
    rows += [case("id_elliptic", [], 1, [0.5, 0, 3]), case("id_elliptic", [], 1, [1, 0, 0]),
             case("id_elliptic", [], 1, [2, 0, 0]), case("id_elliptic", [], 0, PT)]
    rows += each_plane("id_elliptic_kelbrin", [])
    rows += [case("id_elliptic_kelbrin", [], 1, [0, 0, 0]), case("id_elliptic_kelbrin", [], 1, [0.5, 0, 0]),
             case("id_elliptic_kelbrin", [], 1, [0, 1, 0]), case("id_elliptic_kelbrin", [], 2, [0.97, 1, 0.2]),
             case("id_elliptic_kelbrin", [], 3, [1, 0.03, -0.01])]
    rows += each_plane("id_splits", [0.25, -1.5])
    rows += [case("id_splits", [1, 2], 3, [5, -1, 0]), case("id_splits", [1, 2], 0, PT),
             case("id_splits", [1, 2], 1, [nan, -0.0, 0])]
    return rows


# ---------------------------------------------------------------- random plane forms

def p_arch(a, b, n, rng):
    theta = rng.half()
    s, q = sin(theta), cos(theta)
    if q == 0 or math.isnan(q):
        return None
    return s, s * s / q


def p_blade(a, b, n, rng):
    t = sqrt(a * a + b * b) * rng.uniform()
    s, q = sin(t), cos(t)
    return (q + s) * a, (q - s) * a


def p_blur(a, b, n, rng):
    theta = rng.full()
    rho = rng.uniform()
    return cos(theta) * rho, sin(theta) * rho


def p_gaussian(a, b, n, rng):
    theta = rng.full()
    s = rng.uniform() + rng.uniform() + rng.uniform() + rng.uniform() - 2
    return cos(theta) * s, sin(theta) * s


def julian_like(scope):
    def f(a, b, n, rng):
        power = trunc32(n[0])
        exponent = n[1] / float(power) * 0.5
        k = rem_abs(rng.low32(), abs(power))
        phi = atan2(b, a)
        if scope and k % 2 == 1:
            theta = (float(k) * TWO_PI - phi) / float(power)
        else:
            theta = (float(k) * TWO_PI + phi) / float(power)
        rho = pow_(a * a + b * b, exponent)
        return a + cos(theta) * rho, b + sin(theta) * rho
    return f


def p_noise(a, b, n, rng):
    theta = 2 * (PI * rng.uniform())
    rho = rng.uniform()
    return cos(theta) * (rho * a), sin(theta) * (rho * b)


def p_pie(a, b, n, rng):
    slices, rotation, thickness = n
    sl = trunc(rng.uniform() * slices + 0.5)
    theta = div(rng.full() * thickness + sl * TWO_PI, slices) + rotation
    rho = rng.uniform()
    return cos(theta) * rho, sin(theta) * rho


class PlanePreblur:
    def __init__(self, n, rng):
        self.index = 0
        self.ring = [rng.uniform() for _ in range(4)]

    def __call__(self, a, b, n, rng):
        theta = rng.full()
        r = self.ring
        s = r[0] + r[1] + r[2] + r[3] - 2
        r[self.index] = rng.uniform()
        self.index = (self.index + 1) % 4
        return a + cos(theta) * s, b + sin(theta) * s


class RadialBlur:
    def __init__(self, n, rng):
        self.angle = n[0]
        self.index = 0
        self.ring = [rng.uniform() for _ in range(4)]

    def __call__(self, a, b, n, rng):
        r = self.ring
        s = r[0] + r[1] + r[2] + r[3] - 2
        r[self.index] = rng.uniform()
        self.index = (self.index + 1) % 4
        q = self.angle * HALF_PI
        rr = sqrt(a * a + b * b)
        phi = atan2(b, a) + sin(q) * s
        zoom = cos(q) * s - 1
        return cos(phi) * rr + a * zoom, sin(phi) * rr + b * zoom


def p_rays(a, b, n, rng):
    t = tan(rng.half())
    f = 1 / (a * a + b * b + 1e-5)
    return cos(a) * (t * f), sin(b) * (t * f)


def p_square(a, b, n, rng):
    u1 = rng.uniform()
    u2 = rng.uniform()
    return u1 - 0.5, u2 - 0.5


def p_twintrian(a, b, n, rng):
    t = (sqrt(a * a + b * b) + 1e-5) * rng.uniform()
    s = sin(t)
    d = log10(s * s) + cos(t)
    if abs(d) < 1e-5 or math.isnan(d):
        d = -30.0
    return d * a, (d - s * PI) * a


PLANES.update({
    "id_arch": p_arch, "id_blade": p_blade, "id_blur": p_blur, "id_gaussian": p_gaussian,
    "id_julian": julian_like(False), "id_juliascope": julian_like(True), "id_noise": p_noise,
    "id_pie": p_pie, "id_rays": p_rays, "id_square": p_square, "id_twintrian": p_twintrian,
})
MAKERS.update({"id_preblur": PlanePreblur, "id_radial_blur": RadialBlur})
SKIPS.update({"id_julian": lambda n: trunc32(n[0]) == 0, "id_juliascope": lambda n: trunc32(n[0]) == 0})

S2 = 0xDEADBEEFCAFEF00D


def random_cases():
    nan, big = float("nan"), 1e300
    rows = []
    for ident, numbers in (("id_arch", []), ("id_blade", []), ("id_blur", []), ("id_gaussian", []),
                           ("id_noise", []), ("id_pie", [5, 0.3, 0.6]), ("id_rays", []), ("id_square", []),
                           ("id_twintrian", [])):
        rows += each_plane(ident, numbers, start=S2)
        rows += [case(ident, numbers, 1, PT, start=START, repeats=3)]
    for ident in ("id_julian", "id_juliascope"):
        rows += each_plane(ident, [3, 0.8])
        rows += [case(ident, [-4.6, 1.5], 1, PT2, start=S2, repeats=3),
                 case(ident, [1, 1], 1, [0.3, -0.2, 5]),
                 case(ident, [0, 1], 2, PT), case(ident, [0.5, 1], 3, PT), case(ident, [nan, 1], 1, PT),
                 # the remainder of a negative low word: -3 rem 3 is 0, -7 rem 5 is -2
                 case(ident, [3, 1], 1, PT, start=low_bits(-3)), case(ident, [5, 1], 2, PT, start=low_bits(-7)),
                 case(ident, [-5, 1], 3, PT2, start=low_bits(-9)),
                 # saturated powers: 2^31 - 1 and the smallest 32-bit value, whose |power| is 2^31
                 case(ident, [big, 2], 1, PT, start=low_bits(-2147483647)),
                 case(ident, [-big, 2], 1, PT, start=low_bits(-2147483647)),
                 case(ident, [-float("inf"), 2], 2, PT, start=low_bits(-2147483648)),
                 case(ident, [-2147483648.9, 2], 3, PT, start=low_bits(2147483647))]
    rows += [case("id_julian", [2, 1], 1, [4, 0, 0], start=low_bits(0)),
             case("id_julian", [2, 1], 1, [4, 0, 0], start=low_bits(-1))]
    rows += [case("id_julian", [2, 1], 0, [4, 0, 0]), case("id_blur", [], 0, PT),
             case("id_gaussian", [], 0, PT), case("id_preblur", [], 0, PT), case("id_arch", [], 0, PT),
             case("id_radial_blur", [0.5], 0, PT), case("id_square", [], 0, PT)]
    rows += [case("id_pie", [0, 0.3, 0.6], 2, PT), case("id_pie", [big, 0.3, 0.6], 1, PT, start=S2),
             case("id_pie", [-7, 1, 2], 3, PT2), case("id_pie", [nan, 1, 2], 1, PT)]
    rows += [case("id_twintrian", [], 1, [0, 0, 0]), case("id_twintrian", [], 2, [3, 0, -2], start=S2),
             case("id_blade", [], 1, [0, 5, 1]), case("id_arch", [], 1, PT, start=before(1 << 63))]
    for ident, numbers in (("id_preblur", []), ("id_radial_blur", [0.3]), ("id_radial_blur", [0]),
                           ("id_radial_blur", [-2.5])):
        for plane in (1, 2, 3):
            rows.append(case(ident, numbers, plane, PT, start=S2))
        rows.append(case(ident, numbers, 1, PT2, repeats=6))
    return rows


# ---------------------------------------------------------------- a whole run

# The script of the end-to-end test (two maps of weight 1, chosen with
# probability 1/2 each) and its chaos game: start (1, 1, 1), 1000 warm-up steps,
# then CHAIN_STEPS recorded points.
CHAIN_SCRIPT = """xform a, b
[a] julian 2, 1
[a] blob xy, 0.2, 1.1, 5
[a] preblur xz
[a] scale 0.5
[b] pie xz, 5, 0.3, 0.6
[b] elliptic_kelbrin yz
[b] radial_blur xy, 0.3
[b] rings2 xz, 0.4
[b] scale 0.5
[b] translate 0.5, 0, 0
"""
CHAIN_STEPS = 150


def chain_points():
    rng = Rng(START)
    preblur = PlanePreblur([], rng)          # constructors draw while the script is read
    radial = RadialBlur([0.3], rng)

    def on(f, plane, p, n=()):
        ia, ib = PAIRS[plane]
        out = f(p[ia], p[ib], list(n), rng)
        if out is not None:
            p[ia], p[ib] = out

    def map_a(p):
        q = space_julian(p, [2.0, 1.0], rng)
        on(p_blob, 1, q, (0.2, 1.1, 5.0))
        on(preblur, 2, q)
        return [c * 0.5 for c in q]

    def map_b(p):
        q = list(p)
        on(p_pie, 2, q, (5.0, 0.3, 0.6))
        on(p_elliptic_kelbrin, 3, q)
        on(radial, 1, q)
        on(p_rings2, 2, q, (0.4,))
        q = [c * 0.5 for c in q]
        return [q[0] + 0.5, q[1], q[2]]

    p = [1.0, 1.0, 1.0]
    out = []
    for i in range(1000 + CHAIN_STEPS):
        u = rng.uniform()
        p = map_a(p) if not (u - 0.5 > 0) else map_b(p)
        if i >= 1000:
            out.append(p)
    return out


def chain_cases():
    return ["    {%s, %s, %s}," % tuple(num(c) for c in p) for p in chain_points()]


# ---------------------------------------------------------------- driver

PAIRS = {1: (0, 1), 2: (0, 2), 3: (1, 2)}  # plane -> indices of a and b


def make_space(ident, numbers, rng):
    if ident == "id_preblur":
        return SpacePreblur(rng)
    if ident not in SPACE or (ident == "id_splits" and len(numbers) != 3):
        return None  # a family that exists only on planes, or splits with two numbers
    f = SPACE[ident]
    if ident == "id_julian" and trunc32(numbers[0]) == 0:
        return None
    return f


def make_plane(ident, numbers, rng):
    if ident in SKIPS and SKIPS[ident](numbers):
        return None
    if ident in MAKERS:
        obj = MAKERS[ident](numbers, rng)
    else:
        obj = PLANES[ident]

    def run(p, n, r, plane):
        ia, ib = PAIRS[plane]
        out = obj(p[ia], p[ib], n, r)
        q = list(p)
        if out is not None:
            q[ia], q[ib] = out
        return q
    return run


def case(ident, numbers, plane, point, start=START, repeats=1, space_plane_word=False):
    """One table row: the object is made with rng at start (constructor draws),
    then applied repeats times to the point."""
    rng = Rng(start)
    point = [float(c) for c in point]
    numbers = [float(v) for v in numbers]
    space = plane == 0 or space_plane_word
    obj = make_space(ident, numbers, rng) if space else make_plane(ident, numbers, rng)
    out = list(point)
    if obj is not None:
        for _ in range(repeats):
            out = obj(out, numbers, rng) if space else obj(out, numbers, rng, plane)
    nums = ", ".join(num(v) for v in numbers)
    pt = ", ".join(num(v) for v in point)
    ex = ", ".join(num(v) for v in out)
    return (f"    {{{ident}, {{{nums}}}, {plane}, 0x{start:016X}ULL, {repeats}, {{{pt}}}, "
            f"{'true' if obj is not None else 'false'}, {{{ex}}}, 0x{rng.s:016X}ULL}},")


# A start state whose first draw is the largest state: the uniform draw is 1.0.
TOP = before(0xFFFFFFFFFFFFFFFF)
# Start states whose first draw has the given low 32 bits (read signed).
def low_bits(v):
    return before((0x5DEECE66 << 32) | (v & 0xFFFFFFFF))


def space_cases():
    rows = []
    for s in (START, 0x0123456789ABCDEF, TOP):
        rows.append(case("id_julian", [2, 1], 0, [4, 0, 0], s))
    rows += [
        case("id_julian", [-2.7, 1], 0, [0.3, -1.2, 0.8], 0x9E3779B97F4A7C15),
        case("id_julian", [3.9, 0.7], 0, [-0.5, 0.25, 2.0]),
        case("id_julian", [1, 1], 0, [1, 0, 0]),
        case("id_julian", [-2, 1], 0, [0, 0, 0]),
        case("id_julian", [0.9, 1], 0, [1, 2, 3]),
        case("id_julian", [float("nan"), 1], 0, [1, 2, 3]),
        case("id_julian", [1e300, 1], 0, [0.5, 0.5, 0.5], TOP),
        case("id_julian", [-float("inf"), 2], 0, [0.5, -0.5, 0.25], TOP),
        case("id_julian", [-5e9, 2], 0, [0.5, -0.5, 0.25], 0x0123456789ABCDEF),
        case("id_blur", [], 0, [5, 6, 7]),
        case("id_blur", [], 0, [5, 6, 7], 0xDEADBEEFCAFEF00D),
        case("id_preblur", [], 0, [0.5, -0.25, 1.0]),
        case("id_preblur", [], 0, [0.5, -0.25, 1.0], 0xDEADBEEFCAFEF00D, repeats=8),
        case("id_cross", [], 0, [1, 1, 0]),
        case("id_cross", [], 0, [0.7, -0.2, 1.3]),
        case("id_gaussian", [], 0, [1, 2, 3]),
        case("id_gaussian", [], 0, [1, 2, 3], 0xDEADBEEFCAFEF00D, repeats=3),
        case("id_elliptic", [], 0, [0.5, 0, 0]),
        case("id_elliptic", [], 0, [0, 1, 0]),
        case("id_elliptic", [], 0, [0.3, -0.7, 1.2]),
        case("id_elliptic", [], 0, [-2.5, 0.1, -0.0]),
        case("id_splits", [1, 2, 3], 0, [0, -1, 0.5]),
        case("id_splits", [0.5, -0.5, 2], 0, [-0.0, float("nan"), -3]),
        case("id_splits", [1, 2, 3], 1, [0, -1, 0.5], space_plane_word=True),
    ]
    return rows


def main():
    which = sys.argv[1] if len(sys.argv) > 1 else "space"
    rows = {"space": space_cases, "plane": plane_cases, "more": more_cases, "random": random_cases, "chain": chain_cases}[which]()
    print("\n".join(rows))


if __name__ == "__main__":
    main()
