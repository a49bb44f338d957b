// A page's request for a capability, as the engine hands it to a tab's content web view. The core
// answers it at once or keeps it (main thread only) to answer later; a request dropped unanswered is
// denied by the engine.
#pragma once

#include <string>

namespace qv::platform {

enum class PermissionRequestType {
  UserMedia,  // camera and microphone (see audio and video)
  Geolocation,
  Notifications,
  Clipboard,   // reading what was copied
  DeviceInfo,  // the names of the media devices, asked for before camera and microphone access
  Other,       // every other request the engine has
};

struct PermissionAsk {
  PermissionRequestType type = PermissionRequestType::Other;
  bool audio = false;
  bool video = false;
  // The address of the page that asks: the engine does not name the requesting frame, so this is the
  // view's own page.
  std::string page_url;
  // The engine's own name of the request type ("WebKitPointerLockPermissionRequest"), for log lines.
  std::string engine_name;
};

// Main thread only. The first answer counts; later ones do nothing.
class PermissionRequest {
 public:
  virtual ~PermissionRequest() = default;
  virtual const PermissionAsk& ask() const = 0;
  virtual void allow() = 0;
  virtual void deny() = 0;
};

}  // namespace qv::platform
