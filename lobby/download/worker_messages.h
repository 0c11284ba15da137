#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/value.h"

// What the download engine and its workers hand each other. Inside the engine they travel as
// these types: a worker's result is carried by the task that hands it to the UI thread. Where a
// member reached by name takes one (a worker body reads its message from its thread queue,
// `onDownItem` and `onCopyResult` take results, `onDownloadError` an error), it is a record, and
// the record's field names are spelt here only.
namespace download {

// The message of the server-list worker.
struct ListJob {
    std::string server;  // "|"-separated base addresses
    std::string path;    // "/<version>/update.ini"

    static ListJob of(const rt::Value& record);
    rt::Value record() const;
};

// The message of a file worker: one file of a module of a queue.
struct FileJobMessage {
    int32_t queue = 0;
    int32_t module = 0;
    int32_t index = 0;  // the file's place in its module
    int32_t state = 0;
    std::string file;               // "\"-separated, from a leading separator
    std::vector<std::string> vers;  // candidate versions, oldest first
    int32_t ver = 0;                // the newest candidate's index
    std::string server;             // "|"-separated base addresses
    std::string stagingRoot;
    std::string md5;

    static FileJobMessage of(const rt::Value& record);
    rt::Value record() const;
};

// What a file worker found: the file's state and the last error text, or none.
struct FileResult {
    int32_t queue = 0;
    int32_t module = 0;
    int32_t index = 0;
    int32_t state = 0;
    std::string error;

    static FileResult of(const rt::Value& record);
};

// The message of the copy worker: the downloaded files of one module.
struct CopyJob {
    int32_t queue = 0;
    int32_t module = 0;
    std::vector<std::string> files;
    std::string stagingRoot;
    std::string installRoot;  // without its closing separator

    static CopyJob of(const rt::Value& record);
    rt::Value record() const;
};

// What the copy worker did: no error text when every file took its place.
struct CopyResult {
    int32_t queue = 0;
    int32_t module = 0;
    std::optional<std::string> error;

    static CopyResult of(const rt::Value& record);
};

// A failure the lobby page is told of: the module (or "@ini" for the server list), the file
// when one failed, and what went wrong.
struct DownloadError {
    std::string name;
    std::string file;
    std::string error;

    // The error record {name, file, msg} that `onDownloadError` takes.
    rt::Value record() const;
};

}  // namespace download
