#!/usr/bin/env python3
"""Writes the example study examples/study.vek: twelve specimens of a
simple fish-like outline with 16 landmarks and one curve each, digitised on
800 x 600 photographs (origin at the lower left, y upwards); and
examples/targets.vek: three target shapes (deep, slender, long-tailed) of
the same 16 landmarks.

Run it from the repository's top folder: python3 tools/make_example.py
The result is deterministic (fixed seed); commit it with the generator.
"""
import math
import random

LANDMARKS = [  # mean shape, pixels
    (150, 300), (230, 380), (330, 420), (450, 430), (560, 400), (640, 350),
    (700, 390), (690, 300), (700, 210), (640, 250), (560, 200), (450, 170),
    (330, 180), (230, 220), (260, 320), (420, 300),
]
CURVE = [(190, 300), (210, 330), (240, 345), (270, 340), (290, 320), (290, 290), (270, 265), (240, 258)]


def transform(points, angle, scale, dx, dy, rng, noise):
    c, s = math.cos(angle), math.sin(angle)
    cx, cy = 420.0, 300.0
    out = []
    for x, y in points:
        x0, y0 = (x - cx) * scale, (y - cy) * scale
        out.append((cx + dx + c * x0 - s * y0 + rng.gauss(0, noise),
                    cy + dy + s * x0 + c * y0 + rng.gauss(0, noise)))
    return out


def main():
    rng = random.Random(20211)
    lines = []
    for k in range(1, 13):
        angle = rng.uniform(-0.15, 0.15)
        scale = rng.uniform(0.85, 1.1)
        dx, dy = rng.uniform(-30, 30), rng.uniform(-25, 25)
        lms = transform(LANDMARKS, angle, scale, dx, dy, rng, 4.0)
        curve = transform(CURVE, angle, scale, dx, dy, rng, 1.0)
        lines.append(f"LM={len(lms)}")
        lines += [f"{x:.2f} {y:.2f}" for x, y in lms]
        lines.append("CURVES=1")
        lines.append(f"POINTS={len(curve)}")
        lines += [f"{x:.2f} {y:.2f}" for x, y in curve]
        lines.append(f"IMAGE=fish{k:02d}.jpg")
        lines.append(f"ID=F{k:02d}")
        lines.append("SCALE=0.05")
    with open("examples/study.vek", "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")

    targets = []
    shapes = [("deep", 1.0, 1.35, 1.0), ("slender", 1.05, 0.75, 1.0), ("long-tailed", 1.0, 1.0, 1.45)]
    for name, sx, sy, tail in shapes:
        targets.append(f"LM={len(LANDMARKS)}")
        for i, (x, y) in enumerate(LANDMARKS):
            dx, dy = (x - 420.0) * sx, (y - 300.0) * sy
            if 5 <= i <= 9:  # the tail landmarks move out along x
                dx = (640 - 420.0) * sx + (x - 640) * tail
            targets.append(f"{420 + dx:.2f} {300 + dy:.2f}")
        targets.append(f"ID={name}")
    with open("examples/targets.vek", "w", newline="\n") as f:
        f.write("\n".join(targets) + "\n")


if __name__ == "__main__":
    main()
