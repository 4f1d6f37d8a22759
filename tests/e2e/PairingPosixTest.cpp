// Pairing where file names keep their case: an echo keeps a record for a
// path in another letter case until one with its exact spelling comes, so
// more records are kept than there are echoes.
#include <string>
#include <vector>

#include "VeldroRun.h"

namespace veldro::testing {
namespace {

class PairingPosix : public VeldroRun {};

// 499 echoes, most with a record in another case before their exact one:
// 831 records are kept, past the 500 the table starts with. Every third
// echo has its exact record only, so the exact records that pair lie at
// even and odd places of the table alike.
TEST_F(PairingPosix, TableOfKeptRecordsGrowsPastFiveHundred) {
  const int echoes = 499;
  std::string cfg;
  std::vector<tools::AreaDatRecordText> records;
  std::string line = "FBP AREA.DAT ";
  MakeDir("in");
  int kept = 0;
  for (int i = 0; i < echoes; ++i) {
    const std::string n = std::to_string(1000 + i);
    cfg += "AREA /bbs/echo" + n + " E" + n + "\r\n";
    if (i % 3 != 0) {
      records.push_back({"Variant" + n, "/BBS/ECHO" + n});
      ++kept;
    }
    records.push_back({"Exact" + n, "/bbs/echo" + n});
    ++kept;
    Write("in/E" + n + ".TIC", TicFileText("E" + n, n + ".zip"));
    line += "Exact" + n + " ";
  }
  ASSERT_EQ(kept, 831);
  Write("TIC.CFG", cfg);
  WriteAreaDat(records);

  const ProgramResult r = Run({"-iin", "-bUPDATE.SH"});
  EXPECT_EQ(r.err, Banner + "\nReading TIC.CFG . . .\n\nSearching for in/*.TIC . . .\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadText("UPDATE.SH"), line + "\n");
}

}  // namespace
}  // namespace veldro::testing
