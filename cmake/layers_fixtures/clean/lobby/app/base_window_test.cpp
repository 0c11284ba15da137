// An application test may hand on a game window.
#include "lobby/app/base_window.h"
#include "lobby/games/game_window.h"
