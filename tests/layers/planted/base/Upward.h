// A base file that reaches up into core: the layer check must refuse it.
#pragma once

#include "core/Log.h"
