"""The editor's windows as the program tests find them.

The splash carries the main window's title "Kyr Editor" and shows while the
editor boots; the main and tool windows are shown once the boot is done,
the tool window last. So the editor is ready when the tool window shows, and
the window titled "Kyr Editor" is then the main window. Input sent before
that would go to the splash.

Every step waits for a sign that the editor took it, and an input a busy
editor may have lost is sent again while that sign has not come: a menu
button is clicked until its menu opens, a menu entry (or a box's button)
until its window closes, a file dialog answered until it closes, an edit
clicked until its caret shows (keys go to the window that has the keyboard
when they arrive). Clicks on the windows that are there already are taken
in their order, so after a tab, a page or a list the tool window's redraw
is only waited for until it is quiet. The bounds are generous (a loaded
machine may be many times slower than a quiet one) and every wait fails
with what it waited for.
"""

import os
import time

import kyr_driver  # the callers put the driver's folder on the path first
from kyr_driver import DriverFailure

EXPECT_TITLE = "^(Kyr Editor|Tool Window)$"
# Bounds of the waits for a window to open or close and for a redraw.
WINDOW_WAIT = 120
REDRAW_WAIT = 90


def wait_ready(editor, timeout=240):
    """Waits until the editor has booted; returns (main window, tool window)."""
    tool = editor.wait_window(title="^Tool Window$", timeout=timeout)
    main = editor.wait_window(title="^Kyr Editor$", timeout=60)
    return main, tool


def open_windows(s):
    return {w.xid for w in s.screen.windows()}


def is_open(s, window):
    return window.xid in open_windows(s)


def new_window(s, shown, min_width=50):
    """A window shown now that was not among `shown` (xids) and is wider
    than `min_width` (a menu, not the tray), or None."""
    for w in s.screen.windows():
        try:
            if w.xid not in shown and w.geometry()[2] > min_width:
                return w
        except DriverFailure:  # it closed as it was looked at
            continue
    return None


def wait_drawn(s, window, timeout=REDRAW_WAIT):
    """Waits until a window that has just opened has drawn itself (its
    picture unchanged for a moment): it then takes input."""
    return s.wait_quiet(window.area(), quiet=0.6, timeout=timeout, after_input=True)


def open_popup(s, window, place, what, button=1, timeout=WINDOW_WAIT, min_width=50):
    """Clicks `place` of `window` (button 3: right) until a new window (its
    menu) opens; waits until the menu is drawn and returns it."""
    shown = open_windows(s)
    menu = kyr_driver.retry_until(lambda: window.click(*place, button=button),
                                  lambda: new_window(s, shown, min_width), timeout, what)
    wait_drawn(s, menu)
    return menu


def click_until_closed(s, window, place, what, timeout=WINDOW_WAIT):
    """Clicks `place` of an open window (a menu's entry, a box's button)
    until the window has closed; a click is sent again only while it is
    still open."""
    def click():
        if is_open(s, window):
            window.click(*place)
    kyr_driver.retry_until(click, lambda: not is_open(s, window), timeout, "%s to close" % what)


def choose_entry(s, menu, entry, what, timeout=WINDOW_WAIT):
    """Clicks the entry at `entry` of an open menu until the menu closes."""
    click_until_closed(s, menu, entry, what, timeout)


def popup_choice(s, window, place, button, entry, what):
    """A click (button 3: right) at `place` of `window` until a menu opens,
    then its entry at `entry` until the menu closes."""
    menu = open_popup(s, window, place, what, button=button)
    choose_entry(s, menu, entry, what)


def answer_box(s, title, place, what=None, timeout=WINDOW_WAIT):
    """Waits for the window titled `title` (regular expression) to open and
    draw, then clicks `place` in it until it closes."""
    what = "the %s box" % (what or title)
    box = kyr_driver.wait_until(lambda: s.screen.windows(title=title) or None, timeout, what)[0]
    wait_drawn(s, box)
    click_until_closed(s, box, place, what, timeout)


def settle(window, box=None, before=None, changed_wait=5, timeout=REDRAW_WAIT, what="the input"):
    """After an input on `window`: waits until the window's box (x0, y0, x1,
    y1; the whole window without one) has redrawn. Given `before` (its
    picture before the input) the box is first waited for to differ from
    it, for up to `changed_wait` seconds (the input may change nothing
    there); then until it is quiet. Returns its picture."""
    area = window.area(box)
    if before is not None:
        try:
            return window.screen.wait_quiet(area, changed_from=before, timeout=changed_wait, after_input=True)
        except DriverFailure:
            print("editor: the box %d,%d %dx%d did not change within %g s of %s" % (area + (changed_wait, what)))
    return window.screen.wait_quiet(area, timeout=timeout, after_input=True)


def click_and_settle(window, place, box=None, button=1):
    """A click on a control of `window` (a tab, a page, a tree row), then
    its redraw waited for (see settle). Returns the box's picture."""
    before = window.screen.grab(window.area(box))
    window.click(*place, button=button)
    return settle(window, box, before, what="the click at %d, %d" % tuple(place))


# A tab line (core's tab control) fills the tab it shows with this grey; the
# others show the line's background (190) with grey text.
SHOWN_TAB = (206, 206, 206)


def tab_shown(window, place):
    """True when the tab or page of a tab line at `place` of `window` is
    drawn as the one shown: most of a 24 x 12 box about the point (its
    label's ink aside) has the shown tab's fill."""
    x, y = place
    image = window.screen.grab(window.area((x - 12, y - 6, x + 12, y + 6)))
    colours = image.getcolors(image.width * image.height) or []
    filled = sum(n for n, c in colours if all(abs(a - b) <= 3 for a, b in zip(c, SHOWN_TAB)))
    return filled >= 0.3 * image.width * image.height


def click_tab(window, place, box=None):
    """A click on a tab or page of a tab line of `window`, then its redraw
    waited for. What the line shows is read from the window: the tab shown
    already changes nothing when clicked, so only the quiet is waited for
    (a wait for a change would run to its bound); another tab is clicked
    until the line draws it shown (a busy editor may lose a click), then
    the quiet. Returns the box's picture (see settle)."""
    if tab_shown(window, place):
        window.click(*place)
        return settle(window, box)
    kyr_driver.retry_until(lambda: window.click(*place), lambda: tab_shown(window, place), REDRAW_WAIT,
                           "the tab at %d, %d to show" % tuple(place))
    return settle(window, box)


# The caption Wine draws: its colour while the window is the active one.
CAPTION_ROW = 10
ACTIVE_CAPTION = (50, 150, 250)


def caption_area(window):
    x, y, w, _ = window.geometry()
    return (x + w // 2 - 20, y + CAPTION_ROW - 2, 40, 4)


def is_active(window):
    """True when the window's caption shows it active."""
    pixel = window.screen.grab(caption_area(window)).getpixel((20, 2))
    return all(abs(a - b) <= 24 for a, b in zip(pixel, ACTIVE_CAPTION))


def click_in_view(main_window, place, button=1, timeout=REDRAW_WAIT):
    """A move to `place` of the 3D view and a click there; the pointer stays
    until the editor has taken the press: the tools that read the pointer
    when they take it would else see it where it went next. The sign is the
    main window becoming the active one (the press gives the view the
    keyboard); when it is active already, the editor's idle sign (it has
    taken the press and drawn a frame since), and without one the pointer
    rests a moment."""
    x, y = place
    area = caption_area(main_window)
    before = main_window.screen.grab(area)
    was_active = is_active(main_window)
    main_window.mouse_move(x - 6, y - 10)
    main_window.mouse_move(x, y)
    main_window.click(x, y, button=button)
    if was_active:
        if main_window.screen.wait_taken():
            return
        kyr_driver.pause(1.0, "the 3D view to take the click at %d, %d (no sign)" % (x, y))
        return
    # The caption is drawn active just before the press reaches the view:
    # the pointer stays a moment longer.
    try:
        main_window.screen.wait_quiet(area, quiet=0.3, timeout=timeout, changed_from=before, max_pixels=0,
                                      after_input=True)
    except DriverFailure as failure:
        raise DriverFailure(failure.kind, "the 3D view did not take the click at %d, %d: %s"
                            % (x, y, failure.message))


def paced_drag(window, start, end, button=1, steps=4, pause=0.3):
    """A drag at a person's pace, in the window's coordinates: the press,
    `pause` seconds for the view to draw a frame with it (a view that takes
    the press in its frame would otherwise see the whole drag at once), the
    moves `pause` apart, the release. The pace is the gesture itself; a
    caller that sees the drag was not taken drags again, slower."""
    screen = window.screen
    window.mouse_move(*start)
    screen.xdotool("mousedown", button)
    time.sleep(pause)
    for i in range(1, steps + 1):
        window.mouse_move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(pause)
    screen.xdotool("mouseup", button)


def focus_box(window, place, box, what=None, timeout=REDRAW_WAIT):
    """Clicks `place` of an edit until its box (x0, y0, x1, y1) shows any
    change (its caret): keys typed before the busy editor has taken the
    click would go to the window that had the keyboard."""
    area = window.area(box)
    before = window.screen.grab(area)
    kyr_driver.retry_until(lambda: window.click(*place),
                           lambda: not kyr_driver.compare_images(window.screen.grab(area), before,
                                                                 max_pixels=0, max_mean=0.0).ok,
                           timeout, what or "the edit at %d, %d to take the keyboard" % place, patience=4)


def type_and_settle(window, keys=(), text=None, box=None, changed_wait=5):
    """Keys (xdotool names) and then `text` typed into `window`; waits until
    its box (x0, y0, x1, y1; the whole window without one) has redrawn."""
    before = window.screen.grab(window.area(box))
    if keys:
        window.key(*keys)
    if text:
        window.type(text)
    return settle(window, box, before, changed_wait)


def answer_file_dialog(s, editor, title, path, timeout=WINDOW_WAIT):
    """Types `path` (a full path, or a name for the folder the dialog shows)
    into the editor's file dialog titled `title` once it has drawn itself
    (keys that come before it has the keyboard go to the editor), and
    Return; while the dialog stays open, the name field's text is selected
    and typed again."""
    dialog = editor.wait_window(title="^%s$" % title, timeout=timeout)
    wait_drawn(s, dialog)
    tries = []

    def open_now():
        return s.screen.windows(pid=editor.pid, title="^%s$" % title)

    def answer():
        if not open_now():
            return
        if tries:
            dialog.key("Home", "shift+End")
        tries.append(1)
        dialog.type(path)
        dialog.key("Return")
    kyr_driver.retry_until(answer, lambda: not open_now(), timeout, "the %r dialog to close" % title, patience=20)


def view_point(main_window, place=None):
    w, h = main_window.geometry()[2:]
    return place or (w // 2, h // 2)


def keys_to_view(main_window, keys, condition, what, button=3, place=None, timeout=WINDOW_WAIT, patience=15):
    """A press into the 3D view (a right one gives it the keyboard without
    using the tab's tool) and the keys, again until `condition` comes: a key
    that arrives before the busy editor has taken the press goes to the
    window that had the keyboard. Only for keys a second time leaves as the
    first did, or whose condition ends the tries."""
    def send():
        click_in_view(main_window, view_point(main_window, place), button=button)
        main_window.key(*keys)
    return kyr_driver.retry_until(send, condition, timeout, what, patience)


def end_editor(editor, main_window, key="alt+F4", button=3, place=None, timeout=240):
    """A press into the 3D view (at `place`, else its centre) and `key`
    (Alt+F4, or the editor's F9 after a left press) until the editor has
    ended; checks exit code 0 and its closed log."""
    def send():
        try:
            if editor.running():
                click_in_view(main_window, view_point(main_window, place), button=button)
                main_window.key(key)
        except DriverFailure:  # its window went while the editor ended
            pass
    kyr_driver.retry_until(send, lambda: not editor.running(), timeout, "the editor to end", patience=30)
    return editor.check_ended(0)


def choose_plugin(s, tool, panel=None, panel_timeout=30):
    """START, then the menu's first entry (under "PLUGIN SELECTION"), clicked
    until the menu has taken the click and closed. Waits until the strip at
    the bottom shows the plug-in's description and, given the tool panel's
    rectangle in the tool window, until the plug-in has drawn into it."""
    tx, ty, tw, th = tool.geometry()
    strip = (tx, ty + th - 44, tw, 40)
    before = s.screen.grab(strip)
    empty_panel = tool.grab().crop(panel) if panel else None
    shown = open_windows(s)

    def new_menu():
        # The new window that opened over the tool window (not the tray).
        found = [w for w in s.screen.windows()
                 if w.xid not in shown and tx - 5 <= w.geometry()[0] <= tx + tw and w.geometry()[1] > ty]
        return found[0] if found else None
    # A click that comes while the editor is still busy with its boot may be
    # lost: as a person would, click START again while no menu has opened
    # (on a loaded machine the boot's tail can take minutes: the editor has
    # been seen to take no input at all for four of them).
    menu = kyr_driver.retry_until(lambda: tool.click(40, th - 14), new_menu, 480, "the plug-in menu")
    wait_drawn(s, menu)
    choose_entry(s, menu, (menu.geometry()[2] // 2, 30), "the plug-in menu")
    s.wait_region(strip, changed_from=before, timeout=max(60, panel_timeout))
    if panel:
        area = (tx + panel[0], ty + panel[1], panel[2] - panel[0], panel[3] - panel[1])
        s.wait_region(area, changed_from=empty_panel, timeout=max(120, panel_timeout))
        s.wait_quiet(area, timeout=REDRAW_WAIT, after_input=True)


WORLD_CONFIG_FILES = ("config/plugin_world.txt", "config/plugin_world_keytable.txt")


def prepare_world_plugin(s, map_folder):
    """A session's run folder for the world plug-in alone: "system" keeps only
    plugin_world.dll, the plug-in's two config files are removed, and its
    settings name the map folder (e.g. "maps\\\\kyr\\\\level_a")."""
    for name in os.listdir(s.path("system")):
        if name.lower() != "plugin_world.dll":
            os.unlink(os.path.join(s.path("system"), name))
    for name in WORLD_CONFIG_FILES:
        if os.path.exists(s.path(name)):
            os.unlink(s.path(name))
    text = ("\t{\n\taddfolder: files\n\t\t{\n\t\taddkey: map\n\t\t\t{\n\t\t\tstr: %s\n\t\t\t}\n\t\t}\n\t}\n"
            % map_folder)
    with open(s.path(WORLD_CONFIG_FILES[0]), "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))
