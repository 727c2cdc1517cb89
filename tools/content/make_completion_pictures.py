#!/usr/bin/env python3
"""Draws the pictures of the stage completion screen (the score sheet, the artefacts of the
stages, the golden lamp head that blinks in the sheet), the museum (its three halls, a
pedestal, the speech bubble) and the museum pieces' shots, and writes them as PNG files.

Usage: make_completion_pictures.py [CONTENT_FOLDER]

Written below CONTENT_FOLDER (default "content"):
  gfx/UI/StageComplete/      Sheet.png, StageLamp.png, StageSeal.png
  gfx/Game/01_Alaska/Location_07b/   HeadGold.png, HeadGoldGlow.png (HeadGold_Blink.ani)
  gfx/UI/Museum/             MainHall.png, EastWing.png, WestWing.png (800x600, the screen's
                             size), Pedestal.png, Bubble.png
  gfx/UI/Museum/Pieces/      one per piece, the piece alone as it stands on a pedestal, cut to
                             its pixels (MuseumScreen.win sets each on its pedestal's top face)
  gfx/UI/MapScreen/LocShots/ Museum*.png, one per piece on a blue disc (the map and the guide's
                             bubble show them)

The canvas, the shapes and the palette are those of make_widget_pictures.py.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_info_screen_pictures import IVORY, RUBY, circle, polygon, ring, union  # noqa: E402
from make_widget_pictures import (BRASS, BRASS_DARK, NAVY, SEA, Canvas, clamp,  # noqa: E402
                                  ellipse, mix, panel, rounded_rect, segment, vertical)

GOLD = (0.98, 0.80, 0.32)
GOLD_DARK = (0.62, 0.42, 0.10)
GLASS = (1.0, 0.93, 0.62)
PAPER = (0.90, 0.84, 0.68)
STONE = (0.36, 0.38, 0.44)
WOOD = (0.45, 0.28, 0.14)

def lamp_head(c, cx, cy, s):
    """The lighthouse lamp's golden head: a domed cap, a glass lens with bars, a base."""
    c.shape(polygon([(cx - 20 * s, cy - 14 * s), (cx + 20 * s, cy - 14 * s), (cx, cy - 36 * s)]),
            vertical(GOLD, GOLD_DARK, cy - 36 * s, cy - 14 * s))
    c.shape(circle(cx, cy - 38 * s, 4 * s), lambda x, y: GOLD)
    c.shape(rounded_rect(cx - 22 * s, cy - 16 * s, cx + 22 * s, cy - 10 * s, 2 * s),
            lambda x, y: GOLD_DARK)
    c.shape(rounded_rect(cx - 18 * s, cy - 10 * s, cx + 18 * s, cy + 16 * s, 4 * s),
            lambda x, y: mix(GLASS, GOLD, abs(x - cx) / (18 * s)))
    for k in (-1, 0, 1):
        c.shape(segment(cx + k * 9 * s, cy - 10 * s, cx + k * 9 * s, cy + 16 * s, 2 * s),
                lambda x, y: GOLD_DARK)
    c.shape(rounded_rect(cx - 24 * s, cy + 16 * s, cx + 24 * s, cy + 24 * s, 3 * s),
            vertical(GOLD, GOLD_DARK, cy + 16 * s, cy + 24 * s))
    c.shape(rounded_rect(cx - 14 * s, cy + 24 * s, cx + 14 * s, cy + 34 * s, 2 * s),
            lambda x, y: GOLD_DARK)


def head_gold():
    c = Canvas(64, 80)
    lamp_head(c, 32, 42, 0.85)
    return c


def head_gold_glow():
    # Laid over the lens while the head blinks: a warm halo, brightest in the middle.
    c = Canvas(64, 80)
    for y in range(80):
        for x in range(64):
            d = math.hypot(x + 0.5 - 32, (y + 0.5 - 40) * 1.2)
            c.paint(x, y, (1.0, 0.95, 0.7), max(0.0, 1 - d / 30) ** 1.6)
    return c


def stage_lamp():
    # The first stage's artefact, large: the lamp head on a cushion of light.
    c = Canvas(240, 240)
    for y in range(240):
        for x in range(240):
            d = math.hypot(x + 0.5 - 120, y + 0.5 - 120)
            c.paint(x, y, (1.0, 0.86, 0.45), max(0.0, 1 - d / 118) ** 2 * 0.6)
    lamp_head(c, 120, 124, 2.4)
    return c


def stage_seal():
    # The later stages' artefact: a brass seal with a star, until each has its own.
    c = Canvas(200, 200)
    c.shape(circle(100, 100, 90), vertical(BRASS, BRASS_DARK, 10, 190))
    c.shape(ring(100, 100, 80, 4), lambda x, y: GOLD_DARK)
    star = [(100 + (60 if k % 2 == 0 else 24) * math.sin(k * math.pi / 5),
             100 - (60 if k % 2 == 0 else 24) * math.cos(k * math.pi / 5)) for k in range(10)]
    c.shape(polygon(star), lambda x, y: mix(GOLD, IVORY, (100 - y) / 120))
    return c


# The halls are drawn at the screen's size; the wall meets the floor at FLOOR_TOP, where the
# brass rail runs, and the arches' rounds begin at ARCH_SPRING.
HALL_W, HALL_H = 800, 600
FLOOR_TOP = 432
ARCH_SPRING = 160
ARCH_HALF = 64
SKIRTING = 26
# The floor's bands are of equal depth: they widen towards the viewer, whose eye is level with
# HORIZON; FLOOR_BANDS of them lie between the wall and the bottom of the screen.
HORIZON = 220
FLOOR_BANDS = 7
LIGHT = (1.0, 0.90, 0.70)
# The rows of the pedestal's top slab that show its top face, where a piece stands.
TOP_FACE = 6


def floor_band(y):
    """How far into the floor's bands a height on the screen lies (0 at the wall)."""
    near, far = 1 / (HALL_H - HORIZON), 1 / (FLOOR_TOP - HORIZON)
    return (far - 1 / (y - HORIZON)) / (far - near) * FLOOR_BANDS


def hall(wall_top, wall_bottom, floor, arches):
    # A wall with arches (their middles at the x of "arches") over a skirting and a brass rail, a
    # floor in perspective bands, a soft light falling from the arches: calm behind the pieces.
    c = Canvas(HALL_W, HALL_H)
    # The wall, a little darker towards the sides; below it the floor, its bands averaged over
    # four heights of each row so that their edges are smooth.
    for y in range(HALL_H):
        if y < FLOOR_TOP:
            row = mix(wall_top, wall_bottom, y / FLOOR_TOP)
        else:
            dark = sum(int(floor_band(y + (k + 0.5) / 4)) % 2 for k in range(4)) / 4
            row = mix(mix(floor, (0, 0, 0), 0.25 * dark), (0, 0, 0),
                      0.15 * (y - FLOOR_TOP) / (HALL_H - FLOOR_TOP))
        for x in range(HALL_W):
            v = 1 - 0.22 * ((x + 0.5 - HALL_W / 2) / (HALL_W / 2)) ** 2
            c.px[y * HALL_W + x] = [row[0] * v, row[1] * v, row[2] * v, 1.0]
    # A skirting along the foot of the wall, with a lit upper edge.
    skirting = FLOOR_TOP - SKIRTING
    c.shape(rounded_rect(-10, skirting, HALL_W + 10, FLOOR_TOP + 2, 0),
            vertical(mix(wall_bottom, (0, 0, 0), 0.25), mix(wall_bottom, (0, 0, 0), 0.45),
                     skirting, FLOOR_TOP), box=(0, skirting - 1, HALL_W, FLOOR_TOP + 3))
    c.shape(segment(-10, skirting, HALL_W + 10, skirting, 2),
            lambda x, y: mix(wall_top, (1, 1, 1), 0.2), 0.35,
            box=(0, skirting - 3, HALL_W, skirting + 3))
    opening = mix(wall_bottom, (0, 0, 0), 0.45)
    for ax in arches:
        left, right, top = ax - ARCH_HALF, ax + ARCH_HALF, ARCH_SPRING - ARCH_HALF
        box = (left - 16, top - 16, right + 16, FLOOR_TOP + 2)
        # A moulding round the arch, then the opening: dark, with a glow from the room beyond
        # rising from its floor.
        c.shape(union(rounded_rect(left - 10, ARCH_SPRING, right + 10, FLOOR_TOP, 0),
                      circle(ax, ARCH_SPRING, ARCH_HALF + 10)),
                lambda x, y: mix(wall_top, (1, 1, 1), 0.08), 0.35, box=box)
        c.shape(union(rounded_rect(left, ARCH_SPRING, right, FLOOR_TOP, 0),
                      circle(ax, ARCH_SPRING, ARCH_HALF)),
                lambda x, y: mix(opening, mix(opening, LIGHT, 0.35),
                                 ((y - top) / (FLOOR_TOP - top)) ** 2
                                 * (1 - ((x - ax) / ARCH_HALF) ** 2)),
                box=box)
        # The brass pilasters either side, joined by a thin brass line round the arch.
        c.shape(ring(ax, ARCH_SPRING, ARCH_HALF + 4, 3), lambda x, y: BRASS_DARK, 0.8,
                box=(box[0], box[1], box[2], ARCH_SPRING))
        for side in (-1, 1):
            px = ax + side * (ARCH_HALF + 4)
            c.shape(segment(px, FLOOR_TOP, px, ARCH_SPRING - 16, 10),
                    lambda x, y, px=px: mix(BRASS, BRASS_DARK, 0.5 + (x - px) / 10),
                    box=(px - 7, ARCH_SPRING - 24, px + 7, FLOOR_TOP))
            # A small brass capital on each.
            c.shape(rounded_rect(px - 9, ARCH_SPRING - 20, px + 9, ARCH_SPRING - 12, 2),
                    lambda x, y: BRASS,
                    box=(px - 11, ARCH_SPRING - 22, px + 11, ARCH_SPRING - 10))
        # The light falling from the arch onto the floor, widening and fading towards the viewer.
        for y in range(FLOOR_TOP, HALL_H):
            t = (y - FLOOR_TOP) / (HALL_H - FLOOR_TOP)
            half = ARCH_HALF * (1 + 0.9 * t)
            for x in range(max(0, int(ax - half - 1)), min(HALL_W, int(ax + half + 2))):
                across = clamp(1 - abs(x + 0.5 - ax) / half)
                c.paint(x, y, LIGHT, 0.16 * across ** 1.5 * (1 - t) ** 1.2)
    # The brass rail where the wall meets the floor, its top lit, a soft shadow on the floor.
    for y in range(FLOOR_TOP + 4, FLOOR_TOP + 14):
        for x in range(HALL_W):
            c.paint(x, y, (0, 0, 0), 0.3 * (1 - (y - FLOOR_TOP - 4) / 10))
    c.shape(segment(-10, FLOOR_TOP + 2, HALL_W + 10, FLOOR_TOP + 2, 8),
            vertical(mix(BRASS, (1, 1, 1), 0.25), BRASS_DARK, FLOOR_TOP - 2, FLOOR_TOP + 6),
            box=(0, FLOOR_TOP - 4, HALL_W, FLOOR_TOP + 8))
    return c


def pedestal():
    # Shown at its size under a piece: the top slab (its lit top face the first TOP_FACE rows,
    # where the piece stands, its front below to row 14), a shaded column, a base slab.
    c = Canvas(120, 90)
    stone_dark = (0.2, 0.2, 0.24)
    c.shape(rounded_rect(18, 10, 102, 80, 2),
            lambda x, y: mix(mix(IVORY, STONE, 0.45), stone_dark, abs(x - 48) / 70 + 0.1))
    for fx in (34, 48, 62, 76, 90):
        c.shape(segment(fx, 22, fx, 68, 2), lambda x, y: stone_dark, 0.18,
                box=(fx - 3, 20, fx + 3, 70))
    # The slab's shadow on the column, a neck and a foot moulding, the slab, the base.
    c.shape(rounded_rect(18, 14, 102, 22, 0), lambda x, y: (0, 0, 0), 0.18)
    c.shape(rounded_rect(14, 13, 106, 18, 1.5), vertical(STONE, stone_dark, 13, 18))
    c.shape(rounded_rect(12, 69, 108, 76, 1.5), vertical(mix(IVORY, STONE, 0.5), STONE, 69, 76))
    c.shape(rounded_rect(8, 0, 112, 14, 3), vertical(mix(IVORY, STONE, 0.25), STONE, TOP_FACE, 14))
    c.shape(rounded_rect(9, 0.5, 111, TOP_FACE, 2.5),
            vertical(IVORY, mix(IVORY, STONE, 0.15), 0, TOP_FACE))
    c.shape(segment(10, TOP_FACE, 110, TOP_FACE, 1), lambda x, y: (1, 1, 1), 0.35)
    c.shape(rounded_rect(4, 76, 116, 90, 3), vertical(mix(IVORY, STONE, 0.6), stone_dark, 76, 90))
    c.shape(rounded_rect(5, 76.5, 115, 79, 1.5), lambda x, y: mix(IVORY, STONE, 0.4), 0.8)
    return c


def bubble():
    # The speech bubble behind the piece's text and shot; its tail points down to the guide.
    c = Canvas(340, 150)
    shape = union(rounded_rect(2, 2, 338, 128, 18), polygon([(40, 124), (78, 124), (30, 148)]))
    c.shape(shape, lambda x, y: BRASS_DARK)
    inner = union(rounded_rect(5, 5, 335, 125, 15), polygon([(44, 121), (74, 121), (34, 143)]))
    c.shape(inner, vertical(IVORY, PAPER, 5, 145))
    return c


def piece_shot(draw):
    # The piece on a blue disc, 96x96: its shot on the map screen and in the guide's bubble.
    c = Canvas(96, 96)
    c.shape(circle(48, 48, 46), lambda x, y: mix(SEA, NAVY, math.hypot(x - 48, y - 48) / 46), 0.9)
    draw(c)
    return c


class Turned:
    """Draws on a canvas turned clockwise by an angle about a point: the shapes are given in the
    drawing's own coordinates (a turn keeps distances, so their edges stay as soft)."""

    def __init__(self, canvas, degrees, cx, cy):
        self.canvas, self.cx, self.cy = canvas, cx, cy
        self.cos, self.sin = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def unturn(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return self.cx + dx * self.cos + dy * self.sin, self.cy - dx * self.sin + dy * self.cos

    def shape(self, dist, shade, alpha=1.0):
        self.canvas.shape(lambda x, y: dist(*self.unturn(x, y)),
                          lambda x, y: shade(*self.unturn(x, y)), alpha)


# How far a piece is turned to rest on a pedestal: the spyglass lies on its side, the map stands
# on its lower edge (the angles of the spyglass's axis and the map's lower edge in their shots).
STANDING_TURNS = {"Spyglass": math.degrees(math.atan2(66 - 26, 74 - 22)),
                  "Map": math.degrees(math.atan2(78 - 72, 80 - 16))}


def standing_piece(draw, degrees=0.0):
    """The piece alone on a clear ground, cut to its pixels: its lowest pixel is the picture's
    bottom row, which the museum's window sets on the pedestal's top face."""
    c = Canvas(96, 96)
    draw(Turned(c, degrees, 48, 48) if degrees else c)
    seen = [(x, y) for y in range(c.height) for x in range(c.width)
            if round(clamp(c.px[y * c.width + x][3]) * 255) > 0]
    left, top = min(x for x, _ in seen), min(y for _, y in seen)
    right, bottom = max(x for x, _ in seen) + 1, max(y for _, y in seen) + 1
    cut = Canvas(right - left, bottom - top)
    for y in range(top, bottom):
        for x in range(left, right):
            cut.px[(y - top) * cut.width + x - left] = list(c.px[y * c.width + x])
    return cut


def pearl(c):
    c.shape(ellipse(48, 60, 30, 14), lambda x, y: mix(PAPER, (0.7, 0.6, 0.5), (y - 46) / 28))
    c.shape(circle(48, 50, 17), lambda x, y: mix((1, 1, 1), (0.78, 0.80, 0.88),
                                                 math.hypot(x - 42, y - 44) / 24))


def compass(c):
    c.shape(circle(48, 48, 32), lambda x, y: BRASS)
    c.shape(circle(48, 48, 27), lambda x, y: IVORY)
    c.shape(polygon([(48, 24), (54, 48), (48, 72), (42, 48)]), lambda x, y: RUBY if y < 48 else NAVY)
    c.shape(circle(48, 48, 3), lambda x, y: BRASS_DARK)


def sea_map(c):
    c.shape(polygon([(18, 26), (78, 20), (80, 72), (16, 78)]), vertical(PAPER, (0.8, 0.7, 0.5), 20, 78))
    c.shape(polygon([(30, 40), (50, 34), (56, 52), (38, 60)]), lambda x, y: (0.55, 0.62, 0.40))
    for a, b in (((60, 62), (66, 56)), ((66, 62), (60, 56))):
        c.shape(segment(a[0], a[1], b[0], b[1], 2.5), lambda x, y: RUBY)


def lantern(c):
    c.shape(ring(48, 20, 7, 3), lambda x, y: BRASS_DARK)
    c.shape(rounded_rect(32, 26, 64, 32, 2), lambda x, y: BRASS)
    c.shape(rounded_rect(34, 32, 62, 70, 4), lambda x, y: mix(GLASS, GOLD, abs(x - 48) / 14))
    c.shape(circle(48, 52, 6), lambda x, y: (1, 0.7, 0.3))
    c.shape(rounded_rect(30, 70, 66, 78, 2), lambda x, y: BRASS)


def logbook(c):
    c.shape(rounded_rect(24, 22, 74, 76, 4), vertical(WOOD, (0.3, 0.17, 0.08), 22, 76))
    c.shape(rounded_rect(28, 22, 72, 72, 2), lambda x, y: PAPER)
    c.shape(rounded_rect(24, 22, 32, 76, 3), lambda x, y: (0.35, 0.12, 0.10))
    for y0 in (34, 42, 50, 58):
        c.shape(segment(38, y0, 66, y0, 1.6), lambda x, y: (0.4, 0.35, 0.3))


def spyglass(c):
    c.shape(segment(22, 66, 52, 42, 10), lambda x, y: BRASS_DARK)
    c.shape(segment(48, 45, 74, 26, 13), lambda x, y: mix(BRASS, GOLD, (x - 48) / 30))
    c.shape(ellipse(75, 25, 7, 7), lambda x, y: (0.55, 0.75, 0.9))
    c.shape(segment(33, 58, 37, 55, 11.5), lambda x, y: GOLD_DARK)


PIECES = {"Pearl": pearl, "Compass": compass, "Map": sea_map, "Lantern": lantern,
          "Logbook": logbook, "Spyglass": spyglass}


def pictures():
    deep = (0.05, 0.08, 0.16)
    yield "gfx/UI/StageComplete/Sheet.png", panel(420, 440)
    yield "gfx/UI/StageComplete/StageLamp.png", stage_lamp()
    yield "gfx/UI/StageComplete/StageSeal.png", stage_seal()
    yield "gfx/Game/01_Alaska/Location_07b/HeadGold.png", head_gold()
    yield "gfx/Game/01_Alaska/Location_07b/HeadGoldGlow.png", head_gold_glow()
    yield "gfx/UI/Museum/MainHall.png", hall((0.30, 0.24, 0.20), (0.18, 0.13, 0.10), WOOD, (400,))
    yield "gfx/UI/Museum/EastWing.png", hall(SEA, NAVY, (0.25, 0.30, 0.36), (220, 580))
    yield "gfx/UI/Museum/WestWing.png", hall((0.24, 0.30, 0.24), deep, STONE, (160, 400, 640))
    yield "gfx/UI/Museum/Pedestal.png", pedestal()
    yield "gfx/UI/Museum/Bubble.png", bubble()
    for name, draw in PIECES.items():
        yield "gfx/UI/MapScreen/LocShots/Museum%s.png" % name, piece_shot(draw)
        yield ("gfx/UI/Museum/Pieces/%s.png" % name,
               standing_piece(draw, STANDING_TURNS.get(name, 0.0)))


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help")):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    root = sys.argv[1] if len(sys.argv) == 2 else "content"
    for path, canvas in pictures():
        full = os.path.join(root, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        data = canvas.png()
        with open(full, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (full, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
