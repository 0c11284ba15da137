/*
 * File helpers for tests, working on names under a TestFolder through its / operator.
 */
#include "updater/test_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace haldor {

void TestFolder::Write(const std::string& name, const std::string& content) const {
    std::string path = *this / name;
    // Parent folders are created first, so a name like x/y/z.txt works in an empty folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string TestFolder::Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace haldor
