#!/usr/bin/python3
# Remakes res/icons/<size>.png, the hicolor theme's sizes of the program's icon, from
# res/tolmira.png. Run it after changing that image: python3 scripts/make_icons.py
import os
import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf

SIZES = (16, 22, 24, 32, 48, 64)  # 128 is the source itself
top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
source = GdkPixbuf.Pixbuf.new_from_file(os.path.join(top, "res", "tolmira.png"))
for size in SIZES:
    image = source.scale_simple(size, size, GdkPixbuf.InterpType.HYPER)
    image.savev(os.path.join(top, "res", "icons", f"{size}.png"), "png", [], [])
