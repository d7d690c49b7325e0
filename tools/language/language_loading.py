COMMENT = 'Tips of the loading screen, one picked at random for every map load'

_TIPS = [
    'Hold the right mouse button and move the mouse to look around.',
    'Click on the ground to walk there; the movement keys take over at once.',
    'A creature you click within reach becomes your target.',
    'Press Tab to target the nearest creature.',
    'Draw your weapon with X before a fight to strike sooner.',
    'The mouse wheel brings the camera closer or moves it away.',
    'Open the inventory with I and drag items onto your character to wear them.',
    'The journal (J) keeps every task you have been given.',
    'The map (M) shows the places you have already visited.',
    'Keys 1 to 0 use the items and spells of the toolbar.',
    'F1 to F5 switch between the five toolbar sets.',
    'Resting restores health and faith, but not in sight of enemies.',
    'Shrines grant their blessing once a day.',
    'Merchants pay more for items in good condition.',
    'Every key can be bound again in the options.',
    'This tip is never shown.',
    'Heavy armour protects well but slows down spell casting.',
    'Some doors open only with the right key or a lever nearby.',
    'Listen to the people of a village: they often know where treasure lies.',
    'Legendary items grow stronger as their owner does.',
    'Poison wears off with time; a potion ends it at once.',
    'Fleeing creatures often return with friends.',
    'The quick save key keeps your progress without opening a window.',
    'A taunt (T) draws the anger of nearby enemies onto you.',
    'Climbing to high ground lets you see enemies from afar.',
    'Night falls and the creatures that roam the land change with it.',
]

KEYS = [('game\\game_ex\\loading_tooltip\\%d' % i, text) for i, text in enumerate(_TIPS)]
