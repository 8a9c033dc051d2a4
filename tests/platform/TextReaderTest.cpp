/*
 * Checks how TextReader turns text into integer and real tokens and what it throws when it cannot.
 * Blanks and control bytes separate tokens, and a token is at most 32 characters. Reading at the
 * end of the text gives 0 with no error. SkipPast moves past an exact character or throws
 * FileError. Files are read whole when the reader is built, so a failed read or a missing file
 * shows up as a FileError from the constructor that names the path.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/TextReader.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

// Hex comes with either a "$" or a "0x" prefix, and the sign goes before the prefix, so "-$10"
// gives -16. "2147483648" is one past INT32_MAX and is refused rather than wrapped.
TEST(TextReader, IntegerTokens) {
  struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"6000", true, 6000},     {"+12", true, 12},          {"-9999", true, -9999},
      {"$FF", true, 255},       {"0x10", true, 16},         {"-$10", true, -16},
      {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0}, {"12,", false, 0},          {":", false, 0},
      {"1.5", false, 0},        {"-", false, 0},            {"$", false, 0},
  };
  for (const auto& c : cases) {
    TextReader r("h", c.text);
    if (c.ok)
      EXPECT_EQ(r.ReadInteger(), c.value) << c.text;
    else
      EXPECT_THROW(r.ReadInteger(), ConvertError) << c.text;
  }
}

// A result that underflows, such as "1e-400", is taken as 0, but one that overflows ("1e400") is
// refused. So are inf, nan and hex floats.
TEST(TextReader, RealTokensUseDotWhateverTheLocale) {
  struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"-139.99583333333334", true, -139.99583333333334}, {"0.00833333333333", true, 0.00833333333333},
      {"1.5e2", true, 150},  {"+2E-3", true, 0.002}, {"5.", true, 5}, {".5", true, 0.5},
      {"1e-400", true, 0},   {"1,5", false, 0},      {"1e400", false, 0}, {"inf", false, 0},
      {"nan", false, 0},     {"0x1p3", false, 0},    {"1e", false, 0},    {".", false, 0},
  };
  for (const auto& c : cases) {
    TextReader r("h", c.text);
    if (c.ok)
      EXPECT_EQ(r.ReadReal(), c.value) << c.text;
    else
      EXPECT_THROW(r.ReadReal(), ConvertError) << c.text;
  }
}

TEST(TextReader, BlanksSkippedEndGivesZeroTokenLengthLimited) {
  TextReader r("h", " \t\r\n12 \x01 7");
  EXPECT_EQ(r.ReadInteger(), 12);
  EXPECT_EQ(r.ReadInteger(), 7);
  EXPECT_EQ(r.ReadInteger(), 0);  // end of file: 0, no error
  EXPECT_EQ(r.ReadReal(), 0.0);

  // 33 digits: the token is the first 32, which overflow; the rest stays unread.
  TextReader longToken("h", std::string(33, '1'));
  EXPECT_THROW(longToken.ReadInteger(), ConvertError);
  // The 33rd '1' was left behind by the refused token and reads on its own as 1.
  EXPECT_EQ(longToken.ReadInteger(), 1);

  TextReader stop("h", "12:");
  EXPECT_THROW(stop.ReadInteger(), ConvertError);  // the colon belongs to the token
}

TEST(TextReader, SkipPastIsExactAndFailsAtEnd) {
  TextReader r("h", "nrows 5 NROWS 6");
  // The lowercase s in "nrows" does not match, so skipping stops after the S of NROWS and leaves "
  // 6".
  r.SkipPast('S');
  EXPECT_EQ(r.ReadInteger(), 6);
  // No S is left, so it throws rather than stopping at the end.
  EXPECT_THROW(r.SkipPast('S'), FileError);
}

TEST(TextReader, MissingFileNamesTheFile) {
  try {
    TextReader r("/nonexistent/dir/X.hdr");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/X.hdr"), std::string::npos);
  }
}

// Files are read whole however long; a read that fails says so, naming the
// file; a directory reads as empty.
TEST(TextReader, FilesReadWholeUntilTheirEndOrAFailedRead) {
  test::TempDir tmp;
  const std::string path = tmp / "long.hdr";
  // The tokens sit behind 9000 blanks, so they are found only if the whole file is read.
  test::WriteFile(path, std::string(9000, ' ') + "12 34");
  TextReader whole(path);
  EXPECT_EQ(whole.ReadInteger(), 12);
  EXPECT_EQ(whole.ReadInteger(), 34);

  {
    test::ScriptedCalls calls;
    // The second Read call fails with EIO, and the message ends in that error's system text.
    calls.Fail(test::Call::Read, 2, EIO);
    try {
      // The failure comes from the constructor, which reads the file before any token is asked
      // for.
      TextReader cut(path);
      ADD_FAILURE() << "a failed read went unnoticed";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not read " + path + ": Input/output error");
    }
  }

  // A directory gives no text, so the reader is at its end at once.
  EXPECT_TRUE(TextReader(tmp.Path().string()).AtEnd());
}

}  // namespace
}  // namespace orolith
