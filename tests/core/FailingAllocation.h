#pragma once

// Makes the next n global operator new calls of the calling thread throw
// std::bad_alloc (0 switches it off). For testing allocation-failure paths; the
// replacement allocator is linked into this test program only.
void FailNextAllocations(int n);
