#include "game_scene_laterpages.h"
