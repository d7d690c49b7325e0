# The names and descriptions of the items, modifier templates and masteries
# of the game rules: tools/make_gamedata.py writes the rules with these keys
# and gives their English texts.
import os

_here = os.path.dirname(os.path.abspath(__file__))
_path = os.path.join(os.path.dirname(_here), 'make_gamedata.py')
_scope = {'__name__': 'make_gamedata', '__file__': _path}
with open(_path, encoding='utf-8') as _f:
    exec(compile(_f.read(), _path, 'exec'), _scope)

COMMENT = '// Items, modifier templates and masteries of the game rules (tools/make_gamedata.py).'
KEYS = _scope['language_keys']()
