#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/testhttp/server.h"
#include "updater/desktop.h"
#include "updater/flow_fixture.h"
#include "updater/loop_fixture.h"
#include "updater/test_folder.h"
#include "updater/update_dialog.h"
#include "updater/update_view.h"

namespace haldor {

// A window that records what the dialog shows, each with the loop's clock at that moment.
class RecordingView : public UpdateView {
public:
    struct Event {
        // "status", "progress" (a changed text), "box", "ask", "failure", "hide"
        std::string what;
        std::string text;
        std::uint64_t at_ms;
    };

    void Attach(DialogActions* actions) override { actions_ = actions; }
    void Show(const DialogPicture& picture) override;
    void MessageBox(const std::string& text) override { Record("box", text); }
    void Ask(const std::string& question, std::function<void(bool)> answer) override;
    void ShowFailureBox(const std::string& text) override { Record("failure", text); }
    void HideFailureBox() override { Record("hide", ""); }

    DialogActions* actions() const { return actions_; }
    const std::vector<Event>& events() const { return events_; }
    const DialogPicture& picture() const { return picture_; }
    int paints() const { return paints_; }
    // Whether an event of that kind showed exactly this text.
    bool Saw(const std::string& what, const std::string& text) const;
    // The texts of the events of one kind, in order.
    std::vector<std::string> Texts(const std::string& what) const;
    // Answers the question asked last; false when none waits.
    bool Answer(bool yes);

private:
    void Record(const std::string& what, const std::string& text);

    DialogActions* actions_ = nullptr;
    std::vector<Event> events_;
    DialogPicture picture_;
    int paints_ = 0;
    std::function<void(bool)> answer_;
};

// The system outside the window, recorded instead of done.
class RecordingDesktop : public Desktop {
public:
    void StartLobby(const std::string& folder) override;
    void OpenHomePage(const std::string& url) override { pages.push_back(url); }
    void EndNow() override { ++end_now_calls; }

    std::vector<std::string> lobby_folders;
    std::uint64_t lobby_at_ms = 0;
    std::vector<std::string> pages;
    int end_now_calls = 0;
};

// The dialog in this process, on this thread's loop, against a loopback update server, with an
// installation, the message loop's registry and the temporary folder of its own.
class DialogTest : public LoopTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void SetState(const std::string& version, const std::vector<std::string>& servers,
                  const std::string& home = "");
    std::string Ini(const std::string& section, const std::string& key) const;
    // Makes the dialog and opens its window.
    void Start();
    // Pumps the loop until the window has closed.
    bool RunToEnd();
    std::string Status() const { return dialog->status(); }

    TestFolder runtime;
    TestFolder temp;
    TestFolder install;
    testhttp::Server server;
    UpdateSite site{server};
    RecordingView view;
    RecordingDesktop desktop;
    std::unique_ptr<CAutoUpdateClientDlg> dialog;

private:
    std::string saved_runtime_;
    std::string saved_temp_;
};

}  // namespace haldor
