COMMENT = 'Texts the script node library\'s tests and sample scripts name (data/scripts/kyr/tests).'
KEYS = [
    ('scripts\\tests\\greeting', 'Greetings from the script tests'),
]
