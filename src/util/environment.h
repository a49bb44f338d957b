// The seams through which the program reads its surroundings, so tests can set them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv {

// An environment variable, or none when unset or empty.
std::optional<std::string> env_var(const char* name);

// The user's data home: $XDG_DATA_HOME, else $HOME/.local/share; none without either.
std::optional<std::filesystem::path> data_home();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::optional<std::filesystem::path> config_home();
// $XDG_CACHE_HOME, else $HOME/.cache.
std::optional<std::filesystem::path> cache_home();

// Reads a whole regular file; none when it cannot be read (missing, no access, a folder or anything
// else that is not a regular file).
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace qv
