/*
 * Lays the records end to end in one zero-filled buffer and writes only the length and two text
 * fields into each, so the other bytes stay zero.
 */
#include "areadat/AreaDatWriter.h"

#include <algorithm>

namespace veldro::tools {

namespace {

// Text past width is cut; shorter text ends in the zeros already there.
void PutField(std::vector<unsigned char>& image, std::size_t offset, std::size_t width,
              const std::string& text) {
  const std::size_t length = std::min(text.size(), width);
  for (std::size_t i = 0; i < length && offset + i < image.size(); ++i) {
    image[offset + i] = static_cast<unsigned char>(text[i]);
  }
}

}  // namespace

std::vector<unsigned char> BuildAreaDat(const std::vector<AreaDatRecordText>& records,
                                        std::uint16_t recordLength) {
  std::vector<unsigned char> image(records.size() * recordLength, 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t base = i * recordLength;
    if (base + 5 < image.size()) {
      // Low byte first: 1120 is 0x0460, stored as 60 04.
      image[base + 4] = static_cast<unsigned char>(recordLength & 0xFF);
      image[base + 5] = static_cast<unsigned char>(recordLength >> 8);
    }
    PutField(image, base + 8, 40, records[i].name);
    PutField(image, base + 398, 80, records[i].path);
  }
  return image;
}

}  // namespace veldro::tools
