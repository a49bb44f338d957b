// The bookmark file commands: import from and export to a file the caller names or the user picks,
// and the import of another browser's file that the search found. An import emits
// "bookmarks-changed" after every successful read, also when it added nothing; an export emits nothing.
//
// A path named by the caller must be absolute and, for an import, name a regular file; an export goes
// to a uniquely named temporary file beside the target and is renamed over it, into a folder that must
// exist (a symbolic link at the target is written through to its file).
#pragma once

#include <string_view>

#include "platform/shell.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv::store {

// Answers the number of bookmarks added.
Result<Json> import_bookmarks_from_file(platform::Shell& shell, Store& store, std::string_view path);
// Answers the number of bookmarks written.
Result<Json> export_bookmarks_to_file(Store& store, std::string_view path);

// From a worker: ask for a file with an open / a save dialog (filter "Bookmarks", *.json; the save
// dialog proposes "bookmarks.json"), then import / export as above. Null when the user cancelled.
Result<Json> pick_bookmarks_file(platform::Shell& shell, Store& store);
Result<Json> pick_bookmarks_export_path(platform::Shell& shell, Store& store);

// The other browsers' files found now: [{"browser", "profile", "path", "count"}].
Result<Json> find_browser_bookmarks();
// Imports the file only when a new search lists exactly this path; answers the number added.
Result<Json> import_found_bookmarks(platform::Shell& shell, Store& store, std::string_view path);

}  // namespace qv::store
