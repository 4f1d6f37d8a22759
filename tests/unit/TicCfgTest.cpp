#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load/TicCfgReader.h"

namespace veldro {
namespace {

using Kind = TicCfgLine::Kind;

struct TicCfgCase {
  std::string chunk;
  Kind kind;
  std::string tag;
  std::string dir;
};

TEST(ParseTicCfgLine, Table) {
  const std::vector<TicCfgCase> cases = {
      {"area c:\\files\\util\\ util\r\n", Kind::Area, "UTIL", "C:\\FILES\\UTIL"},
      {"AREA C:\\ ROOT\r\n", Kind::Area, "ROOT", "C:"},
      {"Area /bbs/files/util/ Utils comment words\n", Kind::Area, "UTILS", "/BBS/FILES/UTIL"},
      {"\t AREA\t/bbs/x\tTAG", Kind::Area, "TAG", "/BBS/X"},
      {"AREA /bbs/x VERYLONGTAGNAME\r\n", Kind::Area, "VERYLONGTAGNAME", "/BBS/X"},
      {"AREA /bbs/x\\\\ T\r\n", Kind::Area, "T", "/BBS/X\\"},  // only one separator goes
      // Ctrl-Z cuts the line where it stands
      {"AREA /bbs/x T\x1a", Kind::Area, "T", "/BBS/X"},
      {"AREA /bbs/x\x1a TAG\r\n", Kind::Error, "", ""},
      {"\x1a"
       "AREA /bbs/x TAG\r\n",
       Kind::Accepted, "", ""},
      // no tag: an error, also for the keyword alone
      {"AREA C:\\FILES\r\n", Kind::Error, "", ""},
      {"AREA\r\n", Kind::Error, "", ""},
      {"area", Kind::Error, "", ""},
      // the directory splits on blanks only, so it swallows the line end
      {"AREA\tC:\\FILES\r\n", Kind::Error, "", ""},
      // anything else is accepted
      {"\r\n", Kind::Accepted, "", ""},
      {"   \t  \r\n", Kind::Accepted, "", ""},
      {"", Kind::Accepted, "", ""},
      {"; AREA c:\\x X\r\n", Kind::Accepted, "", ""},
      {"AREAS c:\\x X\r\n", Kind::Accepted, "", ""},
      {"NET 280\r\n", Kind::Accepted, "", ""},
      {"Zone 2\r\n", Kind::Accepted, "", ""},
  };
  for (const TicCfgCase& c : cases) {
    const TicCfgLine line = ParseTicCfgLine(c.chunk);
    EXPECT_EQ(line.kind, c.kind) << c.chunk;
    EXPECT_EQ(line.tag, c.tag) << c.chunk;
    EXPECT_EQ(line.dir, c.dir) << c.chunk;
  }
}

}  // namespace
}  // namespace veldro
