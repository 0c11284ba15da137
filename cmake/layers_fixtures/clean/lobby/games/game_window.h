// A game window builds on the application's window.
#include "lobby/app/base_window.h"
#include "lobby/bindings/cef/cef_window.h"
