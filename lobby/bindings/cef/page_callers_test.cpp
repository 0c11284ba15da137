#include "lobby/bindings/cef/page_callers.h"

#include <gtest/gtest.h>

namespace cef {
namespace {

constexpr std::string_view kFolder = "/opt/game/resource/";
constexpr std::string_view kSite = "http://www.example.test:8080/lobby/";

bool trusted(std::string_view url) {
    return isTrustedCaller(url, kFolder, kSite);
}

TEST(PageCallersTest, LocalPagesUnderTheFolderMayCall) {
    EXPECT_TRUE(trusted("file:///opt/game/resource/lobby.html"));
    EXPECT_TRUE(trusted("file:///opt/game/resource/games/gamenp.html?app=a#x"));
    // Another spelling is another folder here.
    EXPECT_FALSE(trusted("file:///opt/game/RESOURCE/lobby.html"));
    EXPECT_FALSE(trusted("file:///opt/game/Resource/games/gamenp.html"));
    EXPECT_FALSE(trusted("file:///opt/Game/resource/lobby.html"));
    EXPECT_FALSE(trusted("file:///opt/game/resource/./lobby.html"));
    EXPECT_TRUE(trusted("FILE://localhost/opt/game/resource/a%20b.html"));
    EXPECT_FALSE(trusted("file:///opt/game/other/page.html"));
    EXPECT_FALSE(trusted("file:///opt/game/resource"));
    EXPECT_FALSE(trusted("file:///opt/game/resourcex/page.html"));
    EXPECT_FALSE(trusted("file:///opt/game/resource/..%2F..%2Ftmp/evil.html"));
    EXPECT_FALSE(trusted("file:///opt/game/resource/a.html%00.png"));
    EXPECT_FALSE(trusted("file://otherhost/opt/game/resource/lobby.html"));
    EXPECT_FALSE(isTrustedCaller("file:///opt/game/resource/lobby.html", "", kSite));
}

TEST(PageCallersTest, OnlyTheSitesOriginMayCallFromTheWeb) {
    EXPECT_TRUE(trusted("http://www.example.test:8080/other/page.html?q=1"));
    EXPECT_TRUE(trusted("HTTP://WWW.EXAMPLE.TEST:8080"));
    EXPECT_FALSE(trusted("https://www.example.test:8080/"));
    EXPECT_FALSE(trusted("http://www.example.test/"));
    EXPECT_FALSE(trusted("http://www.example.test:8081/"));
    EXPECT_FALSE(trusted("http://evil.test/www.example.test:8080/"));
    EXPECT_FALSE(trusted("http://www.example.test:8080@evil.test/"));
    EXPECT_FALSE(trusted("http://www.example.test:8080.evil.test/"));
    EXPECT_FALSE(trusted("about:blank"));
    EXPECT_FALSE(trusted("data:text/html,hi"));
    EXPECT_FALSE(trusted(""));
    // A default port is the same as none.
    EXPECT_TRUE(isTrustedCaller("https://site.test:443/a", kFolder, "https://site.test/"));
    EXPECT_FALSE(isTrustedCaller("http://site.test/", kFolder, ""));
}

TEST(PageCallersTest, AWindowsDocumentsAreJudgedTogether) {
    PageCallers::trust(std::string(kFolder), std::string(kSite));
    const std::string lobby = "file:///opt/game/resource/lobby.html";
    EXPECT_EQ(PageCallers::refusal({lobby}), std::nullopt);
    EXPECT_EQ(PageCallers::refusal({lobby, "about:blank", "http://www.example.test:8080/f"}),
              std::nullopt);
    EXPECT_EQ(PageCallers::refusal({lobby, "about:blank", "about:srcdoc"}), "about:srcdoc");
    EXPECT_EQ(PageCallers::refusal({lobby, "file:///tmp/x.html", "about:srcdoc"}),
              "file:///tmp/x.html");
    // The empty document may share the window, not call.
    EXPECT_EQ(PageCallers::refusal({"about:blank", lobby}), "about:blank");
    EXPECT_EQ(PageCallers::refusal({}), "");
    PageCallers::trust("", "");
}

TEST(PageCallersTest, FramesLoadNoLocalFileFromElsewhereNoSrcdocAndNoDataDocument) {
    PageCallers::trust(std::string(kFolder), std::string(kSite));
    EXPECT_TRUE(PageCallers::mayLoadInFrame("file:///opt/game/resource/games/a.html?x=1"));
    EXPECT_TRUE(PageCallers::mayLoadInFrame("http://elsewhere.test/page.html"));
    EXPECT_TRUE(PageCallers::mayLoadInFrame("about:blank"));
    for (const char* url :
         {"file:///tmp/evil.html", "FILE:///opt/game/RESOURCE/a.html",
          "file:///opt/game/resource/../secret.html", "file://otherhost/opt/game/resource/a.html",
          "file:/opt/game/resource/a.html", "about:srcdoc", "ABOUT:SRCDOC",
          "data:text/html,<b>x</b>", "Data:text/html;base64,PGI+"}) {
        EXPECT_FALSE(PageCallers::mayLoadInFrame(url)) << url;
    }
    PageCallers::trust("", "");
}

}  // namespace
}  // namespace cef
