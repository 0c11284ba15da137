// The real Haldor against an update server that answers like an attacker on the network path.
// Every test checks the same aftermath: nothing written outside the installation, the state file
// holding only what it held plus valid values, no request with a control character, no file
// larger than its manifest length, and the updater ending or waiting in its failure box.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "tools/testhttp/server.h"
#include "updater/control_chars.h"
#include "updater/flow_fixture.h"
#include "updater/ini_file.h"
#include "updater/local_file.h"
#include "updater/manifest_writer.h"
#include "updater/server_address.h"
#include "updater/version_number.h"

namespace haldor {
namespace {

using testhttp::Fault;

// The prompt line Haldor prints while its failure box is up. WaitForLine matches it as a
// substring; "skip", "retry" and "exit" are the answers it lists.
constexpr char kFailureBox[] = "(skip=跳过 retry=重试 exit=退出)";

// The state file as section -> key -> value, read line by line.
using State = std::map<std::string, std::map<std::string, std::string>>;

// Parses INI text: a trailing CR is dropped, blank lines are skipped and "[x]" sets the section. A
// pair splits at its first '=', so "[Temp]\r\nTemp1=a=b" gives state["Temp"]["Temp1"] == "a=b". A
// later duplicate key overwrites an earlier one. A line with no '=', or a pair before any section,
// goes to odd_lines.
State ReadState(const std::string& text, std::vector<std::string>* odd_lines) {
    State state;
    std::string section;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos || section.empty()) {
            odd_lines->push_back(line);
            continue;
        }
        state[section][line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

class HostileServerTest : public ::testing::Test {
protected:
    // The static counter keeps traps distinct within the process and the pid keeps them distinct
    // across processes, e.g. "/tmp/haldor-hostile-1234-1", then "-2".
    void SetUp() override {
        static int count = 0;
        trap_ = fmt::format("/tmp/haldor-hostile-{}-{}", ::getpid(), ++count);
    }
    // Runs even after a failed test, so a trap left behind does not fail the next test; the error
    // code keeps a missing trap from throwing.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(trap_, ignored);
    }

    // A version text that climbs from a download name up to the root and into the trap.
    std::string ClimbingVersion() const {
        // Starts with "0/", climbs 24 levels (levels past the root stay at the root) and drops the
        // trap's leading '/' so it can be appended. So "/tmp/haldor-hostile-1-1" gives
        // "0/../…/../tmp/haldor-hostile-1-1/pwned".
        std::string climb = "0/";
        for (int i = 0; i < 24; ++i) climb += "../";
        return climb + trap_.substr(1) + "/pwned";
    }

    void Start(const std::string& version, const std::vector<std::string>& servers) {
        place.SetState(version, servers, "http://127.0.0.1/home");
        // Taken after SetState, so ExpectNoHarm can tell values the run kept from values it wrote.
        state_before_ = place.dir().Read("UpdateTemp.ini");
    }

    // A version file with this text for its Product attributes, served as it is.
    void RawVersionFile(const std::string& product_attributes,
                        const std::string& declaration = "encoding=\"GB2312\"") {
        // Raw text lets attributes hold what ManifestText would not produce, such as character
        // references for line breaks or another encoding; filenum is always 0.
        server.addFile("/update/VerAndUrl.xml", "<?xml version=\"1.0\" " + declaration +
                                                    " ?>\r\n<xmlRoot keyname=\"KeyValue\">\r\n"
                                                    "\t<Product " +
                                                    product_attributes +
                                                    " filenum=\"0\">\r\n\t</Product>\r\n"
                                                    "</xmlRoot>\r\n");
    }

    // Asserts the aftermath; `lengths` holds the manifest length of every file offered.
    void ExpectNoHarm(const std::map<std::string, std::uint64_t>& lengths = {}) {
        EXPECT_FALSE(std::filesystem::exists(trap_)) << "written outside the installation";

        // Both texts feed one odd list. The streamed message calls front(), but gtest evaluates it
        // only when the expectation fails, which is only when odd is non-empty.
        std::vector<std::string> odd;
        State before = ReadState(state_before_, &odd);
        State after = ReadState(place.dir().Read("UpdateTemp.ini"), &odd);
        EXPECT_TRUE(odd.empty()) << "stray state lines: " << odd.front();
        // Only keys present after the run are checked. A key passes if its value is unchanged, if
        // it is CurrentVersion in canonical form, or if it is a Temp key holding a storable
        // address. Any change to [HOME] URL, or any new section, fails.
        for (const auto& [section, keys] : after) {
            for (const auto& [key, value] : keys) {
                bool kept = before.count(section) && before.at(section).count(key) &&
                            before.at(section).at(key) == value;
                if (kept) continue;
                bool valid = (section == "Version" && key == "CurrentVersion" &&
                              CanonicalVersion(value) == value) ||
                             (section == "Temp" && key.starts_with("Temp") &&
                              IsStorableServerAddress(value));
                EXPECT_TRUE(valid) << "[" << section << "] " << key << "=" << value;
            }
        }

        // A control character in a target, an X-Injected header or a request for /smuggled would
        // show a redirect target split into extra header lines or into a second request.
        for (const auto& logged : server.log().all()) {
            EXPECT_FALSE(HasControlCharacter(logged.request.target)) << logged.request.target;
            EXPECT_FALSE(logged.request.headers.has("X-Injected")) << logged.request.target;
            EXPECT_NE(logged.request.path, "/smuggled");
        }

        // Names holding ".update." are unfinished downloads such as "f.bin.update.3". The copied
        // binary "Haldor" is a regular file, so only a directory with that prefix is flagged. Each
        // offered file is checked against its manifest length.
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(place.dir().path())) {
            std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".update."), std::string::npos) << "left behind: " << name;
            // The temporary folder for manifests (TMPDIR is the installation here).
            EXPECT_FALSE(entry.is_directory() && name.starts_with("Haldor"))
                << "left behind: " << name;
            auto length = lengths.find(name);
            if (length != lengths.end() && entry.is_regular_file()) {
                EXPECT_LE(entry.file_size(), length->second) << name;
            }
        }
    }

    // Waits for the failure box, presses the main window's button and answers yes to its
    // question; the updater then ends by itself.
    void ExpectFailureBoxThenYes(HaldorRun& run, const std::string& button,
                                 const std::string& question) {
        // A failing ASSERT returns only from this helper; the caller goes on after it.
        ASSERT_TRUE(run.WaitForLine(kFailureBox)) << run.Transcript();
        run.Send(button);
        ASSERT_TRUE(run.WaitForLine(question + " (yes/no)")) << run.Transcript();
        run.Send("yes");
        EXPECT_EQ(run.Wait(), 0);
    }

    // Waits for the failure box, then leaves through its exit.
    void ExpectFailureBoxThenExit(HaldorRun& run) {
        // Exiting through the box must end the run with status 0 and without the lobby.
        ASSERT_TRUE(run.WaitForLine(kFailureBox)) << run.Transcript();
        run.Send("exit");
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_FALSE(place.LobbyStarted());
    }

    // One update file of version 3 whose transfer the server spoils with `fault`.
    CUpdateFile SpoiledFile(const Fault& fault, const std::string& bytes = std::string(4000, 'f')) {
        // Version 3 is installed and the only server offers 4, whose file list is not published
        // here. Version 3's list offers one file, 4000 'f' bytes by default, whose path gets the
        // fault. The returned entry supplies the manifest length for ExpectNoHarm.
        site.VersionFile("4", "4", {site.Address()});
        auto file = site.File("3", "f.bin", bytes);
        site.FileList("3", "4", {file});
        server.setFault("/update/3/f.bin", fault);
        Start("3", {site.Address()});
        return file;
    }

    // server is declared before site, which keeps a reference to it; members are built in
    // declaration order.
    testhttp::Server server;
    UpdateSite site{server};
    Installation place;
    std::string trap_;
    std::string state_before_;
};

// The maximum version is the climbing text, and a list offering a.dll with a mismatching MD5 is
// even published at that path. Both runs, given end of input, must end with status 0 and start the
// lobby; the second starts from whatever the first left. The version stays 0 and version 0's own
// list is never requested.
TEST_F(HostileServerTest, AMaximumVersionThatClimbsOutIsNeitherStoredNorUsedAsAPath) {
    const std::string climbing = ClimbingVersion();
    site.VersionFile("0", climbing, {site.Address()});
    site.FileList("0", "0", {});
    auto bad = site.File("0", "a.dll", "server-chosen bytes");
    bad.md5 = Md5Of("something else");
    server.addFile("/update/" + climbing + "/FileConfig.xml", ManifestText({"0", "", {}}, {bad}));
    Start("0", {site.Address()});
    for (int run_number = 0; run_number < 2; ++run_number) {
        HaldorRun run(place);
        run.CloseInput();
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
        // Removed so the next LobbyStarted sees only that run's start.
        std::filesystem::remove(place.dir() / "lobby-started");
    }
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "0");
    EXPECT_EQ(server.log().countFor("/update/0/FileConfig.xml"), 0);
    ExpectNoHarm();
}

// A maximum of " 005 " must be read as 5: the next-version line shows 5 and the state file holds
// "5", not the text as served.
TEST_F(HostileServerTest, VersionsAreStoredInCanonicalForm) {
    site.VersionFile("4", " 005 ", {site.Address()});
    site.FileList("4", "5", {});
    site.FileList("5", "5", {});
    Start("4", {site.Address()});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("升级下一个版本 5")) << run.Transcript();
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "5");
    ExpectNoHarm();
}

TEST_F(HostileServerTest, LineBreaksInVersionsOrAddressesNeverReachTheStateFile) {
    // XML character references for CR and LF, so parsed attribute values hold real line breaks.
    const std::string crlf = "&#13;&#10;";
    // maxVersion and UrlList2 try to open a [HOME] section. UrlList3 hides CR LF inside the stored
    // address form, UrlList4 uses a bare LF, UrlList5 has a port above 65535, and the rest are
    // empty.
    RawVersionFile(fmt::format(
        "productVerion=\"6\" maxVersion=\"6{0}[HOME]{0}URL=http://127.0.0.1/evil\" "
        "UrlList1=\"{1}\" UrlList2=\"127.0.0.1:1{0}[HOME]{0}URL=http://127.0.0.1/evil\" "
        "UrlList3=\"{2}\" UrlList4=\"127.0.0.1:2&#10;URL=x\" UrlList5=\"h:99999\" "
        "UrlList6=\"\" UrlList7=\"\" UrlList8=\"\"",
        crlf, site.Address(), EncodeStoredAddress("http://h" + crlf + "[HOME]")));
    Start("6", {site.Address()});
    HaldorRun run(place);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    EXPECT_EQ(place.Ini("HOME", "URL"), "http://127.0.0.1/home");
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "6");
    ExpectNoHarm();

    // A maximum version that is well formed is stored, and of the addresses only the plain one.
    RawVersionFile(fmt::format(
        "productVerion=\"6\" maxVersion=\"6\" UrlList1=\"{1}\" "
        "UrlList2=\"127.0.0.1:1{0}[HOME]{0}URL=http://127.0.0.1/evil\" UrlList3=\"h:99999\" "
        "UrlList4=\"\" UrlList5=\"\" UrlList6=\"\" UrlList7=\"\" UrlList8=\"\"",
        crlf, site.Address()));
    // Version 6's list is published only now, so the second run can finish at 6.
    site.FileList("6", "6", {});
    std::filesystem::remove(place.dir() / "lobby-started");
    HaldorRun second(place);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << second.Transcript();
    // The address with a line break and the one with port 99999 leave Temp2 and Temp3 empty.
    EXPECT_EQ(place.Ini("Temp", "Temp1"), site.Address());
    EXPECT_EQ(place.Ini("Temp", "Temp2"), "");
    EXPECT_EQ(place.Ini("Temp", "Temp3"), "");
    EXPECT_EQ(place.Ini("HOME", "URL"), "http://127.0.0.1/home");
    ExpectNoHarm();
}

// The file's redirect target carries a bare LF, a header line and a second request line.
TEST_F(HostileServerTest, RedirectsCannotSplitRequestsOrComeFromContentLocation) {
    // The connection stays open, so a split request would reach the server.
    auto file = SpoiledFile(
        Fault::redirect(302, "/update/3/f.bin HTTP/1.1\nX-Injected: yes\n\nGET /smuggled"));
    {
        HaldorRun run(place);
        ExpectFailureBoxThenExit(run);
    }
    ExpectNoHarm({{"f.bin", file.length}});

    // A version file answered with a redirect named only by Content-Location fails; the server
    // list moves on and the lobby starts.
    server.addFile("/update/evil.xml", ManifestText({"9", "9", {}}, {}));
    server.setFault(
        "/update/VerAndUrl.xml",
        Fault::rawAnswer("HTTP/1.1 302 Found\r\nContent-Location: " +
                         server.url("/update/evil.xml") + "\r\nContent-Length: 0\r\n\r\n"));
    HaldorRun run(place);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    EXPECT_EQ(server.log().countFor("/update/evil.xml"), 0);
    ExpectNoHarm({{"f.bin", file.length}});
}

// Each Content-Length disagrees with the manifest's 4000 bytes: 2^40, negative, twenty digits past
// 64 bits, or 3999, one short. Each must end in the download-failure line with code 6 and exactly
// one request for f.bin, so no range request follows.
TEST_F(HostileServerTest, LengthsThatDisagreeWithTheManifestWriteNothing) {
    auto file = SpoiledFile(Fault::answerStatus(500));
    std::vector<Fault> faults = {Fault::wrongContentLength(std::int64_t{1} << 40)};
    for (const char* length : {"-1", "99999999999999999999", "3999"})
        faults.push_back(Fault::rawAnswer(
            fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\n\r\nbody", length)));
    for (const Fault& fault : faults) {
        server.setFault("/update/3/f.bin", fault.onRequest(1));
        server.log().clear();
        HaldorRun run(place);
        ASSERT_TRUE(run.WaitForLine("下载文件失败[f.bin], 错误代码 [6]"))
            << fault.describe() << run.Transcript();
        ExpectFailureBoxThenExit(run);
        EXPECT_EQ(server.log().countFor("/update/3/f.bin"), 1)
            << "a range after " << fault.describe();
        ExpectNoHarm({{"f.bin", file.length}});
    }
}

// The chunk size has 24 hex digits, 96 bits, beyond any 64-bit size. The file download must fail
// into the box, and the same answer for the version file must send the run on to the lobby.
TEST_F(HostileServerTest, ChunkedBodiesWithOverflowingSizesAreRefused) {
    const std::string chunked =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "ffffffffffffffffffffffff\r\nxxxx\r\n0\r\n\r\n";
    auto file = SpoiledFile(Fault::rawAnswer(chunked));
    {
        HaldorRun run(place);
        ExpectFailureBoxThenExit(run);
    }
    ExpectNoHarm({{"f.bin", file.length}});

    server.setFault("/update/VerAndUrl.xml", Fault::rawAnswer(chunked));
    HaldorRun run(place);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    ExpectNoHarm({{"f.bin", file.length}});
}

// An oversized header (5000), and a redirect of the file to its own path, which repeats without
// end; SpoiledFile is called anew for each.
TEST_F(HostileServerTest, OversizedHeadersAndRedirectLoopsFailTheTransfer) {
    for (const Fault& fault :
         {Fault::oversizedHeader(5000), Fault::redirect(302, "/update/3/f.bin")}) {
        auto file = SpoiledFile(fault);
        HaldorRun run(place);
        ExpectFailureBoxThenExit(run);
        ExpectNoHarm({{"f.bin", file.length}});
    }
}

// Slow but moving answers must succeed: the file's header comes in pieces, and the list and body
// are throttled. Version 4's empty list lets the update finish, so f.bin holds exactly its 6000
// bytes and the version becomes 4.
TEST_F(HostileServerTest, SlowHeadsAndBodiesStillDeliverTheRightBytes) {
    std::string bytes(6000, 's');
    auto file = SpoiledFile(Fault::splitHeader(1, std::chrono::milliseconds(5)), bytes);
    server.addFault("/update/3/FileConfig.xml", Fault::slowBody(4000));
    site.FileList("4", "4", {});
    server.addFault("/update/3/f.bin", Fault::slowBody(3000));
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    EXPECT_EQ(place.dir().Read("f.bin"), bytes);
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "4");
    ExpectNoHarm({{"f.bin", file.length}});
}

// The stall limits lowered to a 1-second header and a 2-second window (of 4096 bytes) while it
// lives, for the Haldor runs it spans.
class LoweredStallLimits {
public:
    // Set before any HaldorRun so the variable passes the environment filter; unset afterwards so
    // later runs keep the default limits.
    LoweredStallLimits() { ::setenv("HALDOR_STALL_LIMITS", "1,2", 1); }
    ~LoweredStallLimits() { ::unsetenv("HALDOR_STALL_LIMITS"); }
};

TEST_F(HostileServerTest, StalledAndTricklingServersAreGivenUp) {
    LoweredStallLimits lowered;
    std::string bytes(6000, 'b');
    // The header stops after 20 bytes; comes at half a byte a second; the body stops after 100
    // bytes; comes at two bytes a second.
    for (const Fault& fault :
         {Fault::splitHeader(20, std::chrono::hours(1)),
          Fault::splitHeader(1, std::chrono::seconds(2)),
          Fault::pauseMidBody(100, std::chrono::hours(1)), Fault::slowBody(2)}) {
        // Each fault falls short of the lowered limits; two bytes a second gives four bytes per
        // two-second window, far below 4096.
        auto file = SpoiledFile(fault, bytes);
        server.log().clear();
        HaldorRun run(place);
        ASSERT_TRUE(run.WaitForLine("下载文件失败[f.bin], 错误代码 [6]"))
            << fault.describe() << run.Transcript();
        ExpectFailureBoxThenExit(run);
        ExpectNoHarm({{"f.bin", file.length}});
        // A download given up must not leave f.bin under its final name.
        EXPECT_FALSE(std::filesystem::exists(place.dir() / "f.bin")) << fault.describe();
    }

    // A trickling version file moves on to the next server; after the last the lobby starts.
    server.setFault("/update/VerAndUrl.xml", Fault::slowBody(2));
    HaldorRun run(place);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "3");
}

// The body never ends, whether announced as exactly 6000 bytes, as unknown (-1) or as 2^40. Each
// download must fail with code 6, and f.bin may never pass 6000 bytes.
TEST_F(HostileServerTest, EndlessBodiesNeverGoPastTheManifestLength) {
    const std::string bytes(6000, 'b');
    for (std::int64_t announced : {std::int64_t{6000}, std::int64_t{-1}, std::int64_t{1} << 40}) {
        auto file = SpoiledFile(Fault::endlessBody(announced), bytes);
        HaldorRun run(place);
        ASSERT_TRUE(run.WaitForLine("下载文件失败[f.bin], 错误代码 [6]"))
            << announced << run.Transcript();
        ExpectFailureBoxThenExit(run);
        ExpectNoHarm({{"f.bin", file.length}});
    }

    // A version file without end is no manifest: the next server, then the lobby.
    server.setFault("/update/VerAndUrl.xml", Fault::endlessBody(-1));
    HaldorRun run(place);
    run.CloseInput();
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    ExpectNoHarm();
}

// A disk that takes no more is played by a file size limit: the write past it fails (EFBIG).
constexpr std::uint64_t kDiskLimit = 2048;

// An ignored SIGXFSZ stays ignored across exec into the spawned program, so a write past the limit
// returns EFBIG instead of killing it.
TEST_F(HostileServerTest, ADownloadTheDiskCannotHoldIsATargetFailureNamingTheCall) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The body is 3048 bytes, 1000 over the limit. The 500 fault is cleared at once, so only the
    // file size limit stops the download.
    auto file = SpoiledFile(Fault::answerStatus(500), std::string(kDiskLimit + 1000, 'd'));
    server.clearAllFaults();
    HaldorRun run(place, kDiskLimit);
    // Code 7, not 6, marks a failure writing the target. The line names the temporary file
    // f.bin.update.3 and errno 27 (EFBIG on Linux), and the same text reaches UpdateLog.log.
    ASSERT_TRUE(run.WaitForLine("下载文件失败[f.bin], 错误代码 [7]")) << run.Transcript();
    EXPECT_TRUE(run.Saw("f.bin.update.3: File too large (errno 27)]")) << run.Transcript();
    ExpectFailureBoxThenExit(run);
    EXPECT_NE(place.dir().Read("UpdateLog.log").find("f.bin.update.3: File too large (errno 27)"),
              std::string::npos);
    ExpectNoHarm({{"f.bin", file.length}});
}

// The update itself fits, since "new bytes" is 9 bytes, but rewriting the state file through
// UpdateTemp.ini.tmp passes the limit. The failure is printed with errno 27, the old file stays
// byte for byte, and no temporary file remains.
TEST_F(HostileServerTest, AStateFileThatCannotBeWrittenKeepsItsOldRecordAndIsLogged) {
    ::signal(SIGXFSZ, SIG_IGN);
    site.VersionFile("4", "4", {site.Address()});
    auto file = site.File("3", "f.bin", "new bytes");
    site.FileList("3", "4", {file});
    site.FileList("4", "4", {});
    Start("3", {site.Address()});
    // Other keys make the rewritten state file larger than the disk takes.
    ASSERT_TRUE(WriteProfileString(place.dir() / "UpdateTemp.ini", "Padding", "Text",
                                   std::string(kDiskLimit, 'p')));
    const std::string before = place.dir().Read("UpdateTemp.ini");
    HaldorRun run(place, kDiskLimit);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(run.Saw("更新完毕")) << run.Transcript();
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    EXPECT_TRUE(run.Saw("写入文件失败 [write " + (place.dir() / "UpdateTemp.ini.tmp")))
        << run.Transcript();
    EXPECT_TRUE(run.Saw(": File too large (errno 27)]")) << run.Transcript();
    EXPECT_EQ(place.dir().Read("UpdateTemp.ini"), before);
    EXPECT_EQ(place.dir().Read("f.bin"), "new bytes");
    for (const auto& entry : std::filesystem::directory_iterator(place.dir().path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("UpdateTemp.ini.tmp"));
}

TEST_F(HostileServerTest, FileTimesFarInTheFutureAreSetWithoutOverflow) {
    site.VersionFile("4", "4", {site.Address()});
    auto file = site.File("3", "t.bin", "time");
    // Together these make the tick count 0x80000000FFFFFFFF, whose top bit is set, so it does not
    // fit a signed 64-bit count.
    file.file_time = {0xFFFFFFFFu, 0x80000000u};
    site.FileList("3", "4", {file});
    site.FileList("4", "4", {});
    Start("3", {site.Address()});
    HaldorRun run(place);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_TRUE(place.LobbyStarted()) << run.Transcript();
    EXPECT_EQ(place.dir().Read("t.bin"), "time");
    ExpectNoHarm({{"t.bin", file.length}});
}

// Each declaration other than the default GB2312 must make the version file unusable. Version 4's
// list is never requested, the version stays 4 and the lobby starts.
TEST_F(HostileServerTest, ManifestsInAnyOtherEncodingAreRefused) {
    for (const char* declaration :
         {"encoding=\"ISO-8859-1\"", "encoding=\"UTF-16\"", "encoding=\"GB18030//IGNORE\""}) {
        RawVersionFile(
            fmt::format("productVerion=\"5\" maxVersion=\"5\" UrlList1=\"{}\"", site.Address()),
            declaration);
        // Repeated so each pass compares against a fresh baseline.
        Start("4", {site.Address()});
        server.log().clear();
        std::filesystem::remove(place.dir() / "lobby-started");
        HaldorRun run(place);
        run.CloseInput();
        EXPECT_EQ(run.Wait(), 0);
        EXPECT_TRUE(place.LobbyStarted()) << declaration << run.Transcript();
        EXPECT_EQ(server.log().countFor("/update/4/FileConfig.xml"), 0) << declaration;
        EXPECT_EQ(place.Ini("Version", "CurrentVersion"), "4");
        ExpectNoHarm();
    }
}

// Both answers must end the run with status 0: after "switch" the lobby starts, and after "close"
// it does not.
TEST_F(HostileServerTest, TheFailureBoxLeavesTheButtonsWorking) {
    auto file = SpoiledFile(Fault::answerStatus(500));
    {
        HaldorRun run(place);
        ExpectFailureBoxThenYes(run, "switch", "确定要切换服务器，重新下载吗？");
        EXPECT_TRUE(place.LobbyStarted()) << "no second server: the lobby starts";
    }
    std::filesystem::remove(place.dir() / "lobby-started");
    HaldorRun run(place);
    ExpectFailureBoxThenYes(run, "close", "程序正在更新中,确定要退出升级吗？");
    EXPECT_FALSE(place.LobbyStarted());
    ExpectNoHarm({{"f.bin", file.length}});
}

}  // namespace
}  // namespace haldor
