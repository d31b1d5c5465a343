#pragma once

namespace larkspire {

// Keeps freed memory of large blocks (file texts of up to a few MiB) in
// the process instead of returning it to the system after every file: each
// load would otherwise fault in its buffers page by page again. The first
// part of the heap is made ready for huge pages, for fewer faults still.
// Call once at the start of main.
void TuneAllocator();

}  // namespace larkspire
