// The updater's test folder builds on the runtime's, which it may name as a test.
#include "runtime/test_folder.h"
