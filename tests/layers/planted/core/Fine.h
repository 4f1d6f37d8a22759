// Below base nothing is: this one is fine.
#pragma once

#include "base/Upward.h"
