"""The editor's windows as the program tests find them.

The splash carries the main window's title "Kyr Editor" and shows while the
editor boots; the main and tool windows are shown once the boot is done,
the tool window last. So the editor is ready when the tool window shows, and
the window titled "Kyr Editor" is then the main window. Input sent before
that would go to the splash.
"""

EXPECT_TITLE = "^(Kyr Editor|Tool Window)$"


def wait_ready(editor, timeout=90):
    """Waits until the editor has booted; returns (main window, tool window)."""
    tool = editor.wait_window(title="^Tool Window$", timeout=timeout)
    main = editor.wait_window(title="^Kyr Editor$", timeout=10)
    return main, tool
