#!/usr/bin/python3
# The main window on a desktop, seen from outside as a user and a screen reader see it:
#   names  every edit named after its label, the list after its hint label, roles right
#   fit    on the current screen the first size fits the work area, every control inside,
#          no two of them (labels included) overlapping
#   theme  typed text legible (contrast >= 4.5:1) in the form-data box, read from a screenshot
# Usage: desktop_window_test.py PROGRAM CHECK [THEME]   (on a display, on an accessibility bus)
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, __file__.rsplit("/", 3)[0])
from tests.support.atspi_app import Atspi, describe, extents, is_showing, set_text, walk, wait_for_application  # noqa: E402

import gi  # noqa: E402

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

EXPECTED_NAMES = [
    ("text", "http://192.168.1.20:8670/xxx"),
    ("text", "发送状态"),
    ("text", "接收状态"),
    ("text", "Post数据:(格式 k1=v1&k2=v2  非空是POST，为空是GET )"),
    ("list", "双击某条目↓"),
    ("text", "指令名称："),
]
FORM_DATA = "Post数据:(格式 k1=v1&k2=v2  非空是POST，为空是GET )"

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def screen_extents(node):
    return Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)


def named_controls(app):
    return [(n.get_role_name(), n.get_name()) for n in walk(app) if n.get_role_name() in ("text", "list")]


def check_names(app):
    check(named_controls(app) == EXPECTED_NAMES, f"names: {named_controls(app)}")
    # What holds a control only to place it must not read as a group of its own.
    for node in walk(app):
        if node.get_role_name() not in ("text", "list", "push button") or not node.get_name():
            continue
        holder = node.get_parent()
        while holder.get_role_name() == "scroll pane":
            holder = holder.get_parent()
        check(holder.get_role_name() in ("filler", "frame"),
              f"{node.get_role_name()} {node.get_name()!r} sits in a {holder.get_role_name()}")
    for node in walk(app, "text"):
        editable = node.get_state_set().contains(Atspi.StateType.EDITABLE)
        if node.get_name() in ("发送状态", "接收状态"):
            check(not editable, f"{node.get_name()} is not read-only")
        else:
            check(editable, f"{node.get_name()} is not editable")
    # The page's accessible comes from the browser's own process, once that has started.
    deadline = time.monotonic() + 20
    while not any(True for _ in walk(app, "document web")) and time.monotonic() < deadline:
        time.sleep(0.1)  # polling the bus: no event says "the page joined"
    check(any(True for _ in walk(app, "document web")), "no document in the browser control")


def work_area():
    out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True, text=True).stdout
    if "=" not in out:  # no window manager: the whole screen
        out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
        w = int(out.split("Width:")[1].split()[0])
        h = int(out.split("Height:")[1].split()[0])
        return 0, 0, w, h
    x, y, w, h = (int(v) for v in out.split("=")[1].split(",")[:4])
    scale = int(os.environ.get("GDK_SCALE", "1"))  # GTK reports extents in its own units
    return x // scale, y // scale, w // scale, h // scale


def visible_frame(e):
    """The window without the invisible shadow and resize margins that GTK draws around it."""
    scale = int(os.environ.get("GDK_SCALE", "1"))
    info = subprocess.run(["xwininfo", "-name", "Tolmira"], capture_output=True, text=True).stdout
    window = info.split("Window id:")[1].split()[0]
    out = subprocess.run(["xprop", "-id", window, "_GTK_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    if "=" not in out:
        return e
    left, right, top, bottom = (int(v) // scale for v in out.split("=")[1].split(","))
    return Atspi.Rect(x=e.x + left, y=e.y + top, width=e.width - left - right, height=e.height - top - bottom)


def check_fit(app):
    x, y, w, h = work_area()
    frame = next(f for f in walk(app, "frame") if is_showing(f))
    controls = [n for n in walk(app) if n.get_role_name() in ("text", "list", "push button", "document web")
                and n.get_name() not in ("Close",)]
    for node in [frame] + controls:
        e = screen_extents(node)
        if node is frame:
            e = visible_frame(e)
        inside = x <= e.x and y <= e.y and e.x + e.width <= x + w and e.y + e.height <= y + h
        check(inside, f"{node.get_role_name()} {node.get_name()!r} at {e.x},{e.y} {e.width}x{e.height} "
                      f"is outside the work area {x},{y} {w}x{h}")
    # Placed for the smaller size, labels included: no two controls overlap.
    placed = [(n, screen_extents(n)) for n in controls + [n for n in walk(app, "label") if is_showing(n)]]
    for i, (a, ea) in enumerate(placed):
        for b, eb in placed[i + 1:]:
            apart = (ea.x + ea.width <= eb.x or eb.x + eb.width <= ea.x or
                     ea.y + ea.height <= eb.y or eb.y + eb.height <= ea.y)
            check(apart, f"{a.get_role_name()} {a.get_name()!r} at {ea.x},{ea.y} {ea.width}x{ea.height} overlaps "
                         f"{b.get_role_name()} {b.get_name()!r} at {eb.x},{eb.y} {eb.width}x{eb.height}")


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def box_pixels(node):
    """The box's pixels from a screenshot of the whole screen."""
    e = screen_extents(node)
    with tempfile.TemporaryDirectory() as scratch:
        shot = os.path.join(scratch, "shot.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        image = GdkPixbuf.Pixbuf.new_from_file(shot)
    data, stride, n = image.get_pixels(), image.get_rowstride(), image.get_n_channels()
    # Inside the border and clear of the scroll bar.
    pixels = []
    for py in range(e.y + 3, e.y + min(e.height, 40) - 3):
        for px in range(e.x + 3, e.x + e.width - 25):
            i = py * stride + px * n
            pixels.append((data[i], data[i + 1], data[i + 2]))
    return pixels


def check_theme(app, theme):
    box = next(n for n in walk(app, "text") if n.get_name() == FORM_DATA)
    set_text(box, "WMHW HHMM WWWW MMMM 0123456789")
    # Wait for the typed text to be drawn: the box then holds more than its background.
    deadline = time.monotonic() + 20
    while True:
        pixels = box_pixels(box)
        counts = {}
        for p in pixels:
            counts[p] = counts.get(p, 0) + 1
        background = max(counts, key=counts.get)
        text = max(counts, key=lambda p: contrast(p, background))
        if contrast(text, background) > 1.5 or time.monotonic() > deadline:
            break
        time.sleep(0.1)  # polling the screen: no event says "drawn"
    ratio = contrast(text, background)
    print(f"{theme}: text {text} on {background}: contrast {ratio:.2f}")
    check(ratio >= 4.5, f"{theme}: typed text {text} on {background} has contrast {ratio:.2f} < 4.5")


def main():
    program, what = sys.argv[1], sys.argv[2]
    env = dict(os.environ)
    theme = sys.argv[3] if len(sys.argv) > 3 else "Adwaita"
    env["GTK_THEME"] = theme
    with tempfile.TemporaryDirectory() as workdir:
        log = open(os.path.join(workdir, "stderr.log"), "w+")
        process = subprocess.Popen([program], cwd=workdir, env=env, stderr=log)
        try:
            app = wait_for_application("tolmira")
            {"names": check_names, "fit": check_fit, "theme": lambda a: check_theme(a, theme)}[what](app)
            if failures:
                print(describe(app))
        except Exception:
            log.seek(0)
            print("the program's errors:", log.read()[-3000:] or "(none)", "exit:", process.poll())
            raise
        finally:
            process.terminate()
            process.wait()
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


main()
