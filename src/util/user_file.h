// Writing a file the person chose (a saved page, an exported bookmarks file): never half a document
// where their file was, never a name of theirs taken over for a temporary file, and a link they keep
// at that path stays a link.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace qv {

// Writes `bytes` to `target` whole: into a new, uniquely named file beside it, flushed, then renamed
// over it. A symbolic link is written through to its file; an existing file keeps its mode, a new one
// gets the process's default. The failure is the system's description of it.
Status write_whole_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace qv
