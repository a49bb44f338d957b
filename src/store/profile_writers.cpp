/*
 * Queues list saves as closures that produce the file text when run. Each closure owns its list,
 * so later changes by the caller cannot reach the text.
 */
#include "store/profile_writers.h"

namespace qv::store {

void save_downloads(Store& store, const DownloadsFile& downloads) {
  store.save_file(ProfileFile::Downloads, std::nullopt, [copy = downloads] { return downloads_file_text(copy); });
}

void save_closed_tabs(Store& store, std::vector<ClosedTab> items, std::optional<WriteGeneration> generation) {
  store.save_file(ProfileFile::ClosedTabs, generation,
                  [items = std::move(items)] { return closed_tabs_file_text(items); });
}

}  // namespace qv::store
