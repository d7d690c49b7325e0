COMMENT = 'Conversation texts of the cutscene nodes\' samples and tests; "_female" keys are shown to a female player.'
KEYS = [
    ('scripts\\kyr\\tests\\conversation_title', 'Well met, traveller. What brings you here?'),
    ('scripts\\kyr\\tests\\conversation_title_female', 'Well met, my lady. What brings you here?'),
    ('scripts\\kyr\\tests\\conversation_answer_1', 'I am looking for work.'),
    ('scripts\\kyr\\tests\\conversation_answer_1_female', 'I am looking for work, good sir.'),
    ('scripts\\kyr\\tests\\conversation_answer_3', 'Farewell.'),
    ('scripts\\kyr\\tests\\quest_panel_title', 'Which task will you take?'),
    ('scripts\\kyr\\tests\\quest_1', 'Clear the cellar'),
    ('scripts\\kyr\\tests\\quest_2', 'Find the lost ring'),
    ('scripts\\kyr\\tests\\quest_3', 'Carry the letter'),
    ('scripts\\kyr\\tests\\quest_4', 'Guard the gate'),
    ('scripts\\kyr\\tests\\quest_5', 'Count the sheep'),
    ('scripts\\kyr\\level_a\\villager_greeting', 'Good day to you, stranger.'),
    ('scripts\\kyr\\level_a\\villager_greeting_female', 'Good day to you, lady stranger.'),
    ('scripts\\kyr\\level_a\\villager_answer_news', 'Any news from the river?'),
    ('scripts\\kyr\\level_a\\villager_answer_bye', 'Goodbye.'),
]
