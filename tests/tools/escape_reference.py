#!/usr/bin/env python3
"""Reference values for the escape-time sampler, written from its formulas alone.

Prints C++ table rows: distance estimates at a few 4-D points, marched rays, and
the grid points of a tiny grid whose rays hit (as integer grid indexes).
Usage: escape_reference.py PACKING FRAME, or escape_reference.py samples
"""
import math
import sys


def escape_distance(p):
    z0, z1, z2, z3 = p
    d0, d1, d2, d3 = 1.0, 0.0, 0.0, 0.0
    n = 0
    while True:
        e0 = 2 * (((d0 * z0 - z1 * z1) + z2 * z2) + z3 * z3)
        e1 = 2 * ((z0 * d1 + d0 * z1) + (d3 * z2 - z3 * d2))
        e2 = 2 * ((z0 * d2 + d0 * z2) + (z3 * d1 - d3 * z1))
        e3 = 2 * ((z0 * d3 + d0 * z3) + (d2 * z1 - z2 * d1))
        y0 = p[0] + (((z0 * z0 - z1 * z1) + z2 * z2) + z3 * z3)
        y1 = p[1] + (2 * z0) * z1
        y2 = p[2] + (2 * z0) * z2
        y3 = p[3] + (2 * z0) * z3
        z0, z1, z2, z3 = y0, y1, y2, y3
        d0, d1, d2, d3 = e0, e1, e2, e3
        q = ((z0 * z0 + z1 * z1) + z2 * z2) + z3 * z3
        if q > 10.0:
            break
        n += 1
        if n == 32:
            break
    r = math.sqrt(q)
    return div(ln(r) * (r * 0.5), math.sqrt(((d0 * d0 + d1 * d1) + d2 * d2) + d3 * d3))


# IEEE division and logarithm (Python raises where C gives infinities or NaN).
def div(a, b):
    if b != 0.0:
        return a / b
    if a == 0.0 or math.isnan(a):
        return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)


def ln(x):
    if x == 0.0:
        return -math.inf
    if x < 0.0:
        return math.nan
    return math.log(x)


def march_ray(o, v):
    t = 0.0
    k = 0
    while True:
        p = [o[i] + v[i] * t for i in range(4)]
        d = escape_distance(p)
        t = t + d
        if d < 0.001 or math.isnan(d):
            return True, t + (d - 0.001)
        if t > 10.0:
            return False, t
        k += 1
        if k == 50:
            return False, t


def hex_double(x):
    return repr(x) if math.isfinite(x) else ("NAN" if math.isnan(x) else repr(x))


def print_samples():
    points = [(0.0, 0.0, 0.0, 0.0), (0.3, -0.2, 0.1, 1.0), (1.5, 1.5, 1.5, 1.0), (-0.5, 0.25, 0.0, 0.125),
              (0.2, 0.0, 0.0, 0.0)]
    for p in points:
        print("  {{%r, %r, %r, %r}, %r}," % (p + (escape_distance(p),)))
    rays = [((0.5, 0.5, 0.5, 1.0), (0.5, 0.5, 0.5, -0.5)), ((3.0, 0.0, 0.0, 1.0), (0.6, 0.0, 0.0, -0.8)),
            ((-0.75, 0.1, 0.0, 0.0), (1.0, 0.0, 0.0, 0.0))]
    for o, v in rays:
        hit, t = march_ray(o, v)
        print("  {{%r, %r, %r, %r}, {%r, %r, %r, %r}, %s, %r}," % (o + v + ("true" if hit else "false", t)))


def main():
    if sys.argv[1] == "samples":
        print_samples()
        return
    packing = float(sys.argv[1])
    frame = int(sys.argv[2])
    a = frame * 0.017453292519943295
    sn, cs = math.sin(a), math.cos(a)
    e = (0.0, 2 * cs * sn, 2 * sn, 2 * (cs * cs))
    h = 1.0 / packing
    values = []
    v = -6.0
    while v < 6.0:
        values.append(v)
        v += h
    hits = []
    for iz, z in enumerate(values):
        for iy, y in enumerate(values):
            for ix, x in enumerate(values):
                u = cs - z * sn
                o = (x, u * sn + y * cs, z * cs + sn, u * cs - y * sn)
                dd = (((o[1] - e[1]) ** 2 + x * x) + (o[2] - e[2]) ** 2) + (o[3] - e[3]) ** 2
                inv = div(1.0, math.sqrt(dd))
                vv = (inv * (o[0] - e[0]), inv * (o[1] - e[1]), inv * (o[2] - e[2]), inv * (o[3] - e[3]))
                hit, t = march_ray(o, vv)
                if hit and t > 0:
                    hits.append((ix, iy, iz))
    print(f"// packing {packing:g}, frame {frame}: {len(values)} values per axis, {len(hits)} hits")
    print("  " + ", ".join("{%d, %d, %d}" % h3 for h3 in hits))


if __name__ == "__main__":
    main()
