/*
 * Holds the release notes as fixed text and builds their JSON, and works out whether they are new
 * to the user. Two versions are in play: running_version() names the build, while kNotesVersion
 * names the release the notes describe, so a build can change without its notes counting as unread
 * again. whats_new_state compares the caller's two stored texts with these and stores nothing
 * itself. The caller has to keep the seen and previous versions between runs.
 */
#include "update/whats_new.h"

#include <initializer_list>

#include "context/identity.h"
#include "update/update_settings.h"

namespace qv::update {
namespace {

// The one source for release_notes_version, the "notesVersion" members and the unseen test. A
// caller that records release_notes_version() as seen therefore gets `unseen` false from then on.
// New notes need a new value here, or users who saw the earlier ones are not told.
constexpr std::string_view kNotesVersion = "1.0.0-preview.8";

// The arguments run title, icon, blurb, but the members are written title, blurb, icon. All three
// are string views, so swapping two of them at a call still compiles.
Json section(std::string_view title, std::string_view icon, std::string_view blurb,
             std::initializer_list<std::string_view> items) {
  Json out = Json::object();
  out["title"] = title;
  out["blurb"] = blurb;
  out["icon"] = icon;
  // Set to an array before the loop so that a section without items gives [] and not null.
  out["items"] = Json::array();
  for (std::string_view item : items) out["items"].push_back(item);
  return out;
}

}  // namespace

std::string release_notes_version() { return std::string(kNotesVersion); }

Json built_in_release_notes() {
  Json notes = Json::object();
  // Follows the build, unlike the members after it, which are fixed text belonging to the notes.
  notes["version"] = running_version();
  notes["notesVersion"] = kNotesVersion;
  notes["released"] = "2026-10-23";
  notes["name"] = "The one with journeys";
  // Adjacent literals join into one string with nothing between them, so the space that separates
  // two words must stand inside one of the pieces.
  notes["summary"] =
      "History that follows you across links, tab groups, and a first-run setup that gets the browser out of your "
      "way.";
  notes["patch"] = true;
  // Sections appear in the array in the order they are pushed here.
  Json sections = Json::array();
  // Commas separate items and their absence joins literals: these three literals make two items. A
  // comma left out between two items merges them without any error.
  sections.push_back(section("Getting started", "sparkles", "A first launch that asks once and then stays quiet.",
                             {"A setup wizard runs on first launch and sets the search engine, startup behaviour, "
                              "and appearance.",
                              "The wizard can be reopened from Settings at any time."}));
  sections.push_back(section("Mirravel ID", "user", "Your Brimcastle account, in the browser rather than beside it.",
                             {"Sign in with an Mirravel ID and see your profile, organization, and plan.",
                              "The account page shows what the browser knows about the signed-in identity."}));
  // Five literals make four items, because the sentence about a journey is split over two lines.
  sections.push_back(section(
      "History and journeys", "history", "Every visit is recorded with what led to it.",
      {"Each visit stores its own id, the visit that led to it, and the journey it belongs to.",
       "A journey follows links across tabs: a search, the result you opened, and the page you reached from there "
       "are one chain.",
       "The History page groups visits by date and can show either a timeline or the journeys themselves.",
       "Links that open in a new tab inherit the journey of the page that opened them."}));
  sections.push_back(section("Tab groups", "tabs", "Related tabs, kept together and out of the way.",
                             {"Group tabs from the tab menu, give the group a colour, and collapse it when you are "
                              "done with it.",
                              "Group membership survives a restart."}));
  sections.push_back(section("Bookmarks", "bookmark", "Bring the bookmarks you already have.",
                             {"Import bookmarks from a file, with folders preserved.",
                              "Export writes the same format back out, so a library can move between machines."}));
  // The text is the same whatever the user has chosen; the settings it mentions are not read here.
  sections.push_back(section("Forms", "form", "The browser notices a form and offers to help.",
                             {"Fillable fields are detected and a popover appears beside the field you are in.",
                              "Detection only: nothing is filled in and nothing is saved yet.",
                              "Autofill can be turned off in Settings, which stops detection entirely."}));
  sections.push_back(section("Performance", "zap", "Two settings for machines that need a lighter browser.",
                             {"Memory Saver releases the page behind tabs you have not touched in a while, and "
                              "restores it when you come back.",
                              "Energy Saver shortens that window and reduces background activity.",
                              "Pinned tabs, tabs playing audio, and the tab you are looking at are never released."}));
  sections.push_back(section("New Tab", "layout", "Three layouts, and control over what appears in them.",
                             {"Focus, Dashboard, and Quiet layouts, chosen from a Customize button rather than a "
                              "permanent switcher.",
                              "The welcome header, recent sites, and browser pages can each be hidden."}));
  sections.push_back(section("Polish", "wand", "The parts you notice only when they are wrong.",
                             {"Loading pages show progress on the tab and in the address bar.",
                              "Panel and find-bar motion no longer restarts mid-animation.",
                              "Settings rows share one structure, one spacing scale, and one entrance animation.",
                              "Links that open in a new tab resolve correctly instead of being searched for.",
                              "The browser no longer reports a crash after a normal exit."}));
  // Moved so that the finished tree is not copied; `sections` is not used after this.
  notes["sections"] = std::move(sections);
  return notes;
}

// With `seen` empty or "1.0.0-preview.7", `unseen` is true; with "1.0.0-preview.8" it is false.
// The texts are not parsed as versions, so even a later one counts as unseen.
Json whats_new_state(const std::optional<std::string>& seen, const std::optional<std::string>& previous_version) {
  Json state = Json::object();
  state["currentVersion"] = running_version();
  state["notesVersion"] = kNotesVersion;
  state["seenVersion"] = json_or_null(seen);
  // No previous version, as when none was recorded, is not an update. Since only a difference is
  // tested, going back to an older build counts as updated too.
  state["updated"] = previous_version.has_value() && *previous_version != running_version();
  state["unseen"] = !(seen && *seen == kNotesVersion);
  return state;
}

}  // namespace qv::update
