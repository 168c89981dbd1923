#!/usr/bin/env python3
"""Expected samples of the model transform for the quad fixture written by
generator_ply_model_test (corners (0,0,0), (2,0,0), (2,1,0), (0,1,1)) at
scale 2, from the generator's start state. Prints rows for the test's table."""
import struct

MASK = (1 << 64) - 1


def step(s):
    s ^= (s << 13) & MASK
    s ^= s >> 7
    s ^= (s << 17) & MASK
    return s


def index(s, n):
    low = s & 0xFFFFFFFF
    signed = low - (1 << 32) if low >= 1 << 31 else low
    r = abs(signed) % n  # truncating remainder, sign dropped
    return r


def unit(s):
    # The state as an unsigned integer, converted like the generator does
    # (signed conversion plus 2^64), times 2^-64 as a double constant.
    signed = s - (1 << 64) if s >= 1 << 63 else s
    d = float(signed)
    if signed < 0:
        d += 18446744073709551616.0
    return d * 5.421010862427522e-20


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


corners = [tuple(f32(c) for c in v) for v in [(0, 0, 0), (2, 0, 0), (2, 1, 0), (0, 1, 1)]]
faces = [[0, 1, 2, 3]]
scale = 2.0
s = 88172645463325252
for _ in range(6):
    s = step(s); f = index(s, len(faces))
    s = step(s); k = index(s, len(faces[f]) - 2) + 1
    a, b, c = (corners[faces[f][i]] for i in (0, k, k + 1))
    s = step(s); u = unit(s)
    s = step(s); v = unit(s)
    if v + u >= 1.0:
        u = 1.0 - u
        v = 1.0 - v
    p = [((b[i] - a[i]) * u + a[i] + (c[i] - a[i]) * v) * scale for i in range(3)]
    print("{%d, %s, %s, %s}," % (k, repr(p[0]), repr(p[1]), repr(p[2])))
