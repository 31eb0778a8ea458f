# Reaching a running program's window through the accessibility bus, as a screen reader would:
# find the application, walk its tree, type into a text and press a button.
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def wait_for_application(name, timeout=30.0):
    """The program's accessible application once its main window shows. The window shows only
    after its initialisation, which fills the boxes: typing earlier would be overwritten."""
    deadline = time.monotonic() + timeout
    desktop = Atspi.get_desktop(0)
    while time.monotonic() < deadline:
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name and any(is_showing(f) for f in walk(app, "frame")):
                return app
        time.sleep(0.05)  # polling the bus: there is no event for "an application appeared"
    seen = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    names = [app.get_name() if app is not None else None for app in seen]
    raise TimeoutError(f"no application {name!r} with a showing window on the accessibility bus after {timeout} s; "
                       f"the bus lists {names}")


def walk(node, role=None):
    """Every accessible below node, depth first, in the order the window lists them."""
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if role is None or child.get_role_name() == role:
            yield child
        yield from walk(child, role)


def extents(node):
    return Atspi.Component.get_extents(node, Atspi.CoordType.WINDOW)


def is_showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def is_single_line(node):
    return node.get_state_set().contains(Atspi.StateType.SINGLE_LINE)


def set_text(node, text):
    Atspi.EditableText.set_text_contents(node, text)


def text_of(node):
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def press(node):
    Atspi.Action.do_action(node, 0)


def button(app, label):
    for node in walk(app, "push button"):
        if node.get_name() == label:
            return node
    raise LookupError(f"no button {label!r}")


def describe(app):
    """Every window and control with its role, name and text: what a failed test saw."""
    lines = []
    for node in walk(app):
        line = f"{node.get_role_name()} {node.get_name()!r}"
        if node.get_role_name() in ("text", "label"):
            try:
                line += f" = {text_of(node)!r}"
            except Exception:  # not every label offers its text; its name is enough then
                pass
        lines.append(line)
    return "\n".join(lines)


if __name__ == "__main__":
    import sys

    print(describe(wait_for_application(sys.argv[1] if len(sys.argv) > 1 else "tolmira", 30)))
