#pragma once

// Makes the next n global operator new calls of the calling thread throw
// std::bad_alloc (0 switches it off). For testing allocation-failure paths; the
// replacement allocator is linked into the test programs that test them only.
void FailNextAllocations(int n);
// Lets the next skip operator new calls of the calling thread through, then makes the one
// after throw std::bad_alloc (a negative skip switches it off): a failure deep inside a call.
void FailAllocationAfter(int skip);
