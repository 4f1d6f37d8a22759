// The console's stops as the Windows halves keep them.
#pragma once

#include <windows.h>

namespace veldro {

// A console control handler: Ctrl-C and Ctrl-Break are kept for EndProcess
// (as SIGINT and SIGBREAK) and the process goes on; other events are left
// to the next handler. Once set it stays to the end of the run, and
// EndProcess then ends VELDRO as the stop would have. A console whose Ctrl-C
// is ignored never calls it.
BOOL WINAPI KeepConsoleStop(DWORD event);

}  // namespace veldro
