// Whether the engine draws in memory (software) on this machine: it draws through the GPU only where
// the display has a render node. Drawing in memory changes how some views must be handled.
#pragma once

namespace qv::platform::gtk {

// Read once, from the device folder, and kept.
bool draws_without_gpu();

}  // namespace qv::platform::gtk
