// Whether the engine draws in memory (software) on this machine: it draws through the GPU only where
// the display has a render node. Drawing in memory changes how some views must be handled.
#pragma once

namespace qv::platform::gtk {

// Read once, from the device folder, and kept.
bool draws_without_gpu();

// Without a GPU the engine's "GPU" painting runs on the software GL driver: each page process then
// holds GL contexts, their caches and heaps for painting threads that draw no faster than painting
// in memory. Where the display has no render node, this asks the engine to paint its pages' tiles in
// memory (it still composites them with GL). Called before the engine starts its first process,
// which inherits the setting.
void paint_in_memory_without_gpu();

}  // namespace qv::platform::gtk
