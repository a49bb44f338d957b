/*
 * Switches a window to one tab in two stages: a plan that edits only records under the windows
 * lock, then view work that uses the labels the plan copied out. The lock is not held across the
 * view work, so the strip can change in between and later steps look the tab up again by label.
 * The event and the session save come last, after the flags have settled.
 */
#include "browser/presentation.h"

#include <algorithm>

#include "browser/main_thread.h"
#include "browser/session.h"
#include "browser/tab_view.h"
#include "browser/tabs.h"
#include "store/settings.h"
#include "util/time.h"

namespace qv::browser {
namespace {

bool idle_long_enough(const BrowserTab& tab, std::uint64_t now, bool energy_saver) {
  // The comparison keeps the unsigned subtraction from wrapping: with last_active 1000 and now
  // 400, idle is 0 and not a huge number. An idle time of 400,000 ms passes the 300,000 limit with
  // Energy Saver on but not the usual 600,000.
  std::uint64_t idle = now > tab.last_active ? now - tab.last_active : 0;
  return idle >= (energy_saver ? kEnergySaverIdleMs : kMemorySaverIdleMs);
}

bool may_discard(const BrowserTab& tab, std::uint64_t now, bool energy_saver) {
  return !tab.pinned && !tab.audio && !tab.loading && !tab.discarded && web_address_of(tab.target).has_value() &&
         idle_long_enough(tab, now, energy_saver);
}

}  // namespace

PresentationPlan plan_presentation(BrowserWindow& record, std::string_view tab_id, std::uint64_t now, bool memory_saver,
                                   bool energy_saver) {
  PresentationPlan plan;
  for (auto& tab : record.tabs) {
    if (tab.id == tab_id) {
      tab.active = true;
      tab.last_active = now;
      tab.discarded = false;
      plan.active_label = tab.label;
      plan.active_address = web_address_of(tab.target);
      // Skipping the rest keeps the requested tab out of both lists, however long it was idle. In
      // a strip A, B, C, presenting B hides A and C.
      continue;
    }
    tab.active = false;
    plan.hide.push_back(tab.label);
    if (memory_saver && may_discard(tab, now, energy_saver)) {
      tab.discarded = true;
      plan.discard.push_back(tab.label);
    }
  }
  record.active_tab = std::string(tab_id);
  return plan;
}

Status present_window_tabs(const BrowserParts& parts, std::string_view tab_id) {
  platform::Shell& shell = parts.shell;
  auto& state = parts.state;
  auto window_label = window_of_tab(state, tab_id);
  if (!window_label) return error("unknown tab id");

  auto& store = parts.store;
  // Settings and clock are read before the windows lock is taken, so the plan does no store work
  // while holding it.
  const bool memory_saver = store::store_memory_saver(store);
  const bool energy_saver = store::store_energy_saver(store);
  const std::uint64_t now = now_ms();

  PresentationPlan plan = state.windows.with([&](std::vector<BrowserWindow>& windows) {
    return plan_presentation(window_record(windows, *window_label), tab_id, now, memory_saver, energy_saver);
  });

  // One main-thread step for the closes and hides, which also looks at the active tab's web view.
  struct Seen {
    bool active_view = false;
    bool window = false;
  };
  // The closure may refer to the local plan because this call waits for it to finish. Closed views
  // are also listed in hide, which is one reason the lookup there allows for a missing view.
  auto seen = run_on_main_and_wait(shell, [&shell, &plan, label = *window_label] {
    for (const auto& discarded : plan.discard) shell.destroy_content_view(discarded);
    for (const auto& hidden : plan.hide) {
      if (platform::ContentView* view = shell.content_view(hidden)) view->set_visible(false);
    }
    Seen found;
    found.active_view = plan.active_label && shell.content_view(*plan.active_label) != nullptr;
    found.window = shell.window(label) != nullptr;
    return found;
  });
  if (!seen) return error("window unavailable");

  // There is no label when the tab left the strip after its window was looked up. The other tabs
  // are then hidden, and the window is still emitted and saved.
  if (plan.active_label) {
    bool has_view = seen->active_view;
    if (!has_view && plan.active_address) {
      if (!seen->window) return error("window unavailable");
      // A failed rebuild leaves the tab without a page; the window is still brought up to date.
      has_view =
          build_tab_webview(parts, *window_label, *plan.active_label, *plan.active_address, ViewShown::Shown).ok();
    }
    if (has_view) {
      show_content_view(shell, state, *window_label, *plan.active_label);
      state.windows.with([&](std::vector<BrowserWindow>& windows) {
        for (auto& tab : window_record(windows, *window_label).tabs) {
          if (tab.label == *plan.active_label) tab.discarded = false;
        }
      });
    }
  }

  emit_tabs_changed(shell, state, *window_label);
  save_session(state);
  return ok_status();
}

void sort_tabs_pinned_first(BrowserState& state, std::string_view window_label) {
  state.windows.with([&](std::vector<BrowserWindow>& windows) {
    auto& tabs = window_record(windows, window_label).tabs;
    // Each group keeps its own order: A, B pinned, C, D pinned becomes B, D, A, C.
    std::stable_partition(tabs.begin(), tabs.end(), [](const BrowserTab& tab) { return tab.pinned; });
  });
}

}  // namespace qv::browser
