#include "updater/install_step.h"

#include <strings.h>

#include <optional>

#include <fmt/format.h>

#include "updater/atomic_file.h"
#include "updater/local_file.h"
#include "updater/md5_digest.h"

namespace haldor {
namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool VerifyMd5(const CInetFile& file, const std::string& version, InstallOutcome& outcome) {
    std::string download = file.MakeTargetName();
    // A ranged transfer hashed the file while it arrived; anything else is read again.
    std::optional<std::string> digest = file.digest();
    if (!digest) digest = MD5_CTX::FileDigest(DiskPath(download));
    std::string computed = digest.value_or("");
    if (!computed.empty() && SameNameIgnoringCase(computed, file.expected_md5)) return true;
    (void)file.folder()->remove(file.SaveName());
    outcome.statuses.push_back(
        {fmt::format("MD5检验失败，正在更新的版本号[{}],XML配置文件名[{}],MD5=[{}]", version,
                     file.file_name, file.expected_md5),
         true});
    outcome.statuses.push_back(
        {fmt::format("MD5检验失败，正在更新的版本号[{}],下载到本地的的文件名[{}],MD5=[{}]", version,
                     download, computed),
         true});
    outcome.failure_text = true;
    return false;
}

bool ReplaceTarget(const CInetFile& file, InstallOutcome& outcome) {
    // Inside the folder the download was made in, never through a link on the target's way.
    const morvick::HeldFolder& folder = *file.folder();
    std::string download = file.SaveName();
    std::string target = file.TargetName();
    TakePermissions(folder, download, target);
    if (!ReplaceFileAtomically(folder, download, target) &&
        !ReplaceFileAtomically(folder, download, target)) {
        (void)folder.remove(download);
        outcome.statuses.push_back({fmt::format("重命名文件失败 [{}]", file.file_name), true});
        outcome.failure_text = true;
        return false;
    }
    outcome.statuses.push_back({fmt::format("下载文件成功 [{}]", file.file_name), false});
    return true;
}

}  // namespace

InstallOutcome InstallDownload(const CInetFile& file, const InstallPlace& place,
                               const std::string& version) {
    InstallOutcome outcome;
    // A done transfer has made its download in a held folder.
    if (!file.folder() || !VerifyMd5(file, version, outcome)) return outcome;
    const morvick::HeldFolder& folder = *file.folder();
    bool own = SameNameIgnoringCase(file.file_name, place.name) &&
               DiskPath(file.target_path) == place.executable;
    if (own) {
        // The running executable cannot be deleted; the new copy takes its place and the old
        // one stays as "<exe>.old" until the next start.
        outcome.statuses.push_back({fmt::format("删除文件失败 [{}]", file.file_name), true});
        SetFileTimes(folder, file.SaveName(), file.file_time);
        outcome.installed = ReplaceOwnExecutable(place, file.SaveName());
    } else {
        outcome.installed = ReplaceTarget(file, outcome);
    }
    if (outcome.installed) SetFileTimes(folder, file.TargetName(), file.file_time);
    return outcome;
}

}  // namespace haldor
