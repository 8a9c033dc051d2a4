// The stream against a plain copy of what the file must hold: scattered
// reads and writes across block borders and past the end, over more blocks
// than the stream keeps, every write in the file as soon as it returns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "grid/GridStream.h"
#include "platform/Errors.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {

namespace {

using orolith::test::ReadFile;
using orolith::test::TempDir;
using orolith::test::WriteFile;

TEST(GridFileStream, MatchesAPlainModelOfTheFile) {
  TempDir dir;
  const std::string path = dir / "s.bin";
  const std::size_t block = GridFileStream::BlockSize;
  const std::size_t blocks = GridFileStream::BlockCount + 3;
  std::string model(blocks * block + 1000, '\0');
  for (std::size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>(i * 7);
  WriteFile(path, model);

  std::mt19937 rng(12345);
  GridFileStream stream(path);
  const int reader = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  for (int op = 0; op < 4000; ++op) {
    // Positions cluster around block borders and the end of the file.
    const std::int64_t anchors[] = {0, 56, static_cast<std::int64_t>(block) - 3,
                                    static_cast<std::int64_t>((rng() % blocks) * block),
                                    static_cast<std::int64_t>(model.size())};
    std::int64_t at = anchors[rng() % 5] + static_cast<std::int64_t>(rng() % 64) - 8;
    if (at < 0) at = 0;
    // Mostly node-sized, some short runs, a few runs longer than a block.
    std::size_t size = rng() % 10 == 0 ? block + rng() % 3000 : rng() % 3 == 0 ? rng() % 300 : 4;
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2:
      case 3: {
        std::string got(size, '\0');
        std::size_t n = stream.ReadAt(at, got.data(), size);
        std::size_t expected =
            at >= static_cast<std::int64_t>(model.size()) ? 0 : std::min(size, model.size() - at);
        ASSERT_EQ(n, expected) << "op " << op << " read at " << at;
        if (n > 0) {
          ASSERT_EQ(got.substr(0, n), model.substr(at, n)) << "op " << op;
        }
        break;
      }
      case 4:
      case 5:
      case 6: {
        std::string data(size, '\0');
        for (auto& ch : data) ch = static_cast<char>(rng());
        stream.WriteAt(at, data.data(), size);
        if (size > 0) {
          if (model.size() < at + size) model.resize(at + size, '\0');  // a gap reads as zeros
          model.replace(at, size, data);
        }
        // Another reader of the file sees the run at once.
        std::string seen(size, '\0');
        ASSERT_EQ(::pread(reader, seen.data(), size, at), static_cast<ssize_t>(size));
        ASSERT_EQ(seen, data) << "op " << op;
        break;
      }
      default:
        EXPECT_EQ(std::filesystem::file_size(path), model.size());
    }
  }
  EXPECT_TRUE(stream.Close());
  ::close(reader);
  EXPECT_EQ(ReadFile(path), model);
}

TEST(GridFileStream, ClosedStreamRefusesAccess) {
  TempDir dir;
  WriteFile(dir / "c.bin", "abcd");
  GridFileStream stream(dir / "c.bin");
  stream.Close();
  char c;
  EXPECT_THROW(stream.ReadAt(0, &c, 1), orolith::FileError);
  EXPECT_THROW(stream.WriteAt(0, &c, 1), orolith::FileError);
}

// A write that fails raises at that call; closing has nothing left to do.
TEST(GridFileStream, FailedWriteRaisesAtTheCallThatWrote) {
  TempDir dir;
  const std::string path = dir / "w.bin";
  WriteFile(path, std::string(4 * GridFileStream::BlockSize, '\0'));
  GridFileStream stream(path);
  test::ScriptedCalls calls;
  calls.Fail(test::Call::Pwrite, 2, EIO);
  const char node[4] = {1, 2, 3, 4};
  stream.WriteAt(0, node, sizeof node);
  try {
    stream.WriteAt(8, node, sizeof node);
    ADD_FAILURE() << "failed write not raised";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Error writing file " + path + ": Input/output error");
  }
  char back[12] = {};
  EXPECT_EQ(stream.ReadAt(0, back, sizeof back), sizeof back);
  EXPECT_EQ(std::string(back, 4), std::string(node, 4));
  EXPECT_EQ(std::string(back + 8, 4), std::string(4, '\0'));
  EXPECT_TRUE(stream.Close());
  EXPECT_EQ(calls.Made(test::Call::Pwrite), 2);
}

}  // namespace

}  // namespace orolith
