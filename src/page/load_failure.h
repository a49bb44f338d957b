// Which engine failures turn a tab into the failed-load page, and with which reason.
#pragma once

#include <optional>

#include "browser/records.h"
#include "platform/content_view.h"

namespace qv::page {

// The reason a failed load is shown with, or none when the tab and its page stay as they are (a load
// that was cancelled, refused by our own policy, or turned into a download). An error that no row of
// the table knows also leaves the page as it is, and writes one line naming its domain and code.
std::optional<browser::LoadFailure> load_failure_for(const platform::LoadError& error);

// Whether the load failed before the server answered at all: the connection was refused or closed,
// or the TLS handshake failed (among others when the server speaks plain http).
bool failed_before_response(const platform::LoadError& error);

}  // namespace qv::page
