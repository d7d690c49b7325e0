# The text box beside the sequel pictures at the end of the credits.
COMMENT = '// The credits: the text box of the sequel pictures.'

KEYS = [
    ('sequel\\line_a', 'The tide has turned, but the coast is not yet safe.'),
    ('sequel\\line_c', 'Beyond the drowned marshes the old lighthouses burn again,\n'
                       'and something answers their light from the deep.'),
    ('sequel\\line_d', 'Your journey continues in the next chapter.'),
    ('sequel\\line_e', 'Thank you for playing.'),
]
