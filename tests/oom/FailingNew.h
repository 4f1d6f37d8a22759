// The replaced operator new of the out-of-memory test builds.
#pragma once

// The allocation after the next `allocations` fails as if memory had run
// out; a negative value lets every allocation succeed again.
void FailAllocationAfter(long allocations);
