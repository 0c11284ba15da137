#include "updater/fresh_state.h"

#include <cstdio>

#include "updater/ini_file.h"
#include "updater/server_address.h"
#include "updater/version_number.h"

namespace haldor {
namespace {

// Values up to this length are read as they stand; longer ones are read in the stored form.
constexpr std::size_t kPlainAddressLength = 20;

}  // namespace

morvick::Expected<void> WriteFreshState(const std::string& path, const std::string& version,
                                        const std::string& server, const std::string& home) {
    const std::optional<long long> number = ParseVersion(version);
    if (!number || version != std::to_string(*number) || *number < 1)
        return morvick::fail("not an update version (1 to 9 digits): '" + version + "'");
    const std::string stored =
        server.size() > kPlainAddressLength ? EncodeStoredAddress(server) : server;
    if (!IsStorableServerAddress(stored))
        return morvick::fail("not a plain [http://]host[:port][/path] address: '" + server + "'");
    // Built beside the file and renamed over it: a failed value leaves no half file.
    const std::string building = path + ".new";
    std::remove(building.c_str());
    const bool written = WriteProfileString(building, "Version", "CurrentVersion", version) &&
                         WriteProfileString(building, "Temp", "Temp1", stored) &&
                         WriteProfileString(building, "HOME", "URL", home);
    if (!written || std::rename(building.c_str(), path.c_str()) != 0) {
        std::remove(building.c_str());
        return morvick::fail("cannot write " + path + " with the home page '" + home + "'");
    }
    return {};
}

}  // namespace haldor
