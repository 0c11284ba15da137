// A folder no row of the table names.
#include "lobby/app/base_window.h"
