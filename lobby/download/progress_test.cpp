/*
 * Tests that write files into a temporary held folder through FileOutput, alone or wrapped in
 * Progress, and read the snapshots back from a ProgressList. The fixture's list is created in
 * SetUp, and each test drains it itself.
 */
#include "lobby/download/progress.h"

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include "runtime/file.h"
#include "runtime/file_system.h"
#include "runtime/io_error.h"
#include "runtime/md5.h"
#include "runtime/test_folder.h"

namespace download {
namespace {

// Takes snapshots until the list is empty, keeping them in the order take gives them.
std::vector<ProgressSnapshot> drain(ProgressList& list) {
    std::vector<ProgressSnapshot> taken;
    while (auto s = list.take()) taken.push_back(*s);
    return taken;
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { list.create(); }

    rt::testing::TestFolder folder;
    // folder is declared before held, so the folder exists by the time it is opened.
    morvick::HeldFolder held = std::move(morvick::HeldFolder::open(folder.path())).value();
    ProgressList list;
    // The first three snapshot values are the queue, module and index ids (7, 2, 1) that the first
    // test expects to see copied into every snapshot; state starts at 0.
    ProgressRecord record{{7, 2, 1, 0, 0}, 0};
};

TEST_F(ProgressTest, AZeroLengthBodyIsCompleteAtOnceWithOneSnapshot) {
    FileOutput out(held, "a.bin", 0);
    Progress p(out, record, list);
    p.prepare(0);
    EXPECT_EQ(record.state, 2);
    EXPECT_EQ(record.progress, 100);
    auto taken = drain(list);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].progress, 100);
    EXPECT_EQ(taken[0].queue, 7);
    EXPECT_EQ(taken[0].module, 2);
    EXPECT_EQ(taken[0].index, 1);
}

// 1000 bytes is under the 1024 threshold, so the three earlier writes put nothing on the list.
TEST_F(ProgressTest, ASmallBodyGivesOneSnapshotAtItsLastByte) {
    FileOutput out(held, "a.bin", 0);
    Progress p(out, record, list);
    p.prepare(1000);
    EXPECT_EQ(record.state, 1);
    std::vector<uint8_t> piece(250, 'x');
    for (int i = 0; i < 4; ++i) {
        p.writeBytes(piece.data(), piece.size());
        if (i < 3) {
            EXPECT_FALSE(list.take().has_value());
        }
    }
    p.close();
    auto taken = drain(list);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].progress, 100);
    EXPECT_EQ(rt::File::getContent((folder / "a.bin")), std::string(1000, 'x'));
}

// 10000 bytes is at least 1024, so each of the ten writes puts a snapshot; take answers the newest
// first, so the progress values run 100, 90, down to 10.
TEST_F(ProgressTest, ALargerBodyGivesASnapshotPerWriteNewestFirst) {
    FileOutput out(held, "a.bin", 0);
    Progress p(out, record, list);
    p.prepare(10000);
    std::vector<uint8_t> piece(1000, 'y');
    for (int i = 0; i < 10; ++i) p.writeBytes(piece.data(), piece.size());
    auto taken = drain(list);
    ASSERT_EQ(taken.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)].progress, 100 - 10 * i);
    EXPECT_EQ(p.cur(), 10000);
}

// The snapshot from prepare(0) is put while the list is dropped, so recreating the list brings
// nothing back.
TEST_F(ProgressTest, SnapshotsPutWhileTheListIsAbsentAreDropped) {
    list.drop();
    FileOutput out(held, "a.bin", 0);
    Progress p(out, record, list);
    p.prepare(0);
    list.create();
    EXPECT_FALSE(list.take().has_value());
}

// With kLimit + 10 puts, the ten oldest, indexes 0 to 9, are lost; the newest, kLimit + 9, comes
// out first.
TEST_F(ProgressTest, AListNobodyDrainsKeepsOnlyItsNewestSnapshots) {
    for (int i = 0; i < static_cast<int>(ProgressList::kLimit) + 10; ++i) {
        list.put({1, 0, i, 0, 0});
    }
    auto taken = drain(list);
    ASSERT_EQ(taken.size(), ProgressList::kLimit);
    EXPECT_EQ(taken.front().index, static_cast<int>(ProgressList::kLimit) + 9);
    EXPECT_EQ(taken.back().index, 10);
}

TEST(FileOutputTest, TheDigestIsThatOfEveryByteWritten) {
    rt::testing::TestFolder folder;
    FileOutput out(std::move(morvick::HeldFolder::open(folder.path())).value(), "a.bin", 0);
    std::string text = "game data";
    // Four bytes go through writeBytes and the remaining five through writeByte, so the digest
    // must cover both paths.
    out.writeBytes(reinterpret_cast<const uint8_t*>(text.data()), 4);
    for (size_t i = 4; i < text.size(); ++i) out.writeByte(static_cast<uint8_t>(text[i]));
    out.close();
    EXPECT_EQ(out.digest(), rt::md5Hex(text));
}

TEST(FileOutputTest, TheFileIsMadeNewSoAHardLinkAtItsNameIsNeverWrittenThrough) {
    rt::testing::TestFolder folder;
    rt::File::saveContent(folder / "outside", "kept");
    // a.bin is made a hard link to outside before the folder is opened.
    ASSERT_EQ(::link((folder / "outside").c_str(), (folder / "a.bin").c_str()), 0);
    morvick::HeldFolder held = std::move(morvick::HeldFolder::open(folder.path())).value();
    {
        FileOutput out(held, "a.bin", 0);
        out.writeByte('n');
        out.close();
    }
    EXPECT_EQ(rt::File::getContent(folder / "a.bin"), "n");
    EXPECT_EQ(rt::File::getContent(folder / "outside"), "kept");

    // A name it cannot take is named in the failure.
    rt::FileSystem::createDirectory(folder / "taken/inner");
    try {
        // A non-empty directory sits at the name, so the constructor must throw, and the message
        // has to contain the path.
        FileOutput out(held, "taken", 0);
        FAIL() << "opened a folder";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(folder / "taken"), std::string::npos) << e.what();
    }
}

TEST_F(ProgressTest, NoByteIsWrittenIntoTheDisksReserve) {
    // A reserve beyond any disk's free space: no announced length and no write fits.
    const int64_t beyond = int64_t{1} << 62;
    FileOutput out(held, "a.bin", beyond);
    Progress progress(out, record, list);
    EXPECT_THROW(progress.prepare(int64_t{1} << 40), rt::IoError);
    const uint8_t byte = 'x';
    try {
        // This is the first write, so the room check runs at once; it throws before any byte
        // reaches the stream or bytes() runs, which leaves the file empty and cur at 0.
        progress.writeBytes(&byte, 1);
        FAIL() << "a byte went into the reserve";
    } catch (const rt::IoError& e) {
        EXPECT_NE(std::string(e.what()).find("reserve of " + std::to_string(beyond) + " bytes"),
                  std::string::npos)
            << e.what();
    }
    out.close();
    EXPECT_EQ(rt::File::getContent(folder / "a.bin"), "");
    EXPECT_EQ(progress.cur(), 0);

    // Without a reserve the same length and byte go in.
    FileOutput roomy(held, "b.bin", 0);
    Progress accepted(roomy, record, list);
    accepted.prepare(1);
    accepted.writeBytes(&byte, 1);
    roomy.close();
    EXPECT_EQ(rt::File::getContent(folder / "b.bin"), "x");
}

}  // namespace
}  // namespace download
