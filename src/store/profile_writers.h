// Writers of the two sections whose commands belong to other layers: the downloads list (written while
// the downloads lock is held) and the recently closed tabs (written from a copy after the lock is
// released, with a ticket taken under it). Both ignore failures, as every profile write does.
#pragma once

#include <optional>
#include <vector>

#include "store/store.h"

namespace qv::store {

void save_downloads(Store& store, const DownloadsFile& downloads);
void save_closed_tabs(Store& store, const std::vector<ClosedTab>& items,
                      std::optional<WriteGeneration> generation = std::nullopt);

}  // namespace qv::store
