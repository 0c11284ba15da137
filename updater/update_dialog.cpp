/*
 * Runs the update as a message-loop window. Timers start the queued transfers one at a time, and
 * transfer messages report progress and completion. Each completion moves the flow from the
 * version file to the current version's file list to its update files, then on to the next version
 * or to the lobby. The state file holds the server addresses under Temp<n>, the current version
 * and a home URL. counter_ picks the server and moves on when a download stalls or a manifest is
 * bad. Once ending_ is set, timers, transfer messages and choices do nothing, and OnClose ends the
 * loop.
 */
#include "updater/update_dialog.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "updater/control_chars.h"
#include "updater/ini_file.h"
#include "updater/install_step.h"
#include "updater/server_address.h"
#include "updater/update_log.h"
#include "updater/version_number.h"

namespace haldor {
namespace {

// Status texts carry names the server chose; they reach the terminal and the log without
// control characters.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (auto& c : out)
        if (IsControlCharacter(c)) c = '?';
    return out;
}

}  // namespace

// manifest_ reads place_.folders, the member already moved into, not the moved-from parameter.
CAutoUpdateClientDlg::CAutoUpdateClientDlg(InstallPlace place, UpdateView* view, Desktop* desktop)
    : place_(std::move(place)),
      view_(view),
      desktop_(desktop),
      manifest_(place_.folders),
      failure_(this, view) {}

// Transfers and temporary files are dropped before the window goes away.
CAutoUpdateClientDlg::~CAutoUpdateClientDlg() {
    DropTransfers();
    if (window_) ml_destroy_window(window_);
}

std::string CAutoUpdateClientDlg::TempXmlFile() {
    // A folder of this updater's own (mode 0700), so nobody else can take or link the names.
    if (temp_folder_.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "HaldorXXXXXX").string();
        // On failure an empty name is returned, and FetchXml uses it as the transfer's target.
        if (!::mkdtemp(pattern.data())) return "";
        temp_folder_ = pattern;
    }
    std::string pattern = temp_folder_ + "/XmlXXXXXX";
    // mkstemp creates a fresh file exclusively; its descriptor is closed because only the name is
    // returned.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return "";
    ::close(fd);
    return pattern;
}

void CAutoUpdateClientDlg::DropTransfers() {
    queue_.Clear();
    if (!temp_file_.empty()) ::unlink(temp_file_.c_str());
    temp_file_.clear();
    // rmdir removes the folder only when it is empty, that is, once the temporary file is gone.
    if (!temp_folder_.empty()) ::rmdir(temp_folder_.c_str());
    temp_folder_.clear();
}

intptr_t CAutoUpdateClientDlg::Procedure(ml_hwnd hwnd, uint32_t msg, uintptr_t wparam,
                                         intptr_t lparam, void* user) {
    // user is the pointer handed to ml_create_window. The progress and done messages carry the
    // transfer id in lparam and packed data in wparam.
    auto* self = static_cast<CAutoUpdateClientDlg*>(user);
    switch (msg) {
        case ML_WM_TIMER:
            self->OnTimer(wparam);
            return 0;
        case WM_TRANSFER_PROGRESS:
            self->OnTransferProgress(wparam, static_cast<std::uint64_t>(lparam));
            return 0;
        case WM_TRANSFER_DONE:
            self->OnTransferDone(wparam, static_cast<std::uint64_t>(lparam));
            return 0;
        case ML_WM_CLOSE:
            self->OnClose();
            return 0;
        default:
            return ml_default_proc(hwnd, msg, wparam, lparam);
    }
}

bool CAutoUpdateClientDlg::OnInitDialog() {
    if (ml_create_window(&CAutoUpdateClientDlg::Procedure, this, &window_) != ML_OK) return false;
    view_->Attach(this);
    // This loads the current version. StartUpdate then reads the server of counter_, and with no
    // stored server it may already start the lobby, in which case the timers below are not set.
    ReadServerUrl(1, true);
    StartUpdate(true);
    tray_ = true;
    file_percent_ = 0;
    overall_percent_ = 0;
    if (!ending_) {
        SetTimer(TIMER_NEXT_TRANSFER, 100);
        SetTimer(TIMER_WATCHDOG, 2000);
    }
    Repaint();
    return true;
}

void CAutoUpdateClientDlg::SetTimer(uintptr_t id, uint32_t ms) {
    // No timer is set once the flow is ending; KillTimer still works then.
    if (!ending_) ml_set_timer(window_, id, ms);
}

void CAutoUpdateClientDlg::KillTimer(uintptr_t id) {
    ml_kill_timer(window_, id);
}

void CAutoUpdateClientDlg::ReadServerUrl(int n, bool with_version) {
    // Temp<n> in the [Temp] section holds the encoded server address; the version defaults to "0"
    // and is kept in canonical form.
    server_address_ = DecodeStoredAddress(
        GetProfileString(place_.StateFile(), "Temp", fmt::format("Temp{}", n), "", 256));
    if (with_version)
        current_version_ = CanonicalVersion(
            GetProfileString(place_.StateFile(), "Version", "CurrentVersion", "0", 200));
}

void CAutoUpdateClientDlg::StartUpdate(bool first) {
    installed_count_ = 0;
    servers_.Clear();
    ReadServerUrl(counter_, first);
    home_address_ = GetProfileString(place_.StateFile(), "HOME", "URL", "", 200);
    // No address in the slot of counter_ means no server is left to try, so the lobby starts.
    if (server_address_.empty()) {
        StartLobby();
        return;
    }
    server_address_ = WithHttpScheme(server_address_);
    std::string address =
        first ? fmt::format("{}/update/VerAndUrl.xml", server_address_)
              : fmt::format("{}/update/{}/FileConfig.xml", server_address_, current_version_);
    servers_.Add(fmt::format("Temp{}", counter_), address);
    FetchXml(first);
}

void CAutoUpdateClientDlg::FetchXml(bool first) {
    auto server = servers_.GetFirst();
    if (!server) return;
    // Each fetch gets a fresh temporary name, and the previous file is deleted; the manifest is
    // cleared so that Load sees only this answer.
    if (!temp_file_.empty()) ::unlink(temp_file_.c_str());
    temp_file_ = TempXmlFile();
    manifest_.Clear();
    // Shows the key's last character, so Temp3 shows as 3.
    SetStatus(fmt::format("正在连接 {} 号游戏服务器 ", server->key.substr(server->key.size() - 1)),
              false);
    bytes_so_far_ = 0;
    auto file = std::make_unique<CInetFile>(server->address, nullptr, current_version_);
    file->kind = first ? kVersionFile : kFileList;
    file->target_path = temp_file_;
    file->server_key = server->key;
    // A length of 0 makes OnTransferProgress leave the file percent and the watchdog alone for
    // manifests.
    file->expected_length = 0;
    file->receiver = window_;
    queue_.Push(std::move(file));
}

void CAutoUpdateClientDlg::OnTimer(uintptr_t id) {
    if (id == TIMER_LOBBY) {
        OnLobbyDue();
        return;
    }
    if (id == TIMER_NEXT_TRANSFER) {
        // Each new transfer resets the watchdog. The timer is killed before Start so that one
        // transfer runs at a time, and OnTransferDone sets it again.
        watchdog_last_ = watchdog_current_ = 0;
        watchdog_ticks_ = 0;
        continue_ = true;
        Repaint();
        CInetFile* head = queue_.Head();
        if (!head || ending_) return;
        if (head->kind == kUpdateFile)
            SetStatus(
                fmt::format("正在更新版本号为 {}中的文件：{}", current_version_, head->file_name),
                false);
        KillTimer(TIMER_NEXT_TRANSFER);
        head->Start(head->kind == kUpdateFile);
        return;
    }
    if (id == TIMER_WATCHDOG) {
        if (watchdog_current_ == watchdog_last_) {
            // The watchdog ticks every 2000 ms. The server switches only when the count reaches
            // exactly kWatchdogTicks, so it switches once until a reset.
            if (++watchdog_ticks_ == kWatchdogTicks) SwitchServer(false);
        } else {
            watchdog_last_ = watchdog_current_;
            watchdog_ticks_ = 0;
        }
        Repaint();
    }
}

void CAutoUpdateClientDlg::OnTransferProgress(uintptr_t wparam, std::uint64_t id) {
    CInetFile* file = queue_.Find(id);
    if (!file || ending_) return;
    if (file->expected_length != 0) {
        watchdog_current_ = file->bytes_so_far;
        // Example: 300 of 1200 bytes gives 25.
        file_percent_ = static_cast<int>(file->bytes_so_far * 100 / file->expected_length);
    }
    // wparam holds the transfer kind in its high bits and this step's bytes in its low 16 bits;
    // only update files add to the overall count.
    if ((wparam >> 16) == kUpdateFile) {
        bytes_so_far_ += wparam & 0xFFFF;
        if (total_length_ != 0)
            overall_percent_ = static_cast<int>(bytes_so_far_ * 100 / total_length_);
    }
    if (tray_) ++spinner_;
    Repaint();
}

void CAutoUpdateClientDlg::OnTransferDone(uintptr_t wparam, std::uint64_t id) {
    CInetFile* file = queue_.Find(id);
    if (!file || ending_) return;
    // wparam holds the result in its low 16 bits and the kind above them.
    auto result = static_cast<TransferResult>(wparam & 0xFFFF);
    auto kind = static_cast<TransferKind>(wparam >> 16);
    if (!file->write_failure().empty())
        SetStatus(fmt::format("写入文件失败 [{}]", file->write_failure()), true);
    bool stop = false;
    switch (kind) {
        case kVersionFile:
            stop = OnVersionFileDone(result, *file);
            break;
        case kFileList:
            stop = OnFileListDone(result, *file);
            break;
        case kUpdateFile:
            stop = OnUpdateFileDone(result, *file);
            break;
    }
    // true means the handler switched servers, which clears the queue, so the file is not removed
    // again.
    if (stop) return;
    queue_.Remove(file);
    // After the last update file, the count decides: if all were installed the version is
    // finished; otherwise the failure box shows and the timers stop.
    if (queue_.Count() == 0 && kind == kUpdateFile) {
        if (installed_count_ == files_to_update_) {
            SetStatus("更新完毕", false);
            FinishVersion();
        } else {
            KillTimer(TIMER_WATCHDOG);
            failure_.Show();
            continue_ = false;
        }
    }
    // continue_ false keeps the next transfer from starting while the failure box waits for an
    // answer.
    if (continue_) SetTimer(TIMER_NEXT_TRANSFER, 100);
    Repaint();
}

bool CAutoUpdateClientDlg::OnVersionFileDone(TransferResult result, const CInetFile&) {
    // The version file is good when it names a max version; its product data is then read and the
    // current version's file list is fetched. Otherwise the next server is tried.
    if (result == kTransferDone) {
        manifest_.Load(temp_file_, true);
        if (!manifest_.max_version().empty()) {
            manifest_.ReadProduct(temp_file_);
            StartUpdate(false);
            return false;
        }
    }
    SwitchServer(false);
    return true;
}

bool CAutoUpdateClientDlg::OnFileListDone(TransferResult result, const CInetFile&) {
    long long max = LeadingVersion(manifest_.max_version());
    long long current = LeadingVersion(current_version_);
    // The list could not be fetched. A max above the current version shows the too-old message,
    // opens the home page and closes. An equal max tries the next server. A lower max starts the
    // lobby.
    if (result != kTransferDone) {
        if (max > current) {
            view_->MessageBox("很抱歉，您的游戏当前版本太旧了，请到游戏官网重新下载安装！");
            desktop_->OpenHomePage(home_address_);
            PostClose();
        } else if (max == current) {
            SwitchServer(false);
            return true;
        } else {
            StartLobby();
        }
        return false;
    }
    std::string stored =
        GetProfileString(place_.StateFile(), "Version", "CurrentVersion", "0", 200);
    // The list version is cleared first, so that a list without one reads as empty and sends the
    // flow to the next server.
    manifest_.clear_list_version();
    manifest_.Load(temp_file_, true);
    if (manifest_.list_version().empty()) {
        SwitchServer(false);
        return true;
    }
    // Example: stored version 4 and list version 3 give true, which is handed to CountToUpdate.
    bool newer_or_equal = LeadingVersion(stored) >= LeadingVersion(manifest_.list_version());
    if (max < current) StartLobby();
    // The entries are read by this second load, with false.
    if (!manifest_.Load(temp_file_, false)) {
        ::unlink(temp_file_.c_str());
        return false;
    }
    files_to_update_ = static_cast<std::uint32_t>(manifest_.CountToUpdate(newer_or_equal));
    total_length_ = manifest_.TotalLength();
    // With nothing to update, the version is finished at once.
    if (files_to_update_ > 0)
        SetStatus(fmt::format("需更新文件总数: {},文件总长度: {} KB", files_to_update_,
                              total_length_ / 1024),
                  false);
    else
        FinishVersion();
    // Each entry becomes an update transfer on the current server, carrying the size, MD5 and time
    // that InstallDownload checks and applies.
    while (auto entry = manifest_.PopFront()) {
        auto file = std::make_unique<CInetFile>(server_address_, entry.get(), current_version_);
        file->kind = kUpdateFile;
        file->receiver = window_;
        file->target_path = entry->target_path;
        file->base_folder = entry->base_folder;
        file->server_key = fmt::format("Temp{}", counter_);
        file->file_name = entry->file_name;
        file->expected_length = entry->length;
        file->expected_md5 = entry->md5;
        file->file_time = entry->file_time;
        file->safe = entry->IsSafe();
        queue_.Push(std::move(file));
    }
    ::unlink(temp_file_.c_str());
    return false;
}

bool CAutoUpdateClientDlg::OnUpdateFileDone(TransferResult result, const CInetFile& file) {
    // A failure without a file name counts as a server fault; a named file stops the flow at the
    // failure box with the result as its error code.
    if (result != kTransferDone) {
        if (file.file_name.empty()) {
            SwitchServer(false);
            return true;
        }
        SetStatus(fmt::format("下载文件失败[{}], 错误代码 [{}]", file.file_name,
                              static_cast<unsigned>(result)),
                  true);
        // status_ was just set to the failure line, so the box repeats it after the network note.
        failure_.SetText(fmt::format("可能由于网络原因，{} ", status_));
        failure_.Show();
        KillTimer(TIMER_WATCHDOG);
        continue_ = false;
        return false;
    }
    // Every download is checked before it is installed, also when nothing is at the target yet.
    InstallOutcome outcome = InstallDownload(file, place_, current_version_);
    // Statuses are applied in order, so status_ ends as the last one, which failure_text makes the
    // box's text.
    for (const auto& status : outcome.statuses) SetStatus(status.text, status.log);
    if (outcome.failure_text) failure_.SetText(status_);
    if (outcome.installed) ++installed_count_;
    return false;
}

void CAutoUpdateClientDlg::FinishVersion() {
    // Versions are climbed one at a time. Example: current 3 and max 5 fetch the lists of 4 and
    // then 5; then d is 0 and the state file is written. A negative d does nothing here.
    long long d = LeadingVersion(manifest_.max_version()) - LeadingVersion(current_version_);
    if (d >= 1) {
        current_version_ = fmt::format("{}", LeadingVersion(current_version_) + 1);
        SetStatus(fmt::format("升级下一个版本 {}", current_version_), false);
        StartUpdate(false);
        return;
    }
    if (d == 0) {
        // One replacement of the state file: it holds the new version with its servers, or the
        // old record whole.
        std::vector<ProfileValue> values = {
            {"Version", "CurrentVersion", CanonicalVersion(manifest_.max_version())}};
        for (int n = 1; n <= 8; ++n) {
            std::string server = manifest_.server(n);
            // Only non-empty server slots that IsStorableServerAddress accepts are written.
            if (!server.empty() && IsStorableServerAddress(server))
                values.push_back({"Temp", fmt::format("Temp{}", n), server});
        }
        if (auto written = WriteProfileStrings(place_.StateFile(), values); !written)
            SetStatus(fmt::format("写入文件失败 [{}]", written.error()), true);
        // The lobby starts even when the write failed.
        StartLobby();
    }
}

void CAutoUpdateClientDlg::SwitchServer(bool restart) {
    if (ending_) return;
    // restart goes back to server 1 and sets both timers. Otherwise counter_ moves to the next
    // slot after a second's pause, and a slot without an address ends in the lobby through
    // StartUpdate.
    if (restart) {
        queue_.Clear();
        counter_ = 1;
        StartUpdate(true);
        SetTimer(TIMER_WATCHDOG, 2000);
        SetTimer(TIMER_NEXT_TRANSFER, 100);
    } else {
        if (queue_.Count() > 0) queue_.Clear();
        ++counter_;
        StartUpdate(true);
        SetTimer(TIMER_NEXT_TRANSFER, 1000);
    }
    // The progress counters are reset so that the picture starts over for the new server.
    watchdog_last_ = watchdog_current_ = 0;
    watchdog_ticks_ = 0;
    files_to_update_ = 0;
    total_length_ = 0;
    file_percent_ = 0;
    overall_percent_ = 0;
    Repaint();
}

void CAutoUpdateClientDlg::StartLobby() {
    if (ending_) return;
    // The window closes now and the lobby starts after kLobbyDelayMs. The loop keeps running
    // meanwhile, but nothing of the flow does: the timers are dead, every transfer is stopped
    // (its partial file goes with the queue at the close), transfer messages are ignored and the
    // window takes no more choices.
    ending_ = true;
    lobby_due_ = true;
    KillTimer(TIMER_NEXT_TRANSFER);
    KillTimer(TIMER_WATCHDOG);
    queue_.StopAll();
    // Set with ml_set_timer directly, because SetTimer refuses once ending_ is set.
    ml_set_timer(window_, TIMER_LOBBY, kLobbyDelayMs);
}

void CAutoUpdateClientDlg::OnLobbyDue() {
    // Killed first so that the lobby starts once; clearing lobby_due_ lets the posted close end
    // the loop.
    KillTimer(TIMER_LOBBY);
    lobby_due_ = false;
    desktop_->StartLobby(place_.folder);
    PostClose();
}

void CAutoUpdateClientDlg::PostClose() {
    ending_ = true;
    // Posted rather than called, so the close runs after the current handler returns.
    ml_post(window_, ML_WM_CLOSE, 0, 0);
}

void CAutoUpdateClientDlg::OnClose() {
    ending_ = true;
    // A close during the lobby's wait (a signal) takes effect once the lobby has started.
    if (lobby_due_) return;
    // main keeps running the loop until ended() is true.
    ended_ = true;
    KillTimer(TIMER_NEXT_TRANSFER);
    KillTimer(TIMER_WATCHDOG);
    queue_.Clear();
    ml_post_quit(0);
}

void CAutoUpdateClientDlg::SetStatus(const std::string& text, bool log) {
    status_ = Printable(text);
    if (log) AppendLogLine(place_.LogFile(), status_);
    Repaint();
}

void CAutoUpdateClientDlg::Repaint() {
    DialogPicture picture;
    picture.title = "自动升级";
    picture.status = status_;
    picture.overall_percent = std::clamp(overall_percent_, 0, 100);
    std::size_t queued = queue_.Count();
    // The done/total text is hidden while the queue holds more transfers than files to update.
    // Example: 5 to update with 2 queued and 40 percent shows "40% (3/5)".
    if (files_to_update_ >= queued) {
        picture.show_progress_text = true;
        picture.progress_text = fmt::format("{}{} ({}/{})", file_percent_, '%',
                                            files_to_update_ - queued, files_to_update_);
    }
    picture.tray = tray_;
    // Three frames, stepped by each progress message while tray_ is set.
    picture.spinner_frame = static_cast<int>(spinner_ % 3);
    picture.close = close_state_;
    picture.skip = skip_state_;
    picture.switch_server = switch_state_;
    view_->Show(picture);
}

void CAutoUpdateClientDlg::AskForButton(ButtonState& button, const std::string& question,
                                        std::function<void()> on_yes) {
    if (lobby_due_) return;
    button = kButtonPressed;
    Repaint();
    view_->Ask(question, [this, &button, on_yes = std::move(on_yes)](bool yes) {
        button = kButtonNormal;
        Repaint();
        if (yes && !lobby_due_) on_yes();
    });
}

void CAutoUpdateClientDlg::OnCloseButton() {
    // Ends this updater only; another process of the same name is never touched. Running
    // transfers are dropped first, so that no partial download stays behind.
    AskForButton(close_state_, "程序正在更新中,确定要退出升级吗？", [this] {
        DropTransfers();
        desktop_->EndNow();
    });
}

void CAutoUpdateClientDlg::OnSkipButton() {
    AskForButton(skip_state_, "确定不准备更新最新的版本，直接进入游戏大厅吗？",
                 [this] { StartLobby(); });
}

void CAutoUpdateClientDlg::OnSwitchButton() {
    AskForButton(switch_state_, "确定要切换服务器，重新下载吗？", [this] { SwitchServer(false); });
}

void CAutoUpdateClientDlg::OnExitSpot() {
    // Ends at once without a question, unlike OnCloseButton.
    if (lobby_due_) return;
    DropTransfers();
    desktop_->EndNow();
}

void CAutoUpdateClientDlg::OnSystemClose() {
    // A signal closes through the same posted close as the window.
    PostClose();
}

}  // namespace haldor
