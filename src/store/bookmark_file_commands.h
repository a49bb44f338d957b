// The bookmark file commands' work: import from and export to a file the caller names or the user
// picked, and the import of another browser's file that the search found. The caller tells the
// chromes of an import ("bookmarks-changed" after every successful read, also when it added nothing).
//
// A path must be absolute and, for an import, name a regular file; an export goes to a uniquely named
// temporary file beside the target and is renamed over it, into a folder that must exist (a symbolic
// link at the target is written through to its file).
#pragma once

#include <cstdint>
#include <string_view>

#include "store/store.h"
#include "util/result.h"

namespace qv::store {

// The number of bookmarks added.
Result<std::uint64_t> import_bookmarks_from_file(Store& store, std::string_view path);
// The number of bookmarks written.
Result<std::uint64_t> export_bookmarks_to_file(Store& store, std::string_view path);

// Imports the file only when a new search lists exactly this path; the number of bookmarks added.
Result<std::uint64_t> import_found_bookmarks(Store& store, std::string_view path);

}  // namespace qv::store
