// The runtime includes the bottom and itself.
#include <string>
#include "platform/shared/no_copy.h"
#include "runtime/abstract.h"
