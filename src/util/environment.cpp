#include "util/environment.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

std::optional<std::filesystem::path> xdg_home(const char* variable, const char* fallback) {
  if (auto value = env_var(variable); value && value->front() == '/') return std::filesystem::path(*value);
  if (auto home = env_var("HOME")) return std::filesystem::path(*home) / fallback;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> data_home() { return xdg_home("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> config_home() { return xdg_home("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> cache_home() { return xdg_home("XDG_CACHE_HOME", ".cache"); }

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace qv
