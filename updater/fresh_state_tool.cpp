// updatetemp: writes the "UpdateTemp.ini" of a fresh installation at build time.
//   updatetemp <file> <version> <server> <home page>
#include <cstdio>

#include "updater/fresh_state.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: updatetemp <file> <version> <server> <home page>\n");
        return 2;
    }
    const morvick::Expected<void> written =
        haldor::WriteFreshState(argv[1], argv[2], argv[3], argv[4]);
    if (!written) {
        std::fprintf(stderr, "updatetemp: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
