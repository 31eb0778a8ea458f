#!/usr/bin/python3
# Saves a command through the running program's real window, as a user would with a screen
# reader: the name typed into the name box, then 保存 pressed.
# Usage: save_in_window.py NAME
import sys

sys.path.insert(0, __file__.rsplit("/", 3)[0])
from tests.support.atspi_app import button, extents, is_single_line, press, set_text, text_of, walk, wait_for_application  # noqa: E402

app = wait_for_application("tolmira")
# The name box is the one-line box at the window's left edge, above the list.
name_box = min((t for t in walk(app, "text") if is_single_line(t)), key=lambda t: extents(t).x)
set_text(name_box, sys.argv[1])
if text_of(name_box) != sys.argv[1]:
    sys.exit(f"the name box took {text_of(name_box)!r}")
press(button(app, "保存"))
