// A msgloop user reaching behind its public header.
#include "platform/msgloop/msgloop.h"
#include "platform/msgloop/loop.h"
