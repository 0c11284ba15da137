#include "updater/fresh_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "updater/ini_file.h"
#include "updater/server_address.h"
#include "updater/test_folder.h"

namespace haldor {
namespace {

std::string Read(const std::string& path, const std::string& section, const std::string& key) {
    return GetProfileString(path, section, key, "<none>", 256);
}

// The file reads back as the updater reads it at start: the version, the server (a long one
// through its stored form) and the home page.
TEST(FreshState, ReadsBackAsTheUpdaterReadsIt) {
    TestFolder folder;
    const std::string path = folder.path() + "/UpdateTemp.ini";
    for (const std::string& server :
         {std::string("127.0.0.1:18089"), std::string("updates.example.invalid:8080/client")}) {
        SCOPED_TRACE(server);
        const auto written = WriteFreshState(path, "1", server, "http://127.0.0.1:18080/");
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(Read(path, "Version", "CurrentVersion"), "1");
        const std::string stored = Read(path, "Temp", "Temp1");
        EXPECT_EQ(DecodeStoredAddress(stored), server);
        EXPECT_EQ(stored == server, server.size() <= 20);
        EXPECT_EQ(Read(path, "HOME", "URL"), "http://127.0.0.1:18080/");
        EXPECT_EQ(Read(path, "Temp", "Temp2"), "<none>");
    }
}

// A value the updater could not read back, or would refuse to store, fails naming it and leaves
// an existing file as it was.
TEST(FreshState, RefusesWhatTheUpdaterWouldNotTake) {
    TestFolder folder;
    folder.Write("UpdateTemp.ini", "[Version]\nCurrentVersion=7\n");
    const std::string path = folder.path() + "/UpdateTemp.ini";
    const struct {
        const char* version;
        const char* server;
        const char* home;
        const char* named;
    } cases[] = {
        {"01", "127.0.0.1:1", "http://h/", "'01'"},
        {"0", "127.0.0.1:1", "http://h/", "'0'"},
        {"1234567890", "127.0.0.1:1", "http://h/", "'1234567890'"},
        {"1", "", "http://h/", "address: ''"},
        {"1", "host/../up", "http://h/", "'host/../up'"},
        {"1", "a host", "http://h/", "'a host'"},
        {"1", "updates.example.invalid:99999999", "http://h/", "updates.example.invalid:99999999"},
        {"1", "127.0.0.1:1", "http://h/\nTemp2=x", "http://h/\nTemp2=x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const auto written = WriteFreshState(path, c.version, c.server, c.home);
        ASSERT_FALSE(written.ok());
        EXPECT_NE(written.error().find(c.named), std::string::npos) << written.error();
        EXPECT_EQ(folder.Read("UpdateTemp.ini"), "[Version]\nCurrentVersion=7\n");
        EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    }
}

}  // namespace
}  // namespace haldor
