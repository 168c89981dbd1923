#!/usr/bin/env python3
"""Expected colours after a colour source's matrix, for
tests/renderer_colour_sources_test.cpp: M = YUV->RGB . S . RGB->YUV in double
precision (BT.601 analog YUV pair), applied to one colour."""
import math

RGB_TO_YUV = [[0.299, 0.587, 0.114],
              [-0.14713, -0.28886, 0.436],
              [0.615, -0.51499, -0.10001]]
YUV_TO_RGB = [[1, 0, 1.13983],
              [1, -0.39465, -0.5806],
              [1, 2.03211, 0]]


def mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)] for r in range(3)]


def source_matrix(mode, k, strength):
    if mode == 0:
        a = k * strength
        return [[1, 0, 0], [0, math.cos(a), math.sin(a)], [0, -math.sin(a), math.cos(a)]]
    f = (1 - k) + k * strength
    y = f if mode == 2 else 1
    return [[y, 0, 0], [0, f, 0], [0, 0, f]]


CASES = [  # mode, k, strength, colour
    (0, 1.0, 0.0, (0.8, 0.4, 0.2)),
    (0, 1.0, 1.0, (0.8, 0.4, 0.2)),
    (0, 0.5, 2.0, (0.8, 0.4, 0.2)),
    (0, 1.0, math.pi, (0.25, 0.5, 0.75)),
    (1, 1.0, 0.0, (0.8, 0.4, 0.2)),
    (1, 0.5, 0.5, (0.8, 0.4, 0.2)),
    (1, 1.0, 1.0, (0.1, 0.9, 0.3)),
    (2, 1.0, 0.5, (0.8, 0.4, 0.2)),
    (2, 0.0, 0.25, (0.8, 0.4, 0.2)),
    (2, 0.25, 3.0, (0.1, 0.9, 0.3)),
]

def literal(v):
    text = "%.9g" % v
    return (text if "." in text else text + ".0") + "f"


for mode, k, strength, c in CASES:
    m = mul(mul(YUV_TO_RGB, source_matrix(mode, k, strength)), RGB_TO_YUV)
    out = [sum(m[r][j] * c[j] for j in range(3)) for r in range(3)]
    print("    {%d, %s, %s, {%s, %s, %s}, {%.9f, %.9f, %.9f}}," %
          (mode, literal(k), literal(strength), *map(literal, c), *out))
