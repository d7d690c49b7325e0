COMMENT = 'The main menu: the account page, the world list and the news page'

KEYS = [
    ('game\\game_ex\\mainmenu_chargen_chooseaccount_title', 'Choose your character'),
    ('game\\game_ex\\mainmenu_chargen_chooseaccount_confirm_topline', 'Delete this character?'),
    ('game\\game_ex\\mainmenu_chargen_chooseaccount_confirm_bottomline', 'The character and its account are lost.'),
    ('game\\game_ex\\mainmenu_chargen_chooseaccount_createaccount', 'New character'),
    ('game\\game_ex\\mainmenu_chargen_chooseaccount_deleteaccount', 'Delete'),
    ('game\\game_ex\\mainmenu_chargen_chooseaccount_previous', 'Back'),
    ('game\\game_ex\\mainmenu_chargen_chooseaccount_next', 'Play'),
    ('game\\game_ex\\mainmenu_serverlist_title', 'Choose a world'),
    ('game\\game_ex\\mainmenu_news_title', 'News'),
]
