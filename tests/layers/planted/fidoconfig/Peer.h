// A converter that reads with load, below it, and reaches into scan, its
// peer: the layer check must refuse the second include alone.
#pragma once

#include "load/TicCfgReader.h"
#include "scan/TicFileReader.h"
