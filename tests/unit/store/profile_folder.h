// A fresh data folder per test and a clock the test sets, for the store's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "util/time.h"

namespace qv::store::store_testing {

class ProfileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "data";
    auto clock = clock_;
    set_clock_for_testing([clock] { return clock->load(); });
  }
  void TearDown() override { set_clock_for_testing({}); }
  // The folder goes last, in the destructor: a fixture's store is a member of the derived class and
  // saves what it still holds when it is destroyed, after TearDown.
  ~ProfileFolderTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // The data folder; not created until a file is written into it.
  const std::filesystem::path& folder() const { return folder_; }
  void set_now(std::uint64_t ms) { clock_->store(ms); }
  // Profile files are written on a writer thread: a fixture that keeps a store waits for its saves here.
  virtual void settle() const {}

  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder_);
    std::ofstream out(folder_ / name, std::ios::binary);
    out << text;
  }
  // read, exists and files look at the disk once the fixture's saves have settled (see settle).
  std::string read(const std::string& name) const {
    settle();
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const {
    settle();
    return std::filesystem::exists(folder_ / name);
  }
  // The names of the files in the data folder, sorted.
  std::vector<std::string> files() const {
    settle();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path folder_;
  std::shared_ptr<std::atomic<std::uint64_t>> clock_ = std::make_shared<std::atomic<std::uint64_t>>(1'700'000'000'000);
};

}  // namespace qv::store::store_testing
