// Runs a program to its end and captures what it printed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace veldro::testing {

struct ProgramResult {
  std::string out;    // standard output
  std::string err;    // standard error
  int exitCode = -1;  // -1 when it did not end normally
  long peakResidentKiB = 0;
};

struct ProgramOptions {
  std::string workingDirectory;
  // Replaces these variables of the test's own environment; an empty value removes one.
  std::map<std::string, std::string> environment;
};

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options);

}  // namespace veldro::testing
