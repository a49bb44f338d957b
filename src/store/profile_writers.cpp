#include "store/profile_writers.h"

namespace qv::store {

void save_downloads(Store& store, const DownloadsFile& downloads) {
  (void)store.write_file(ProfileFile::Downloads, downloads_file_text(downloads));
}

void save_closed_tabs(Store& store, const std::vector<ClosedTab>& items, std::optional<WriteGeneration> generation) {
  (void)store.write_file(ProfileFile::ClosedTabs, closed_tabs_file_text(items), generation);
}

}  // namespace qv::store
