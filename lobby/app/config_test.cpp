/*
 * Tests Config against real files in a temporary installation folder. Each test writes
 * "Client.ini", "UserSet.ini" and any other files it needs, runs Config::init(), then checks the
 * values, the installed games and what was written back. HotKeyTest adds a lobby window so that
 * setHotKeySet can make host calls; LobbyTest records those calls (host.count, host.calls) and
 * scripts their answers (host.answer). Config keeps its state in the application's statics, so a
 * test that reads values runs init() first to replace whatever an earlier test left there.
 */
#include "lobby/app/config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lobby/app/app_windows.h"
#include "lobby/app/install_paths.h"
#include "lobby/app/lobby_test_support.h"
#include "lobby/app/lobby_window.h"
#include "lobby/app/position_key.h"
#include "lobby/app/settings_file.h"
#include "lobby/app/version_check.h"
#include "runtime/file.h"
#include "runtime/test_folder.h"
#include "runtime/xml.h"

namespace lobby {
namespace {

class ConfigTest : public testing::LobbyTest {
protected:
    // The trailing "/" matters because InstallPaths requires appPath to end with a separator, and
    // every settings path is built from it.
    void SetUp() override { installPaths().appPath = folder.path() + "/"; }

    void write(const std::string& name, const std::string& text) {
        // Parent folders are created here, so a name such as "version/X.v" can be written in one
        // call.
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        rt::File::saveContent(folder / name, text);
    }
    std::string read(const std::string& name) { return rt::File::getContent(folder / name); }
    // Parses the file on disk rather than reading Config::userSets, so the test sees what the next
    // start would read.
    std::map<std::string, std::string> userSetFile() {
        return readSettingsXml(read("UserSet.ini"), "UserSet.ini");
    }
    // A full user settings file with ver 3, the enabled hotkey F10 with code 121 and fixed account
    // values; `extra` lands inside <data> after the games, for example a comment.
    static std::string userSet(const std::string& games, const std::string& extra = "") {
        return "<data><ver>3</ver><hotkey>F10,121,1</hotkey><username>bob</username>"
               "<password>pw</password><games>" +
               games + "</games>" + extra + "</data>";
    }

    rt::testing::TestFolder folder;
};

TEST_F(ConfigTest, ScrambledClientIniReadsLikeThePlainOne) {
    const std::string plain =
        "<config><product>Lobby</product><localRes>pages</localRes><games>a</games></config>";
    std::vector<uint8_t> scrambled(plain.begin(), plain.end());
    // The assertion below shows the bytes really changed, so the test cannot pass by reading plain
    // text.
    applyPositionKey(scrambled);
    ASSERT_NE(scrambled[0], '<');
    rt::File::saveBytes(folder / "Client.ini", scrambled);
    write("UserSet.ini", userSet("b"));
    Config::init();
    EXPECT_EQ(Config::getConfigValue("product"), "Lobby");
    EXPECT_EQ(Config::getConfigValue("localRes"), "pages");
    // Client games come first: "a" from Client.ini, then "b" from UserSet.ini.
    EXPECT_EQ(Config::installedGames(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ConfigTest, ClientGamesAloneAreCopiedIntoTheUserSettings) {
    write("Client.ini", "<config><games>a,b</games></config>");
    write("UserSet.ini", userSet(""));
    Config::init();
    EXPECT_EQ(Config::installedGames(), (std::vector<std::string>{"a", "b"}));
    // The user file listed no games, so init writes the client list into it, and the other
    // entries, such as the username, are still there.
    EXPECT_EQ(userSetFile().at("games"), "a,b");
    EXPECT_EQ(userSetFile().at("username"), "bob");
}

TEST_F(ConfigTest, ClientAndUserGamesMergeWithoutRewritingTheFile) {
    write("Client.ini", "<config><games>a</games></config>");
    const std::string original = userSet("b,c", "<!-- kept -->");
    write("UserSet.ini", original);
    Config::init();
    EXPECT_EQ(Config::installedGames(), (std::vector<std::string>{"a", "b", "c"}));
    // When the user file already lists games, init leaves it byte for byte as it was, the comment
    // included.
    EXPECT_EQ(read("UserSet.ini"), original);
    // Case is ignored: "b" is installed, so "B" matches.
    EXPECT_TRUE(Config::checkIsGameInstall("B"));
    EXPECT_FALSE(Config::checkIsGameInstall("d"));
}

TEST_F(ConfigTest, VersionFolderAddsNewGamesOnly) {
    write("Client.ini", "<config><games>x</games></config>");
    write("UserSet.ini", userSet("y"));
    // "X.v" matches the installed "x" despite the case difference, so only "z" is new; it is
    // appended and saved.
    write("version/X.v", "1.0");
    write("version/z.v", "2.0");
    Config::init();
    EXPECT_EQ(Config::installedGames(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(userSetFile().at("games"), "x,y,z");
}

TEST_F(ConfigTest, DomainComesFromInsLogWhenTheConfigurationAllowsIt) {
    // Each call rewrites all three files, reruns init and returns the payment address after the
    // {domain} substitution.
    const auto domainWith = [this](const std::string& allowed, const std::string& insLog) {
        write("Client.ini", "<config><domain>" + allowed +
                                "</domain><payment_url>{domain}/pay</payment_url>"
                                "<media_url>{domain}/m</media_url></config>");
        write("UserSet.ini", userSet("g"));
        write("_ins.log", insLog);
        Config::init();
        return Config::getConfigValue("payment_url");
    };
    // "*" accepts any domain: "abc_1" gives the domain "abc".
    EXPECT_EQ(domainWith("*", "abc_1"), "abc/pay");
    EXPECT_EQ(Config::domain, "abc");
    EXPECT_EQ(domainWith("www.abc.net", "abc_1"), "abc/pay");
    EXPECT_EQ(domainWith("xyz.net", "abc_1"), "www/pay");
    EXPECT_FALSE(Config::domain.has_value());
    // An "_ins.log" of "abc", with no underscore part, yields no domain either.
    EXPECT_EQ(domainWith("*", "abc"), "www/pay");
    // Only the site addresses take the domain.
    EXPECT_EQ(Config::getConfigValue("media_url"), "{domain}/m");
}

TEST_F(ConfigTest, VerComesFromTheUserSettingsAndDefaultsToZero) {
    write("Client.ini", "<config><ver>9</ver></config>");
    write("UserSet.ini", "<data><games>g</games></data>");
    Config::init();
    // Client.ini's own ver is ignored; with no ver in the user settings the answer is "0".
    EXPECT_EQ(Config::getConfigValue("ver"), "0");
    write("UserSet.ini", userSet("g"));
    Config::init();
    EXPECT_EQ(Config::getConfigValue("ver"), "3");
    EXPECT_FALSE(Config::getConfigValue("absent").has_value());
    // setConfigValue changes memory only, so a key that is absent from the file becomes readable.
    Config::setConfigValue("absent", "now");
    EXPECT_EQ(Config::getConfigValue("absent"), "now");
}

TEST_F(ConfigTest, MissingSettingsFilesEndStartUp) {
    write("UserSet.ini", userSet("g"));
    // First Client.ini is missing, then UserSet.ini; each case must throw out of init.
    EXPECT_ANY_THROW(Config::init());
    write("Client.ini", "<config/>");
    std::filesystem::remove(folder / "UserSet.ini");
    EXPECT_ANY_THROW(Config::init());
}

TEST_F(ConfigTest, AccountValuesSurviveEveryRewriteByteForByte) {
    // The name and password hold XML specials, quotes, a trailing space, CDATA-like text and CR
    // LF. They must read back unchanged after addGameToUserSet rewrites the file and init reads it
    // again.
    const std::string name = "a<b>&\"c' d ";
    const std::string password = "p&amp;<![CDATA[x]]>\r\n";
    write("Client.ini", "<config/>");
    write("UserSet.ini", "<data><ver>1</ver><hotkey>F10,121,0</hotkey><username>" +
                             rt::escapeXmlText(name) + "</username><password>" +
                             rt::escapeXmlText(password) + "</password><games>g</games></data>");
    Config::init();
    ASSERT_TRUE(Config::addGameToUserSet("h"));
    Config::init();
    EXPECT_EQ(Config::getUserSetValue("username"), name);
    EXPECT_EQ(Config::getUserSetValue("password"), password);
    EXPECT_EQ(Config::installedGames(), (std::vector<std::string>{"g", "h"}));
}

TEST_F(ConfigTest, AnUnreadableUserSettingsFileIsKeptAsideAndTheDefaultsUsed) {
    write("Client.ini", "<config><games>a</games></config>");
    // The explicit length keeps the embedded NUL in the string, which makes the file unparsable.
    write("UserSet.ini", std::string("<data><hotkey>x\0y</hotkey>", 27));
    ::testing::internal::CaptureStdout();
    ASSERT_NO_THROW(Config::init());
    const std::string trace = ::testing::internal::GetCapturedStdout();
    // The trace must name the copy kept aside, and that copy must keep the original bytes.
    EXPECT_NE(trace.find("UserSet.ini.unreadable"), std::string::npos) << trace;
    EXPECT_EQ(read("UserSet.ini.unreadable"), std::string("<data><hotkey>x\0y</hotkey>", 27));
    // With no readable user settings, only the client games are installed and ver falls back to
    // "0".
    EXPECT_EQ(Config::installedGames(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Config::getConfigValue("ver"), "0");
    // The client's games were written into a fresh file, which reads at the next start.
    EXPECT_EQ(userSetFile().at("games"), "a");
}

TEST_F(ConfigTest, HotKeySetReadsItsThreeParts) {
    write("Client.ini", "<config/>");
    write("UserSet.ini", userSet("g"));
    Config::init();
    const rt::Ref<rt::Record> set = Config::getHotKeySet();
    EXPECT_EQ(set->get("key"), rt::Value("F10"));
    EXPECT_EQ(set->get("code"), rt::Value(121));
    EXPECT_EQ(set->get("enabled"), rt::Value(1));
    // "F1,x" has a non-numeric second part and no third, so both code and enabled come back null.
    Config::userSets["hotkey"] = "F1,x";
    EXPECT_TRUE(Config::getHotKeySet()->get("code").isNull());
    EXPECT_TRUE(Config::getHotKeySet()->get("enabled").isNull());
}

class HotKeyTest : public ConfigTest {
protected:
    // Every HotKeyTest starts from the stored set F10,121,1 and a lobby window that has a handle.
    void SetUp() override {
        ConfigTest::SetUp();
        write("Client.ini", "<config/>");
        write("UserSet.ini", userSet("g"));
        Config::init();
        appWindows().lobbyWindow = rt::make<LobbyWindow>();
        appWindows().lobbyWindow->_handle = 7;
    }
    // For example, set(66, 1) gives {"F66", 66, 1}.
    static rt::Ref<rt::Record> set(int code, int enabled) {
        return rt::Record::of(
            {{"key", "F" + std::to_string(code)}, {"code", code}, {"enabled", enabled}});
    }
};

TEST_F(HotKeyTest, DisablingUnregistersAndStoresTheSet) {
    // A disabled set only unregisters, and it is saved as "key,code,enabled".
    EXPECT_TRUE(Config::setHotKeySet(set(5, 0)));
    EXPECT_EQ(host.count("cef_app_unregisterhotkey"), 1);
    EXPECT_EQ(host.count("cef_app_registerhotkey"), 0);
    EXPECT_EQ(userSetFile().at("hotkey"), "F5,5,0");
}

TEST_F(HotKeyTest, ANewKeyIsRegisteredUnderTheLobbyKeyName) {
    // A host answer of 1 counts as a successful registration.
    host.answer("cef_app_registerhotkey", rt::Value(1));
    EXPECT_TRUE(Config::setHotKeySet(set(66, 1)));
    const auto calls = host.calls("cef_app_registerhotkey");
    ASSERT_EQ(calls.size(), 1u);
    // Argument 1 is the lobby's hotkey name and argument 3 is the key code.
    EXPECT_EQ(calls[0].args[1], rt::Value(appWindows().hotkeyName));
    EXPECT_EQ(calls[0].args[3], rt::Value(66));
    EXPECT_EQ(userSetFile().at("hotkey"), "F66,66,1");
}

TEST_F(HotKeyTest, AKeyTextLikeATemplateMarkIsStoredAsItIs) {
    // Key texts equal to the template's marks must be stored literally, and no other field may
    // take their place.
    for (const char* label : {"#PASSWORD#", "#USERNAME##GAMES#", "#HOTKEY#"}) {
        EXPECT_TRUE(Config::setHotKeySet(
            rt::Record::of({{"key", std::string(label)}, {"code", 5}, {"enabled", 0}})));
        const auto stored = userSetFile();
        EXPECT_EQ(stored.at("hotkey"), std::string(label) + ",5,0");
        EXPECT_EQ(stored.at("password"), "pw");
        EXPECT_EQ(stored.at("username"), "bob");
        EXPECT_EQ(stored.at("games"), "g");
    }
}

TEST_F(HotKeyTest, TextsXmlCannotHoldAreRefusedAndNothingIsWritten) {
    const std::string before = read("UserSet.ini");
    // XML cannot hold a NUL or this control character, so both sets and the game name are refused
    // before anything changes.
    EXPECT_FALSE(Config::setHotKeySet(
        rt::Record::of({{"key", std::string("F\0", 2)}, {"code", 5}, {"enabled", 0}})));
    EXPECT_FALSE(
        Config::setHotKeySet(rt::Record::of({{"key", "F\x01"}, {"code", 5}, {"enabled", 0}})));
    EXPECT_FALSE(Config::addGameToUserSet(std::string("h\0", 2)));
    EXPECT_EQ(read("UserSet.ini"), before);
    // No unregister call shows that the refusal came before the old key was touched.
    EXPECT_EQ(host.count("cef_app_unregisterhotkey"), 0);
    EXPECT_EQ(Config::getHotKeySet()->get("code"), rt::Value(121));
    EXPECT_EQ(Config::installedGames(), (std::vector<std::string>{"g"}));
    // The file still reads at the next start.
    EXPECT_NO_THROW(Config::init());
}

TEST_F(HotKeyTest, AFailedRegistrationRestoresTheOldKey) {
    // Only the old code 121 registers, so 66 fails; the second call registers 121 again.
    host.answer("cef_app_registerhotkey", [](std::span<const rt::Value> args) {
        return rt::Value(args[3].toInt() == 121 ? 1 : -1);
    });
    const std::string before = read("UserSet.ini");
    EXPECT_FALSE(Config::setHotKeySet(set(66, 1)));
    const auto calls = host.calls("cef_app_registerhotkey");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args[3], rt::Value(121));
    EXPECT_EQ(read("UserSet.ini"), before);
    EXPECT_EQ(Config::getHotKeySet()->get("code"), rt::Value(121));
}

// The settings cannot be written (the lobby folder is gone): the answer is false, the stored set
// is unchanged, and the key registered last is the old one again.
TEST_F(HotKeyTest, AFailedWriteRegistersTheOldKeyAgain) {
    host.answer("cef_app_registerhotkey", rt::Value(1));
    // Saving must fail because the folder does not exist, even though the new key registered.
    installPaths().appPath = folder / "gone/";
    EXPECT_FALSE(Config::setHotKeySet(set(66, 1)));
    EXPECT_EQ(Config::getHotKeySet()->get("code"), rt::Value(121));
    const auto calls = host.calls();
    int lastRegister = -1;
    int lastUnregister = -1;
    // The last register call must come after any unregister call and must be for the old code 121.
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        if (calls[i].name == "cef_app_registerhotkey") lastRegister = i;
        if (calls[i].name == "cef_app_unregisterhotkey") lastUnregister = i;
    }
    ASSERT_GE(lastRegister, 0);
    EXPECT_GT(lastRegister, lastUnregister);
    EXPECT_EQ(calls[lastRegister].args[3], rt::Value(121));
}

TEST_F(ConfigTest, FinishedDownloadOfAGameWaitingForAnUpdateOnlyLeavesTheUpdateList) {
    write("Client.ini", "<config/>");
    write("UserSet.ini", userSet("g"));
    Config::init();
    // "g" is listed twice, so each finished download of "g" removes one entry and answers false.
    versionCheck().updateModules = {"g", "h", "g"};
    versionCheck().isUpdateModulesInit = true;
    EXPECT_FALSE(Config::addGameToUserSet("g", true));
    EXPECT_EQ(versionCheck().updateModules, (std::vector<std::string>{"h", "g"}));
    EXPECT_FALSE(Config::addGameToUserSet("g", true));
    EXPECT_EQ(versionCheck().updateModules, (std::vector<std::string>{"h"}));
    // "G" is no longer waiting for an update but is installed (case ignored), so the answer is
    // still false.
    EXPECT_FALSE(Config::addGameToUserSet("G", true));
    EXPECT_TRUE(Config::addGameToUserSet("k", true));
    // Only "k" was new, and it is saved after "g".
    EXPECT_EQ(userSetFile().at("games"), "g,k");
}

TEST_F(ConfigTest, CheckInstallNewGameFindsNewAndChangedGames) {
    write("Client.ini", "<config/>");
    write("UserSet.ini", userSet("a"));
    Config::init();
    // With no version folder, nothing is new.
    EXPECT_EQ(Config::checkInstallNewGame(), "");
    write("version/a.v", "2");
    write("version/b.v", "1");
    // Only "b" is reported, and the next call returns "", so a game is reported once.
    EXPECT_EQ(Config::checkInstallNewGame(), "b");
    EXPECT_EQ(Config::checkInstallNewGame(), "");
    versionCheck().updateVersion["a"] = "1";
    versionCheck().updateModules = {"a"};
    versionCheck().isUpdateModulesInit = true;
    // Recording version "1" for "a", whose file says "2", while "a" waits for an update makes it
    // changed; reporting it empties the update list.
    EXPECT_EQ(Config::checkInstallNewGame(), "a");
    EXPECT_TRUE(versionCheck().updateModules.empty());
}

}  // namespace
}  // namespace lobby
