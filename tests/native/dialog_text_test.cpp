// The Properties dialog's number and path texts, computed without a window: digit
// grouping, path shortening, resolution units, the image's size and the choice of
// bytes or kilobytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/dialogs/properties_values.h"
#include "core/dialogs/short_path.h"
#include "core/dialogs/thousands.h"
#include "module/resources/resource_ids.h"

namespace vuzazo {
namespace {

std::string grouped(uint32_t value, char separator = ',') {
  char text[kThousandsTextSize];
  std::memset(text, 'x', sizeof text);
  FormatThousands(value, separator, text, sizeof text);
  return text;
}

TEST(FormatThousands, GroupsThreeDigitsFromTheRightAndPadsInnerGroups) {
  struct Case {
    uint32_t value;
    const char* comma;
    const char* none;
  };
  const Case cases[] = {
      {0, "0", "0"},
      {7, "7", "7"},
      {999, "999", "999"},
      {1000, "1,000", "1000"},
      {1005, "1,005", "1005"},
      {1024, "1,024", "1024"},
      {1050, "1,050", "1050"},
      {10001, "10,001", "10001"},
      {101376, "101,376", "101376"},
      {999999, "999,999", "999999"},
      {1000000, "1,000,000", "1000000"},
      {1234567, "1,234,567", "1234567"},
      {1000000007, "1,000,000,007", "1000000007"},
      {4294967295u, "4,294,967,295", "4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grouped(c.value), c.comma) << c.value;
    EXPECT_EQ(grouped(c.value, '\0'), c.none) << c.value;
  }
  EXPECT_EQ(grouped(1024, '.'), "1.024");
  EXPECT_EQ(grouped(1234567, ' '), "1 234 567");
}

TEST(FormatThousands, CutsToTheBufferItIsGiven) {
  char text[6];
  std::memset(text, 'x', sizeof text);
  FormatThousands(1234567, ',', text, sizeof text);
  EXPECT_STREQ(text, "1,234");
  char one[1] = {'x'};
  FormatThousands(5, ',', one, sizeof one);
  EXPECT_EQ(one[0], '\0');
  // A cut right where a separator would go leaves no dangling separator.
  char four[5];
  FormatThousands(1234, ',', four, sizeof four);
  EXPECT_STREQ(four, "1,23");
  char two[3];
  FormatThousands(1234, ',', two, sizeof two);
  EXPECT_STREQ(two, "1,");
}

// Runs ShortenPath on a copy in a full-size buffer, with guard bytes after it so
// that a write past the 260 characters shows.
std::string shortened(const std::string& path, size_t limit) {
  char buffer[kPathTextSize + 8];
  std::memset(buffer, '#', sizeof buffer);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  EXPECT_EQ(ShortenPath(buffer, limit), 1);
  for (size_t i = kPathTextSize; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << path << " wrote byte " << i;
  return buffer;
}

TEST(ShortenPath, KeepsDriveMarkerLastDirectoriesAndName) {
  struct Case {
    const char* path;
    size_t limit;
    const char* shown;
  };
  const Case cases[] = {
      // The dialog's own cases: 30 characters fit whole; 32 lose their first directory.
      {"c:\\images\\icons\\older\\sample.i", 30, "c:\\images\\icons\\older\\sample.i"},
      {"c:\\images\\icons\\older\\sample.ico", 30, "c:\\...\\icons\\older\\sample.ico"},
      // One character over the limit: the marker costs four more, so both directories go.
      {"c:\\aa\\b\\name.ico", 15, "c:\\...\\name.ico"},
      {"c:\\aa\\b\\name.ico", 16, "c:\\aa\\b\\name.ico"},
      // Several directories go, from the front, until the rest fits.
      {"c:\\one\\two\\three\\four\\five\\file.ico", 25, "c:\\...\\four\\five\\file.ico"},
      {"c:\\one\\two\\three\\four\\five\\file.ico", 24, "c:\\...\\five\\file.ico"},
      {"c:\\one\\two\\three\\four\\five\\file.ico", 15, "c:\\...\\file.ico"},
      // A file name too long for the limit: every directory goes and the marker form stays.
      {"c:\\dir\\sub\\a-very-long-file-name-for-the-field.ico", 30, "c:\\...\\a-very-long-file-name-for-the-field.ico"},
      // A file straight in the root has no directory part to drop.
      {"c:\\a-very-long-file-name-for-the-field.ico", 30, "c:\\...\\a-very-long-file-name-for-the-field.ico"},
      // No backslash at all: everything after the first three characters is the name.
      {"abcdefghijklmnopqrstuvwxyz0123456789", 30, "abc...\\defghijklmnopqrstuvwxyz0123456789"},
      // A backslash only among the first two characters does not make a directory.
      {"\\abcdefghijklmnopqrstuvwxyz0123456789", 30, "\\ab...\\cdefghijklmnopqrstuvwxyz0123456789"},
      // A network path: the head is its first three characters.
      {"\\\\server\\share\\icons\\sample.ico", 25, "\\\\s...\\icons\\sample.ico"},
      // A trailing backslash: the name is empty, directories still go.
      {"c:\\first\\second\\third\\", 20, "c:\\...\\second\\third\\"},
      {"c:\\first\\second\\third\\", 19, "c:\\...\\third\\"},
      // Tiny limits never read or write outside the text.
      {"c:\\x.ico", 0, "c:\\...\\x.ico"},
      {"ab", 1, "ab...\\"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shortened(c.path, c.limit), c.shown) << c.path << " limit " << c.limit;
}

TEST(ShortenPath, LimitAboveTheBufferCountsAsItsSize) {
  const std::string path = "c:\\" + std::string(250, 'd') + "\\n.ico";  // 259 characters
  ASSERT_EQ(path.size(), 259u);
  EXPECT_EQ(shortened(path, 1000), path);
  EXPECT_EQ(shortened(path, 259), path);
  EXPECT_EQ(shortened(path, 258), "c:\\...\\n.ico");
}

TEST(ShortenPath, MarkerFormThatWouldNotFitTheBufferLeavesThePath) {
  // 259 characters with no backslash after the head: the marker form would need 263.
  const std::string name = "c:\\" + std::string(256, 'n');
  EXPECT_EQ(shortened(name, 30), name);
  // 255 + 4 = 259 fits exactly.
  const std::string fits = "c:\\" + std::string(252, 'n');
  EXPECT_EQ(shortened(fits, 30), "c:\\...\\" + std::string(252, 'n'));
}

TEST(ShortenPath, TerminatesABufferThatHasNoNul) {
  char buffer[kPathTextSize + 1];
  std::memset(buffer, 'q', sizeof buffer);
  buffer[2] = '\\';
  buffer[kPathTextSize] = '#';
  EXPECT_EQ(ShortenPath(buffer, 300), 1);
  EXPECT_EQ(std::strlen(buffer), kPathTextSize - 1);
  EXPECT_EQ(buffer[kPathTextSize], '#');
}

TEST(PropertiesValues, ResolutionRoundsHalvesUpInTheUsersUnit) {
  struct Case {
    int32_t resolution;
    bool centimetres;
    uint16_t shown;
  };
  const Case cases[] = {
      {96 * 10000, false, 96},
      {96 * 10000, true, 38},  // 37.795... per centimetre
      {0, false, 0},
      {0, true, 0},
      {4999, false, 0},
      {5000, false, 1},  // half a pixel per inch goes up
      {12699, true, 0},
      {12700, true, 1},            // half a pixel per centimetre goes up
      {72 * 10000, true, 28},      // 28.346...
      {-5000, false, 0},           // truncation toward zero
      {-15001, false, 65535},      // -1 as 16 unsigned bits
      {65536 * 10000, false, 0},   // only the low 16 bits
      {2147483647, false, 47397},  // the sum wraps to -2147478649; -214747 in 16 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolutionFigure(c.resolution, c.centimetres), c.shown) << c.resolution << " cm " << c.centimetres;
}

TEST(PropertiesValues, ImageSizeIsBitsTimesWidthInBytesTimesHeight) {
  EXPECT_EQ(imageByteSize(8, 32, 32), 1024);
  EXPECT_EQ(imageByteSize(1, 32, 32), 128);
  EXPECT_EQ(imageByteSize(1, 7, 10), 0);  // 7 bits make no whole byte
  EXPECT_EQ(imageByteSize(1, 17, 3), 6);  // the row's bytes are truncated before the height
  EXPECT_EQ(imageByteSize(8, 255, 255), 65025);
  EXPECT_EQ(imageByteSize(-8, 4, 2), -8);          // signed division
  EXPECT_EQ(imageByteSize(8, 0x80000000u, 1), 0);  // wraps instead of overflowing
}

TEST(PropertiesValues, BytesUpTo99KilobytesThenRoundedKilobytes) {
  struct Case {
    uint32_t bytes;
    bool kilobytes;
    uint32_t figure;
  };
  const Case cases[] = {
      {0, false, 0},           {999, false, 999},         {1005, false, 1005},
      {101376, false, 101376}, {101377, true, 99},        {101887, true, 99},
      {101888, true, 100},     {1024 * 1024, true, 1024}, {0xffffffffu, true, 4194304},
  };
  for (const Case& c : cases) {
    const SizeFigure f = sizeFigure(c.bytes);
    EXPECT_EQ(f.kilobytes, c.kilobytes) << c.bytes;
    EXPECT_EQ(f.figure, c.figure) << c.bytes;
  }
}

TEST(PropertiesValues, DataTypeTexts) {
  EXPECT_EQ(dataTypeTextId(64), unsigned(IDS_DT_BLACKWHITE));
  EXPECT_EQ(dataTypeTextId(8), unsigned(IDS_DT_INDEXED16));
  EXPECT_EQ(dataTypeTextId(4), unsigned(IDS_DT_INDEXED256));
  for (int32_t other : {0, 1, 2, 16, 24, -1, 63}) EXPECT_EQ(dataTypeTextId(other), 0u) << other;
}

}  // namespace
}  // namespace vuzazo
