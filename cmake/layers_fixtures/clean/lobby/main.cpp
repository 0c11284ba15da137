// The program links the game windows and the download engine.
#include "lobby/download/download_game.h"
#include "lobby/games/init_classes.h"
