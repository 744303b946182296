#!/usr/bin/env python3
"""Draws the seven navigation tab pictures (128x128 RGBA PNG) with ImageMagick.

Run from anywhere: ./resources/tab_pictures/make_tab_pictures.py
The pictures are drawn at 512 pixels, given a soft shadow and scaled down, so that they stay
clean at the 36 pixels the banner shows them at. White glyphs with warm and cool accents read
well on the banner's rust background.
"""
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
WHITE = "#FFFFFF"
AMBER = "#FFC247"
SKY = "#5BB8F0"
INK = "#3C5A78"
RED = "#E0463C"


def gear(cx, cy, outer, inner, teeth):
    points = []
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = outer if i % 4 in (0, 1) else inner
        points.append(f"{cx + r * math.cos(angle):.1f},{cy + r * math.sin(angle):.1f}")
    return "polygon " + " ".join(points)


def question_hook():
    # The hook of a question mark: most of a circle over the top, then a curve down to the stem.
    points = []
    for step in range(0, 41):
        angle = math.radians(200 + 190 * step / 40)
        points.append((256 + 80 * math.cos(angle), 200 + 80 * math.sin(angle)))
    (x0, y0), (cx, cy), (x1, y1) = points[-1], (256, 268), (256, 314)
    for step in range(1, 21):
        t = step / 20
        points.append(((1 - t) ** 2 * x0 + 2 * (1 - t) * t * cx + t * t * x1,
                       (1 - t) ** 2 * y0 + 2 * (1 - t) * t * cy + t * t * y1))
    # Separate round-capped segments: ImageMagick closes an open path when it strokes it.
    return [f"line {a[0]:.1f},{a[1]:.1f} {b[0]:.1f},{b[1]:.1f}" for a, b in zip(points, points[1:])]


PICTURES = {
    # 开始页面: a house with a lit window and a warm door
    "start.png": [
        ("fill", WHITE), "polygon 256,62 470,256 412,256 412,446 100,446 100,256 42,256",
        ("fill", AMBER), "roundrectangle 214,300 298,446 14,14",
        ("fill", SKY), "roundrectangle 132,288 186,342 8,8", "roundrectangle 326,288 380,342 8,8",
    ],
    # 单个采集: one item card under a magnifier
    "single.png": [
        ("fill", WHITE), "roundrectangle 60,70 340,400 30,30",
        ("fill", AMBER), "roundrectangle 100,120 300,220 16,16",
        ("fill", INK), "rectangle 100,250 300,272", "rectangle 100,300 240,322",
        ("stroke", WHITE), ("strokewidth", "48"), ("fill", "#5BB8F0C0"),
        "circle 330,320 330,412",
        ("linecap", "round"), ("strokewidth", "58"), "line 400,390 462,452",
    ],
    # 列表采集: a clipboard with a list
    "list.png": [
        ("fill", WHITE), "roundrectangle 96,70 416,470 34,34",
        ("fill", AMBER), "roundrectangle 180,36 332,112 20,20",
        ("fill", SKY), "circle 170,200 170,222", "circle 170,290 170,312",
        "circle 170,380 170,402",
        ("fill", INK), "roundrectangle 212,188 356,212 10,10",
        "roundrectangle 212,278 356,302 10,10", "roundrectangle 212,368 320,392 10,10",
    ],
    # 店铺采集: a shop front with a striped awning
    "shop.png": [
        ("fill", WHITE), "rectangle 84,220 428,450",
        ("fill", RED), "polygon 60,90 452,90 470,210 42,210",
        ("fill", WHITE), "polygon 147,90 199,90 201,210 132,210",
        "polygon 313,90 365,90 380,210 311,210",
        ("fill", RED), "circle 86,210 86,248", "circle 256,210 256,248", "circle 426,210 426,248",
        ("fill", WHITE), "circle 171,210 171,248", "circle 341,210 341,248",
        ("fill", SKY), "roundrectangle 124,290 236,380 10,10",
        ("fill", AMBER), "roundrectangle 286,290 388,450 10,10",
    ],
    # 下载配置: a gear with a download arrow
    "settings.png": [
        ("fill", WHITE), gear(256, 256, 226, 180, 9),
        ("fill", "#B8D9F0"), "circle 256,256 256,386",
        ("fill", INK), "polygon 226,150 286,150 286,262 340,262 256,356 172,262 226,262",
        "roundrectangle 170,370 342,396 10,10",
    ],
    # 使用帮助: a question mark in a ring
    "help.png": [
        ("fill", WHITE), "circle 256,256 256,40",
        ("fill", SKY), "circle 256,256 256,78",
        ("fill", "none"), ("stroke", WHITE), ("strokewidth", "46"), ("linecap", "round"),
        *question_hook(),
        ("stroke", "none"), ("fill", WHITE), "circle 256,394 256,424",
    ],
    # 退出系统: a power symbol on a red button
    "exit.png": [
        ("fill", WHITE), "circle 256,256 256,36",
        ("fill", RED), "circle 256,256 256,64",
        ("fill", "none"), ("stroke", WHITE), ("strokewidth", "46"), ("linecap", "round"),
        "path 'M 184,176 A 118,118 0 1 0 328,176'", "line 256,124 256,262",
    ],
}


def draw(name, steps):
    args = ["convert", "-size", "512x512", "xc:none", "-fill", WHITE, "-stroke", "none"]
    prefix = ""
    for step in steps:
        if isinstance(step, tuple) and step[0] == "linecap":
            prefix = f"stroke-linecap {step[1]} "
        elif isinstance(step, tuple):
            args += [f"-{step[0]}", step[1]]
        else:
            args += ["-draw", prefix + step]
    args += [
        "(", "+clone", "-background", "#00000070", "-shadow", "100x10+0+10", ")",
        "+swap", "-background", "none", "-layers", "merge", "+repage",
        "-gravity", "center", "-resize", "128x128", "-extent", "128x128",
        "-define", "png:color-type=6", "-strip", os.path.join(HERE, name),
    ]
    subprocess.run(args, check=True)


if __name__ == "__main__":
    for picture_name, picture_steps in PICTURES.items():
        draw(picture_name, picture_steps)
        print(os.path.join(HERE, picture_name))
