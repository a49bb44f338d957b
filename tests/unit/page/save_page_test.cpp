// Saving the page: the proposed file name and the dialog.
#include "page/save_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/dispatcher.h"
#include "browser/tabs_fixture.h"
#include "page/page_source.h"
#include "support/command_calls.h"
#include "support/temp_folder.h"

namespace qv::page {
namespace {

using Done = std::function<void(Result<Json>)>;

// The results fix the order of the steps: forbidden and control characters become spaces, the ends
// are trimmed, the name is cut to 80 characters and trimmed once more, and an empty result becomes
// "saved page". The extension comes last and is not part of the 80.
TEST(PageFileName, Table) {
  struct Case {
    std::string title;
    std::string expected;
  };
  std::string astral;
  // Each of these characters takes four bytes in UTF-8 and two units in UTF-16. Keeping 80 whole
  // ones shows that the cut counts code points and does not split a character.
  for (int i = 0; i < 100; ++i) astral += "\U0001F600";
  std::string astral_80;
  for (int i = 0; i < 80; ++i) astral_80 += "\U0001F600";
  // For the cut case, 79 letters and " .b" make 82 characters. The first 80 end in a space, which
  // the second trim removes, leaving 79 letters.
  const Case cases[] = {
      {"Example Domain", "Example Domain.html"},
      {"", "saved page.html"},
      {"<>:\"/\\|?*", "saved page.html"},
      {" . \t.\x01\x7f", "saved page.html"},
      {"a/b", "a b.html"},
      {"a//b", "a  b.html"},  // each replaced character is one space; runs stay
      {"/a/", "a.html"},
      {"Title...", "Title.html"},
      {"a. . .", "a..html"},  // each removal runs once: one full stop is left
      {"x\u0085y\u009Fz", "x y z.html"},
      {"Caf\u00E9 \u65E5\u672C \U0001F600", "Caf\u00E9 \u65E5\u672C \U0001F600.html"},
      {std::string(100, 'a'), std::string(80, 'a') + ".html"},
      {astral, astral_80 + ".html"},
      {std::string(79, 'a') + " .b", std::string(79, 'a') + ".html"},  // cut, then trimmed again
      {"  spaced  ", "spaced.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_file_name(c.title), c.expected) << '"' << c.title << '"';
}

using Answer = qv::testing::CommandAnswer;

// Drives "save_page" from the command to the written file, with the test playing the user at the
// file dialog.
class SavePage : public browser::testing::TabsTest {
 protected:
  void SetUp() override {
    TabsTest::SetUp();
    set_page_answer_wait_for_testing(std::chrono::seconds(10));  // however busy the machine is
  }
  void TearDown() override {
    TabsTest::TearDown();
    set_page_answer_wait_for_testing(std::chrono::milliseconds(0));
  }

  // `title` is what the document reports through the capture. The tab's own title is separate, and
  // the first test below sets the two apart.
  browser::BrowserTab page(const std::string& address, const std::string& html, const std::string& title) {
    browser::BrowserTab tab = open(address);
    Json answer(Json{{"html", html}, {"title", title}}.dump());
    shell.sim_content_view(tab.label)->set_page_script_responder([answer](const std::string& script, Done done) {
      if (script == kCaptureScript) done(answer);
    });
    return tab;
  }

  // Starts "save_page" and runs the main loop until the dialog is up (or the call has answered).
  std::shared_ptr<Answer> start_save() {
    // The answer is shared with the callback, which may run long after this function has returned.
    auto answer = std::make_shared<Answer>();
    app::handle_command_call(shell, qv::testing::placed_parts(shell),
                             platform::CommandRequest{"save_page", Json::object(), false, "main"},
                             [answer](bool ok, Json value) {
                               answer->ok = ok;
                               answer->value = std::move(value);
                               answer->answered = true;
                             });
    // Waiting for the shell to settle will not do here, as the command cannot finish until the
    // test answers the dialog. The loop runs main jobs until the dialog shows, and the sleep
    // leaves time for work on other threads. After ten seconds it gives up, and finish() then
    // reports the missing answer.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer->answered && !shell.file_dialog_open() && std::chrono::steady_clock::now() < give_up) {
      shell.run_pending_main_jobs();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answer;
  }

  // The reference points into the shared answer, so the caller has to keep its own pointer while
  // using it.
  Answer& finish(const std::shared_ptr<Answer>& answer) {
    shell.settle();
    EXPECT_TRUE(answer->answered);
    return *answer;
  }

  qv::testing::TempFolder out;
};

TEST_F(SavePage, WritesTheCapturedDocumentWhereTheUserChose) {
  page("https://page.test/", "<html>body</html>", "Document title");
  // The name comes from the tab's title, which the strip shows, not from the document's.
  state.windows.with([](auto& windows) { browser::window_record(windows, "main").tabs.back().title = "Tab: title"; });
  // The download folder from the settings is where the dialog starts; the user's choice may still
  // lie elsewhere.
  store().settings.with([&](auto& settings) { settings.download_dir = out.path().string(); });

  auto answer = start_save();
  ASSERT_EQ(shell.file_dialogs().size(), 1u);
  const auto& dialog = shell.file_dialogs()[0];
  EXPECT_EQ(dialog.mode, platform::FileDialogRequest::Mode::Save);
  EXPECT_EQ(dialog.filter_name, "Web page");
  EXPECT_EQ(dialog.extensions, (std::vector<std::string>{"html", "htm"}));
  EXPECT_EQ(dialog.folder, out.path().string());
  EXPECT_EQ(dialog.proposed_name, "Tab  title.html");
  auto path = (out / "chosen").string();  // no extension is added
  shell.answer_file_dialog(platform::FileDialogAnswer::chosen(path));
  auto& saved = finish(answer);
  ASSERT_TRUE(saved.ok) << saved.value;
  EXPECT_EQ(saved.value, path);
  // The document inside the file carries its own title, while the file name came from the tab's.
  EXPECT_EQ(qv::testing::read_text(path), saved_page_document("Document title", "<html>body</html>"));
}

TEST_F(SavePage, CancelledDroppedAndFailedDialogs) {
  page("https://page.test/", "<html>x</html>", "t");
  auto cancelled = start_save();
  // This test sets no download folder, and the dialog is asked for without one.
  EXPECT_EQ(shell.file_dialogs()[0].folder, "");
  shell.answer_file_dialog(platform::FileDialogAnswer::cancelled());
  // Cancelling is a success with a null value, so the chrome can tell it from a failure and from a
  // saved path.
  EXPECT_EQ(finish(cancelled).value, Json(nullptr));
  EXPECT_TRUE(cancelled->ok);

  auto dropped = start_save();
  // A dialog that goes away without any answer is not taken as a cancel: it gives an error text.
  shell.drop_file_dialog();
  EXPECT_EQ(finish(dropped).value, "the file dialog closed without an answer");

  auto unwritable = start_save();
  // The folder "missing" does not exist. Saving does not create it, and the system's own error
  // text becomes the answer.
  shell.answer_file_dialog(platform::FileDialogAnswer::chosen((out / "missing" / "x.html").string()));
  EXPECT_EQ(finish(unwritable).value, "No such file or directory");
  EXPECT_FALSE(unwritable->ok);

  // The armed answer of the automation socket stands in for the user.
  shell.arm_next_file_dialog(platform::FileDialogAnswer::chosen((out / "armed.html").string()));
  auto armed = start_save();
  EXPECT_EQ(finish(armed).value, (out / "armed.html").string());
  EXPECT_TRUE(std::filesystem::exists(out / "armed.html"));
}

// The capture comes before the dialog. An internal page is refused for having no document, and a
// page of white space is captured but found blank; in both cases the user is asked nothing.
TEST_F(SavePage, AFailedCaptureShowsNoDialog) {
  open("quorvane//settings");
  auto internal = start_save();
  EXPECT_EQ(finish(internal).value, "this page has no document");
  page("https://page.test/", " \n ", "t");
  auto blank = start_save();
  EXPECT_EQ(finish(blank).value, "there is nothing on this page to save");
  EXPECT_TRUE(shell.file_dialogs().empty());
}

}  // namespace
}  // namespace qv::page
