// The download engine reaching beside it into the game windows.
#include "lobby/app/config.h"

#include "lobby/games/game_registry.h"
