// PLACEHOLDERS: the dice-game developer replaces every function in this file.
#include "dice/game.h"

GameState Game;

void PlayGames() {}
void ResetGameState() { Game = GameState{}; }
