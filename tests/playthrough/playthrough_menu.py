"""The main menu as the play-through's stages see it at 1680 x 1050: the
places of its controls (from tools/make_gui_content.py), and starting the
game into its first drawn frame."""
from kyr_driver import Image, wait_until
import game_program as game

# The main menu at 1680 x 1050 (tools/make_gui_content.py): the centres of
# the main page's buttons, of the exit box's answers and of the navigation
# buttons, and the boxes of the main page, the tooltip corner and the view's
# middle, where the preview's character stands.
MENU_BUTTONS = {name: (840, 409 + 40 * i) for i, name in
                enumerate(["newgame", "loadgame", "multiplayer", "options", "news", "credits", "exit"])}
EXIT_YES, EXIT_NO = (770, 550), (910, 550)
NAVIGATE = {name: (712 + 64 * i, 1024) for i, name in
            enumerate(["zoomin", "zoomout", "rotateleft", "rotateright", "reset"])}
MAIN_PAGE = (690, 365, 300, 320)
TOOLTIP_CORNER = (1180, 800, 500, 250)
PREVIEW_MIDDLE = (640, 300, 400, 400)
# The version line (it names the build date) and a place over no control.
VERSION_BOX = (0, 1005, 420, 45)
AWAY = (1670, 10)
SPLASH = (0x30, 0x40, 0x20)
# A point of the main page's panel outside every button and the exit box,
# and the panel's colour there.
PAGE_POINT, PANEL = (700, 380), (0x30, 0x38, 0x48)


def wait_menu_drawn(window, timeout=90):
    """The menu's first steady frame. Until the game presents its first
    frame the window is black, which would pass for steady as well (a
    game started beside nine others took more than 30 s to its first)."""
    wait_until(lambda: game.near(window.pixel(20, 20), SPLASH, 24), timeout, "the menu's splash")
    return game.steady_grab(window)


def without_build_date(image):
    """The picture with the version line painted over: its build date
    changes with every build."""
    image = image.copy()
    x, y, w, h = VERSION_BOX
    image.paste(SPLASH, (x, y, x + w, y + h))
    return image


def start_menu(s):
    """Starts the game, skips the movie and waits for the main menu's first
    drawn frame; the game's window."""
    s.game = game.start(s)
    p = s.game
    p.wait_window(title="^KyR Intro", visible=False, timeout=60)
    wait_until(lambda: s.screen.windows(pid=p.pid, title="^ActiveMovie Window$") or not game.intro_windows(s, p),
               30, "the movie's window")
    game.movie_key(s, p, "Escape")
    game.wait_intro_gone(s, p, 30)
    window = game.wait_game_window(p)
    p.wait_log_line(game.VERSION_LINE[1:-1], timeout=30)
    window.mouse_move(*AWAY)
    wait_menu_drawn(window)
    return window


def region(window, box):
    gx, gy, _, _ = window.geometry()
    return (gx + box[0], gy + box[1], box[2], box[3])


def box_around(window, point, half=12):
    return region(window, (point[0] - half, point[1] - half, 2 * half, 2 * half))


def crop(image, box):
    return image.crop((box[0], box[1], box[0] + box[2], box[1] + box[3]))


def grab_box(window, box):
    """crop(window.grab(), box), with only the box read from the screen
    (a whole 1680 x 1050 view costs the driver about 35 ms a look, and the
    display as much); black where the box leaves the window, as the crop
    is."""
    x, y, w, h = box
    _, _, ww, wh = window.geometry()
    image = Image.new("RGB", (w, h))
    x0, y0, x1, y1 = max(0, x), max(0, y), min(ww, x + w), min(wh, y + h)
    if x1 > x0 and y1 > y0:
        image.paste(window.grab((x0, y0, x1 - x0, y1 - y0)), (x0 - x, y0 - y))
    return image
