// Builds AREA.DAT images: fixed-length records with the record length at
// offset 4, the area name at offset 8 and the file path at offset 398.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veldro::tools {

struct AreaDatRecordText {
  std::string name;  // 40 bytes on disk: a name of 40 characters or more is stored without NUL
  std::string path;  // 80 bytes on disk: likewise from 80 characters on
};

// The default record length; a reader asks for 1120 bytes per record whatever it is.
inline constexpr std::uint16_t DefaultRecordLength = 1120;

std::vector<unsigned char> BuildAreaDat(const std::vector<AreaDatRecordText>& records,
                                        std::uint16_t recordLength = DefaultRecordLength);

}  // namespace veldro::tools
