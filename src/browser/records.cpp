/*
 * Maps internal routes and load failures to their fixed words and titles, and finds a route again
 * from its word. The switches have no default branch, so a compiler can warn when a new enumerator
 * lacks a case; the return after each one serves values outside the enumeration.
 */
#include "browser/records.h"

namespace qv::browser {

std::string_view route_word(InternalRoute route) {
  switch (route) {
    case InternalRoute::NewTab: return "newtab";
    case InternalRoute::History: return "history";
    case InternalRoute::Bookmarks: return "bookmarks";
    case InternalRoute::Downloads: return "downloads";
    case InternalRoute::Settings: return "settings";
    case InternalRoute::Account: return "account";
    case InternalRoute::ViewSource: return "viewsource";
    case InternalRoute::WhatsNew: return "whatsnew";
  }
  return "newtab";
}

std::string_view route_title(InternalRoute route) {
  switch (route) {
    case InternalRoute::NewTab: return "New Tab";
    case InternalRoute::History: return "History";
    case InternalRoute::Bookmarks: return "Bookmarks";
    case InternalRoute::Downloads: return "Downloads";
    case InternalRoute::Settings: return "Settings";
    case InternalRoute::Account: return "Mirravel ID";
    case InternalRoute::ViewSource: return "Page Source";
    case InternalRoute::WhatsNew: return "What's New";
  }
  return "New Tab";
}

std::optional<InternalRoute> route_from_word(std::string_view word) {
  for (InternalRoute route : kInternalRoutes) {
    // Reusing route_word keeps both directions in step, but a route missing from kInternalRoutes
    // is never found here. The match is exact: "history" gives History, while "History" and an
    // empty word give none.
    if (route_word(route) == word) return route;
  }
  return std::nullopt;
}

std::string_view load_failure_word(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Offline: return "offline";
    case LoadFailure::NotFound: return "notfound";
    case LoadFailure::ServerError: return "servererror";
    case LoadFailure::Insecure: return "insecure";
    case LoadFailure::Crashed: return "crashed";
    case LoadFailure::Unknown: return "unknown";
    case LoadFailure::Refused: return "refused";
  }
  return "unknown";
}

}  // namespace qv::browser
