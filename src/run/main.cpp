#include <cstdio>
#include <new>

#include "core/Log.h"
#include "core/Messages.h"
#include "run/RunSequence.h"

int main(int argc, char* argv[]) {
  try {
    veldro::RunVeldro(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory that ran out outside the tables ends the run as the tables' own does.
    std::fputs(veldro::message::OutOfMemory, stderr);
    veldro::CloseLogAndEnd(255);
  }
}
