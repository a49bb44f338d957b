// The signed release manifest ("manifest.json"): per platform and channel, the releases and their
// artifacts. Read only after its signature has verified over its exact bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/version.h"
#include "util/result.h"

namespace qv::update {

struct ReleaseFile {
  std::string path;    // below the channel's folder of the update service, used unchanged
  std::string type;    // only exactly "full" (the whole executable) is used
  std::string sha256;  // hexadecimal, as written
  std::string sig;     // Base64 Ed25519 signature over the 32 digest bytes; blank: unsigned
  std::optional<std::uint64_t> size;
  std::optional<std::string> from;
  std::optional<std::string> from_sha256;
};

struct Release {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> released;
  bool revoked = false;
  bool reboot = false;
  std::uint8_t rollout = 100;  // percent of devices offered the release
  std::optional<Version> min_from;
  std::vector<ReleaseFile> files;
};

struct Branch {
  std::vector<Release> releases;
};

struct Platform {
  std::map<std::string, Branch> branches;  // by channel name
};

struct ReleaseManifest {
  std::map<std::string, Platform> platforms;  // by platform key
};

// Reads the manifest's bytes. Every record may be an object (members in any order, unknown ones
// skipped, none twice) or an array of its values in declared order. Failures carry the reader's
// position: "missing field `sig` at line 4 column 9".
Result<ReleaseManifest> read_release_manifest(std::string_view bytes);

// For the check: the body must first be whole UTF-8 ("invalid utf-8 sequence of {} bytes from index {}",
// "incomplete utf-8 byte sequence from index {}"), then it is read as above.
Result<ReleaseManifest> read_release_manifest_text(std::string_view body);

// The first problem of a text that is not UTF-8, in the decoder's words; none when it is UTF-8.
std::optional<std::string> utf8_problem(std::string_view bytes);

}  // namespace qv::update
