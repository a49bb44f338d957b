// The program's identity, fixed at build time. The version is one constant: the run record, the
// update code and the window titles all read it from here.
#pragma once

#include <string_view>

namespace qv::context {

inline constexpr std::string_view kApplicationIdentifier = "com.brimcastle.quorvane";
inline constexpr std::string_view kProductName = "Quorvane";
inline constexpr std::string_view kVersion = "1.0.0-preview.9";
inline constexpr std::string_view kPublisher = "Brimcastle";
inline constexpr std::string_view kPackageName = "quorvane";
inline constexpr std::string_view kDescription = "Quorvane, the web browser by Brimcastle.";
// The link scheme handed to the sign-in callback.
inline constexpr std::string_view kLinkScheme = "quorvane";
// The application's own origin, under which the chrome is served and trusted.
inline constexpr std::string_view kAppScheme = "quorvane-app";
inline constexpr std::string_view kAppOrigin = "quorvane-app://localhost";

}  // namespace qv::context
