// One file job against hostile servers: answers that hold back their header, stop or trickle in
// their body, and bodies without end.
#include "lobby/download/file_job.h"

#include <sys/statvfs.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "lobby/bindings/fake_host.h"
#include "runtime/file.h"
#include "runtime/io_error.h"
#include "runtime/md5.h"
#include "runtime/test_folder.h"
#include "tools/testhttp/server.h"

namespace download {
namespace {

using testhttp::Fault;
using ::testing::HasSubstr;

constexpr char kPath[] = "/1_0_1/fish/a.dll";

class FileJobTest : public ::testing::Test {
protected:
    FileJobTest() {
        host.answer("cef_ansi2unicode", [](std::span<const rt::Value> a) { return a[0]; });
        server.addFile(kPath, body);
        list.create();
    }

    FileJob::Settings settings(std::vector<std::string> servers) const {
        FileJob::Settings s;
        s.servers = std::move(servers);
        s.vers = {"1.0.1"};
        s.file = "\\fish\\a.dll";
        s.md5 = rt::md5Hex(body);
        // Tight enough for a test to wait seconds, not minutes.
        s.stall = {1, 64, 1};
        return s;
    }

    // The staged file's place: "a.dll" in the test's folder.
    GameFileFolder target() const {
        return {checked(morvick::HeldFolder::open(folder.path())), "a.dll"};
    }

    // Nothing but the folder is left: no staged file, no part file.
    void expectNothingWritten() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            ADD_FAILURE() << "left behind: " << entry.path();
        }
    }

    bindings::FakeHost host;
    rt::testing::TestFolder folder;
    testhttp::Server server;
    const std::string body = std::string(3000, 'g');
    ProgressRecord record;
    ProgressList list;
};

TEST_F(FileJobTest, StalledAndTricklingAnswersAreRetriedAndFailedOverAsConnectionFailures) {
    struct Case {
        Fault fault;
        std::string cause;
    };
    const std::vector<Case> cases = {
        // The header stops after 20 bytes; comes at half a byte a second; the body stops after
        // 100 bytes; comes at two bytes a second.
        {Fault::splitHeader(20, std::chrono::hours(1)), "no complete header within 1 s"},
        {Fault::splitHeader(1, std::chrono::seconds(2)), "no complete header within 1 s"},
        {Fault::pauseMidBody(100, std::chrono::hours(1)), "fewer than 64 bytes in 1 s"},
        {Fault::slowBody(2), "fewer than 64 bytes in 1 s"},
    };
    for (const Case& c : cases) {
        server.setFault(kPath, c.fault);
        server.log().clear();
        record = {};
        FileJob job(settings({server.url("")}), target(), record, list);
        job.run();
        EXPECT_NE(record.state, 2) << c.fault.describe();
        EXPECT_EQ(job.error(), "Failed to connect on 127.0.0.1:" + std::to_string(server.port()) +
                                   ": " + c.cause);
        EXPECT_EQ(server.log().countFor(kPath), 4) << c.fault.describe();
    }

    // The next server takes over after four attempts and delivers.
    testhttp::Server good;
    good.addFile(kPath, body);
    server.log().clear();
    record = {};
    {
        FileJob job(settings({server.url(""), good.url("")}), target(), record, list);
        job.run();
        EXPECT_EQ(record.state, 2) << job.error();
    }
    EXPECT_EQ(server.log().countFor(kPath), 4);
    EXPECT_EQ(good.log().countFor(kPath), 1);
    EXPECT_EQ(rt::md5Hex(rt::File::getContent(folder / "a.dll")), rt::md5Hex(body));
}

TEST_F(FileJobTest, EndlessBodiesStopAtTheirLengthOrShortOfTheDisksReserve) {
    // Bytes beyond the announced length are never taken: the file is the announced filler.
    server.setFault(kPath, Fault::endlessBody(static_cast<int64_t>(body.size())));
    {
        FileJob job(settings({server.url("")}), target(), record, list);
        job.run();
        EXPECT_EQ(record.state, 3);
        EXPECT_EQ(job.error(), "MD5 of \\fish\\a.dll is " +
                                   rt::md5Hex(std::string(body.size(), 'e')) +
                                   ", the server list gives " + rt::md5Hex(body));
    }
    expectNothingWritten();

    // Four exbibytes announced: refused before the first byte.
    server.setFault(kPath, Fault::endlessBody(int64_t{1} << 62));
    server.log().clear();
    {
        FileJob job(settings({server.url("")}), target(), record, list);
        EXPECT_THAT([&] { job.run(); },
                    ::testing::ThrowsMessage<rt::IoError>(HasSubstr("reserve of 67108864 bytes")));
    }
    EXPECT_EQ(server.log().countFor(kPath), 1);
    expectNothingWritten();

    // No length at all, with 8 MiB left above the reserve: stopped as it nears the reserve.
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(folder.path().c_str(), &disk), 0);
    const auto free = static_cast<int64_t>(disk.f_bavail * disk.f_frsize);
    server.setFault(kPath, Fault::endlessBody(-1));
    FileJob::Settings s = settings({server.url("")});
    s.spaceReserve = free - (int64_t{8} << 20);
    {
        FileJob job(s, target(), record, list);
        EXPECT_THAT([&] { job.run(); },
                    ::testing::ThrowsMessage<rt::IoError>(HasSubstr("No room for ")));
    }
    expectNothingWritten();
}

}  // namespace
}  // namespace download
