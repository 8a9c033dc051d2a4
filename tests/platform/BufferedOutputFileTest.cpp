/*
 * Tests a buffered writer that gathers bytes in a buffer of kBufferSize and sends them to a file.
 * Bytes may arrive by Append or by Reserve followed by Commit, and the file's content must come
 * out whole and in order across the buffer's borders. A writer destroyed without Close still
 * closes its descriptor but leaves any earlier file unchanged, and no second file stays in the
 * folder. ScriptedCalls counts the system calls made and can make one fail, which checks that a
 * failed close raises FileError naming the path and the system's error text.
 */
#include "platform/BufferedOutputFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/Errors.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using test::Call;
using test::ReadFile;
using test::ScriptedCalls;
using test::TempDir;

TEST(BufferedOutputFile, PiecesAcrossBufferBordersComeOutInOrder) {
  TempDir tmp;
  const std::string path = tmp / "out.txt";
  std::string expected;
  BufferedOutputFile out(path);
  const std::string big(BufferedOutputFile::kBufferSize + 123, 'B');
  // The loop goes on past three buffers, so pieces of every size cross the buffer's border many
  // times.
  for (int i = 0; expected.size() < 3 * BufferedOutputFile::kBufferSize; ++i) {
    const std::string piece = std::to_string(i) + ";";
    if (i % 3 == 0) {
      // Made in place: more room asked than used, as fixed-size slots do.
      char* p = out.Reserve(64);
      std::memset(p, '?', 64);
      std::memcpy(p, piece.data(), piece.size());
      out.Commit(piece.size());
    } else {
      out.Append(piece);
    }
    expected += piece;
    if (i == 50000) {
      // A piece larger than the whole buffer must still land whole and in order.
      out.Append(big);  // larger than the whole buffer
      expected += big;
    }
  }
  out.Close();
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(BufferedOutputFile, LeftWithoutCloseLeavesTheEarlierFile) {
  TempDir tmp;
  test::WriteFile(tmp / "out.txt", "earlier");
  ScriptedCalls calls;
  {
    BufferedOutputFile out(tmp / "out.txt");
    out.Append("produced so far");
    // Enough to force writes to the descriptor, so the earlier content survives although bytes
    // were written.
    out.Append(std::string(BufferedOutputFile::kBufferSize, 'x'));  // some of it written out
  }
  EXPECT_GT(calls.Made(Call::Write), 0);
  EXPECT_EQ(calls.Made(Call::Close), 1);
  EXPECT_EQ(ReadFile(tmp / "out.txt"), "earlier");
  // Only out.txt remains in the folder, so nothing the writer produced is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
}

TEST(BufferedOutputFile, FailedCloseNamesTheFile) {
  TempDir tmp;
  const std::string path = tmp / "out.txt";
  ScriptedCalls calls;
  // The scripted close failure with EIO yields the message "Input/output error".
  calls.Fail(Call::Close, 1, EIO);
  BufferedOutputFile out(path);
  out.Append("all there");
  try {
    out.Close();
    ADD_FAILURE() << "close failure not raised";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not write " + path + ": Input/output error");
  }
}

}  // namespace
}  // namespace orolith
