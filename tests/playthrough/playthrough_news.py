"""The play-through's stage of the main menu's news page at 1680 x 1050:
the news served by a small HTTP server of the test on the loopback
address, named in the run folder's config\\kyr_news.txt.

The page (tools/make_gui_content.py, `news_page`, 500 x 400) is centred,
its drawn list at 20, 50; the text starts 20, 19 into the list."""
import http.server
import threading

from kyr_driver import DriverFailure, wait_until
import game_program as game
import playthrough_accounts as accounts
from playthrough_menu import AWAY, MENU_BUTTONS, crop, grab_box, region, start_menu

PAGE = (590, 325, 500, 400)
TEXT = (PAGE[0] + 40, PAGE[1] + 65, 440, 40)
LINK = (TEXT[0] + 30, TEXT[1] + 12)
NEWS_CONFIG = "config/kyr_news.txt"
NEWS_PATH = "/news/kyr/news.txt"
# The link first, so that its place is the text's start.
NEWS = (b"<link:more>Read more<endlink> Harbour news: the ferry runs again.<newline>"
        b"The old keep above the ford is closed to travellers.")


class NewsServer:
    """Answers every GET with the news text and counts the requests."""

    def __init__(self):
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(NEWS)))
                self.end_headers()
                self.wfile.write(NEWS)

            def log_message(self, *args):
                pass
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def write_news_config(s, port):
    game.write_bytes(s, NEWS_CONFIG, b"\xff\xfe" + ("server: 127.0.0.1:%d\r\n" % port).encode("utf-16-le"))


def stage(s, number, shot, press):
    """With the run folder's news setting naming the test's server, the
    main menu's "news" opens the news page, which asks the server for
    /news/kyr/news.txt once and shows the served text; a click on its
    link asks again. Closing the window ends the game."""
    server = NewsServer()
    try:
        write_news_config(s, server.port)
        window = start_menu(s)
        menu = game.steady_grab(window)
        press(s, window, MENU_BUTTONS["news"])
        window.mouse_move(*AWAY)
        wait_until(lambda: server.requests, 60, "a request for the news")
        s.wait_region(region(window, PAGE), changed_from=crop(menu, PAGE), timeout=30)
        wait_until(lambda: accounts.ink(grab_box(window, TEXT), (0, 0) + TEXT[2:]) > 100, 30, "the news text on the page")
        shot(s, number, "news", window)
        if server.requests != [NEWS_PATH]:
            raise DriverFailure("mismatch", "the news page asked for %s" % server.requests)
        accounts.click_until(window, LINK, lambda: len(server.requests) >= 2, "a second request after the link",
                             timeout=60)
        if server.requests[1:] != [NEWS_PATH]:
            raise DriverFailure("mismatch", "the link asked for %s" % server.requests[1:])
        game.close_game(s, s.game)
    finally:
        server.close()
    s.place = None
