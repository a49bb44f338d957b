// Writers of the two sections whose commands belong to other layers: the downloads list (its copy taken
// while the downloads lock is held) and the recently closed tabs (a copy with a ticket taken under the
// lock). Both hand the copy to the store's save scheduler, which writes it on its own thread.
#pragma once

#include <optional>
#include <vector>

#include "store/store.h"

namespace qv::store {

void save_downloads(Store& store, const DownloadsFile& downloads);
void save_closed_tabs(Store& store, std::vector<ClosedTab> items,
                      std::optional<WriteGeneration> generation = std::nullopt);

}  // namespace qv::store
