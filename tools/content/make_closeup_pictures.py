#!/usr/bin/env python3
"""Draws the inside of the fisherman's tackle box, seen from above as the harbour's close-up
shows it: a tin box with a brass rim, three compartments and a lid standing open behind, and
writes it as a PNG file.

Usage: make_closeup_pictures.py [CONTENT_FOLDER]

Written below CONTENT_FOLDER (default "content"):
  gfx/Demo/TackleBox/Inside.png   480 x 330
  gfx/Demo/TackleBox/Close.png    36 x 36, the cross that closes the close-up

The close-up's backdrop and the things in the box are composed over it by hoe-compose
(tools/content/scenes/TackleBoxBack.scene and TackleBox.scene).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_widget_pictures import Canvas, circle, mix, rounded_rect, segment, vertical  # noqa: E402

TIN = (0.36, 0.42, 0.30)
TIN_DARK = (0.17, 0.21, 0.14)
TIN_LIGHT = (0.55, 0.60, 0.44)
BRASS = (0.78, 0.60, 0.28)
BRASS_DARK = (0.40, 0.28, 0.10)
SHADOW = (0.05, 0.05, 0.04)

W, H = 480, 330


def inside():
    c = Canvas(W, H)
    # The lid, open behind the box: its inside towards the viewer, lit from the left.
    c.shape(rounded_rect(14, 0, W - 14, 86, 10), lambda x, y: mix(TIN_LIGHT, TIN, x / W * 0.8))
    c.shape(rounded_rect(26, 10, W - 26, 76, 6), vertical(TIN, TIN_DARK, 10, 76))
    for x in (60, W - 60):
        c.shape(rounded_rect(x - 9, 30, x + 9, 56, 3), vertical(BRASS, BRASS_DARK, 30, 56))
    # The box: a brass rim, the tin walls, a dark floor in three compartments.
    c.shape(rounded_rect(0, 74, W, H, 14), vertical(BRASS, BRASS_DARK, 74, H))
    c.shape(rounded_rect(10, 84, W - 10, H - 10, 9), vertical(TIN_LIGHT, TIN, 84, H))
    floor = (30, 104, W - 30, H - 30)
    c.shape(rounded_rect(*floor, 5), lambda x, y: mix(TIN_DARK, SHADOW, (y - 104) / 300 +
                                                       abs(x - W / 2) / W * 0.4))
    # The walls' shading at the floor's edge, and the dividers of the compartments.
    c.shape(rounded_rect(30, 104, W - 30, 116, 4), lambda x, y: SHADOW, 0.45)
    for x in (W / 3, 2 * W / 3):
        c.shape(segment(x, 104, x, H - 30, 7), lambda px, py: mix(TIN_LIGHT, TIN, (py - 104) / 200))
        c.shape(segment(x + 5, 108, x + 5, H - 32, 3), lambda px, py: SHADOW, 0.4)
    return c


def close_button():
    c = Canvas(36, 36)
    c.shape(circle(18, 18, 17), vertical(BRASS, BRASS_DARK, 1, 35))
    c.shape(circle(18, 18, 14), vertical(TIN_LIGHT, TIN_DARK, 4, 32))
    for ax, ay, bx, by in ((11, 11, 25, 25), (25, 11, 11, 25)):
        c.shape(segment(ax, ay, bx, by, 4.5), lambda x, y: (0.95, 0.92, 0.82))
    return c


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "content"
    out = os.path.join(folder, "gfx", "Demo", "TackleBox")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "Inside.png"), "wb") as f:
        f.write(inside().png())
    with open(os.path.join(out, "Close.png"), "wb") as f:
        f.write(close_button().png())


if __name__ == "__main__":
    main()
