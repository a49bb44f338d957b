// Recording one visit into a full history (5,000 entries) and saving "history.json", against writing
// the same bytes with a plain write, fsync and rename. Run from a build with optimisation; the data
// folder is a fresh temporary folder on the same file system as $TMPDIR.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "store/history.h"
#include "store/store.h"

namespace {

using qv::store::HistoryEntry;

std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv-history-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// A full history of realistic entries: address ~60 bytes, title ~40 bytes.
std::vector<HistoryEntry> full_history() {
  std::vector<HistoryEntry> entries;
  for (std::uint64_t i = 1; i <= qv::store::kHistoryCap; ++i) {
    HistoryEntry entry;
    entry.url = "https://www.example-news-site.com/articles/2024/" + std::to_string(i) + "/story-title";
    entry.title = "A page title of ordinary length, number " + std::to_string(i);
    entry.visited_at = 1'700'000'000'000 + i * 1000;
    entry.visit_id = i;
    entry.journey_id = i - (i % 7);
    if (i % 7 != 0) entry.predecessor_id = i - 1;
    entry.window_id = "main";
    entry.tab_id = "tab-" + std::to_string(i % 12 + 1);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void BM_RecordVisitIntoFullHistoryAndSave(benchmark::State& state) {
  auto folder = make_temp_folder();
  auto store = qv::store::load_store(folder);
  store->history.with([](qv::store::HistoryFile& history) { history.entries = full_history(); });
  std::uint64_t n = 0;
  for (auto _ : state) {
    // A new address every time, so each iteration appends a visit and drops the oldest.
    auto url = "https://www.example-news-site.com/articles/new/" + std::to_string(++n);
    qv::store::record_visit(*store, "main", "tab-3", url, std::nullopt);
    store->flush_saves();  // the write itself happens on the store's writer thread: count it
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(folder / "history.json"));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordVisitIntoFullHistoryAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the same bytes written with open, write, fsync, close and rename, nothing else.
void BM_PlainWriteFsyncRenameOfSameBytes(benchmark::State& state) {
  auto folder = make_temp_folder();
  auto entries = full_history();
  const std::string bytes = qv::store::history_file_text(entries);
  const auto target = folder / "history.json";
  const auto temporary = folder / "history.json.tmp";
  for (auto _ : state) {
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
    ::close(fd);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      state.SkipWithError("rename failed");
      break;
    }
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlainWriteFsyncRenameOfSameBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The in-memory part alone: the recording rule, the copy and the serialisation, without the write.
void BM_RecordAndSerialiseWithoutWriting(benchmark::State& state) {
  auto entries = full_history();
  std::uint64_t n = 0;
  for (auto _ : state) {
    auto url = "https://www.example-news-site.com/articles/new/" + std::to_string(++n);
    qv::store::record_visit_in(entries, "main", "tab-3", url, std::nullopt, 1'800'000'000'000 + n);
    auto copy = entries;
    benchmark::DoNotOptimize(qv::store::history_file_text(copy));
  }
}
BENCHMARK(BM_RecordAndSerialiseWithoutWriting)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
