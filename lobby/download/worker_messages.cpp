/*
 * Converts each worker message to and from its runtime record. Every of reads the fields by name,
 * and record writes them back under the same names. Some members are spelt differently in the
 * record: index is "fileInx", stagingRoot is "upPath" or "srcPath", installRoot is "dstPath", and
 * error is "msg". FileResult and CopyResult are only read, and DownloadError is only written.
 */
#include "lobby/download/worker_messages.h"

#include "lobby/download/record_values.h"
#include "runtime/record.h"

namespace download {

ListJob ListJob::of(const rt::Value& record) {
    return {text(record.get("server")), text(record.get("path"))};
}

rt::Value ListJob::record() const {
    return rt::Record::of({{"server", server}, {"path", path}});
}

FileJobMessage FileJobMessage::of(const rt::Value& record) {
    FileJobMessage job;
    job.queue = record.get("queue").toInt();
    job.module = record.get("module").toInt();
    // The record's name for the file's place in its module is "fileInx".
    job.index = record.get("fileInx").toInt();
    job.state = record.get("state").toInt();
    job.file = text(record.get("file"));
    // vers is a record array of texts; anything that is not an array reads as no versions.
    job.vers = textsOf(record.get("vers"));
    job.ver = record.get("ver").toInt();
    job.server = text(record.get("server"));
    // In a file job the staging root travels under "upPath".
    job.stagingRoot = text(record.get("upPath"));
    job.md5 = text(record.get("md5"));
    return job;
}

rt::Value FileJobMessage::record() const {
    return rt::Record::of({{"module", module},
                           {"file", file},
                           {"ver", ver},
                           {"state", state},
                           {"vers", arrayOf(vers)},
                           {"server", server},
                           {"fileInx", index},
                           {"upPath", stagingRoot},
                           {"md5", md5},
                           {"queue", queue}});
}

FileResult FileResult::of(const rt::Value& record) {
    return {record.get("queue").toInt(), record.get("module").toInt(),
            record.get("fileInx").toInt(), record.get("state").toInt(), text(record.get("error"))};
}

CopyJob CopyJob::of(const rt::Value& record) {
    return {record.get("queue").toInt(), record.get("module").toInt(), textsOf(record.get("files")),
            text(record.get("srcPath")), text(record.get("dstPath"))};
}

rt::Value CopyJob::record() const {
    // In the copy job the staging and install roots travel as "srcPath" and "dstPath".
    return rt::Record::of({{"files", arrayOf(files)},
                           {"module", module},
                           {"srcPath", stagingRoot},
                           {"dstPath", installRoot},
                           {"queue", queue}});
}

CopyResult CopyResult::of(const rt::Value& record) {
    rt::Value error = record.get("error");
    // Only a null "error" means success; an empty error text still counts as an error.
    return {record.get("queue").toInt(), record.get("module").toInt(),
            error.isNull() ? std::nullopt : std::optional<std::string>(text(error))};
}

rt::Value DownloadError::record() const {
    // The error text travels as "msg".
    return rt::Record::of({{"name", name}, {"file", file}, {"msg", error}});
}

}  // namespace download
