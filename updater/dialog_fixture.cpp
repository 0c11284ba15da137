/*
 * Gives the update dialog tests their doubles and fixture. RecordingView logs what the dialog
 * shows as timed events and keeps the pending question's callback. RecordingDesktop records lobby
 * starts. DialogTest points XDG_RUNTIME_DIR and TMPDIR at its own folders, writes the
 * installation's UpdateTemp.ini and builds the dialog. SetUp changes the environment before
 * LoopTest::SetUp; TearDown destroys the dialog before LoopTest::TearDown and restores the
 * variables last.
 */
#include "updater/dialog_fixture.h"

#include <sys/stat.h>

#include <cstdlib>

#include <fmt/format.h>

#include "updater/ini_file.h"
#include "updater/install_place.h"

namespace haldor {
namespace {

// Sets an environment variable and returns its old value ("" when it had none).
std::string Replace(const char* name, const std::string& value) {
    // An unset variable and one set to "" are both saved as "", so Restore unsets a variable that
    // was empty.
    const char* old = std::getenv(name);
    std::string saved = old ? old : "";
    ::setenv(name, value.c_str(), 1);
    return saved;
}

void Restore(const char* name, const std::string& saved) {
    if (saved.empty()) {
        ::unsetenv(name);
    } else {
        ::setenv(name, saved.c_str(), 1);
    }
}

}  // namespace

void RecordingView::Record(const std::string& what, const std::string& text) {
    events_.push_back({what, text, ml_clock_now_ms()});
}

void RecordingView::Show(const DialogPicture& picture) {
    ++paints_;
    // Status is recorded on the first paint even when it equals the default picture, and after
    // that only when it changes.
    if (paints_ == 1 || picture.status != picture_.status) Record("status", picture.status);
    // Progress is recorded only while it is shown and only when its text changes.
    if (picture.show_progress_text && picture.progress_text != picture_.progress_text)
        Record("progress", picture.progress_text);
    picture_ = picture;
}

void RecordingView::Ask(const std::string& question, std::function<void(bool)> answer) {
    Record("ask", question);
    answer_ = std::move(answer);
}

bool RecordingView::Saw(const std::string& what, const std::string& text) const {
    for (const auto& e : events_)
        if (e.what == what && e.text == text) return true;
    return false;
}

std::vector<std::string> RecordingView::Texts(const std::string& what) const {
    std::vector<std::string> texts;
    for (const auto& e : events_)
        if (e.what == what) texts.push_back(e.text);
    return texts;
}

bool RecordingView::Answer(bool yes) {
    if (!answer_) return false;
    // The callback is taken out before it runs, so the call may ask a new question without that
    // question being erased.
    auto answer = std::move(answer_);
    answer_ = nullptr;
    answer(yes);
    return true;
}

void RecordingDesktop::StartLobby(const std::string& folder) {
    lobby_folders.push_back(folder);
    lobby_at_ms = ml_clock_now_ms();
}

void DialogTest::SetUp() {
    // XDG_RUNTIME_DIR has to be owned by the user with mode 0700.
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    saved_runtime_ = Replace("XDG_RUNTIME_DIR", runtime.path());
    saved_temp_ = Replace("TMPDIR", temp.path());
    LoopTest::SetUp();
}

void DialogTest::TearDown() {
    dialog.reset();
    LoopTest::TearDown();
    Restore("TMPDIR", saved_temp_);
    Restore("XDG_RUNTIME_DIR", saved_runtime_);
}

void DialogTest::SetState(const std::string& version, const std::vector<std::string>& servers,
                          const std::string& home) {
    std::string ini = install / "UpdateTemp.ini";
    WriteProfileString(ini, "Version", "CurrentVersion", version);
    // Servers are written as Temp1, Temp2 and so on in the [Temp] section, counting from 1.
    for (std::size_t i = 0; i < servers.size(); ++i)
        WriteProfileString(ini, "Temp", fmt::format("Temp{}", i + 1), servers[i]);
    WriteProfileString(ini, "HOME", "URL", home);
}

std::string DialogTest::Ini(const std::string& section, const std::string& key) const {
    return GetProfileString(install / "UpdateTemp.ini", section, key, "", 256);
}

void DialogTest::Start() {
    dialog = std::make_unique<CAutoUpdateClientDlg>(InstallPlace::At(install / "Haldor"), &view,
                                                    &desktop);
    ASSERT_TRUE(dialog->OnInitDialog()) << ml_last_error();
    // OnInitDialog must have attached the dialog to the view as its actions.
    ASSERT_EQ(view.actions(), dialog.get());
}

bool DialogTest::RunToEnd() {
    return PumpUntil([&] { return dialog->ended(); });
}

}  // namespace haldor
