// The window on a virtual X server: entries filled from the file, Apply's checks, writes and
// restart, the buttons acting on the last poll, the refusals for a user who is not root.
#include "ConfigManager.h"
#include "FakeSystemctl.h"
#include "TrelmConfigManager.h"
#include "TrelmConfigWindow.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

// GTK, fontconfig and the X libraries keep caches for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this hook by its name and drops each leak whose stack matches one of the
  // patterns. A widget the tool itself kept alive could be hidden that way too, so
  // NothingOfTheWindowOutlivesIt checks the window with a weak pointer instead.
  return "leak:libgtk-x11\nleak:libgdk\nleak:libglib\nleak:libgobject\nleak:libfontconfig\n"
         "leak:libpango\nleak:libcairo\nleak:libX11\nleak:libgio\nleak:libgdk_pixbuf\n";
}

class TrelmConfigWindowProbe {
 public:
  static GtkWidget* window(TrelmConfigWindow& i_w) { return i_w.m_window; }
  static GtkWidget* statusLabel(TrelmConfigWindow& i_w) { return i_w.m_statusLabel; }
  static bool serviceRunning(TrelmConfigWindow& i_w) { return i_w.m_serviceRunning; }
  static bool querying(TrelmConfigWindow& i_w) { return i_w.m_querying; }
  static bool commanding(TrelmConfigWindow& i_w) { return i_w.m_commanding; }
  // The entries in the order of the file's attributes.
  static std::vector<GtkWidget*> entries(TrelmConfigWindow& i_w) {
    // The position is the Field value, so this order has to change together with the enum and with
    // g_s_paths and g_s_names.
    return {i_w.m_trelmAddressEntry, i_w.m_xmlPortEntry,   i_w.m_videoPortEntry,
            i_w.m_samplePortEntry,   i_w.m_dmAddressEntry, i_w.m_dmPortEntry};
  }
};

namespace {

using Probe = TrelmConfigWindowProbe;

// DM has no DMSocketPort, so its entry starts empty and Apply has to add the attribute. The XML
// comment and Extra are nothing the window shows; they prove that Apply keeps what it does not
// edit.
const char* const g_s_config =
    "<?xml version=\"1.0\"?>\n"
    "<Configuration>\n"
    "  <!-- kept -->\n"
    "  <Trelm Address=\"10.1.2.3\" XmlSocketServerPort=\"49100\" VideoSocketServerPort=\"49110\""
    " SampleSocketServerPort=\"49120\" Extra=\"x\"/>\n"
    "  <DM Address=\"10.9.8.7\"/>\n"
    "</Configuration>\n";

// The values index Probe::entries, the two tables below and the l_valid arrays of the tests. Loops
// run from TRELM_ADDRESS to DM_PORT, so these two must stay first and last.
enum Field { TRELM_ADDRESS, XML_PORT, VIDEO_PORT, SAMPLE_PORT, DM_ADDRESS, DM_PORT };
const char* const g_s_paths[] = {"/Configuration/Trelm", "/Configuration/Trelm",
                                 "/Configuration/Trelm", "/Configuration/Trelm",
                                 "/Configuration/DM",    "/Configuration/DM"};
// Read together with g_s_paths: DM_ADDRESS is 4 and gives Address of /Configuration/DM, while
// TRELM_ADDRESS is 0 and gives the attribute of the same name in /Configuration/Trelm.
const char* const g_s_names[] = {
    "Address", "XmlSocketServerPort", "VideoSocketServerPort", "SampleSocketServerPort",
    "Address", "DMSocketPort"};

uid_t plainUser() { return 1000; }

gboolean countExposes(GtkWidget*, GdkEventExpose*, gpointer io_count) {
  ++*static_cast<int*>(io_count);
  // FALSE lets the signal go on to the other handlers, so the window is still drawn while its
  // exposes are counted.
  return FALSE;
}

// One X server for the whole process: GTK keeps its first display connection.
pid_t g_i_xvfb = -1;
// Any text here makes SetUp skip the test and give the text as the reason.
std::string g_s_xvfbError;

// Starts the server with the write end of a pipe, reads back the display number it reports and
// puts it into DISPLAY. It has to come before gtk_init_check, which opens the display named there.
bool startXvfb() {
  int l_pipe[2];
  if (pipe(l_pipe) != 0) return false;
  g_i_xvfb = fork();
  if (g_i_xvfb == 0) {
    // The server ends with this process, even when a test aborts it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(l_pipe[0]);
    const int l_null = open("/dev/null", O_WRONLY);
    dup2(l_null, STDERR_FILENO);
    // A descriptor made by pipe() stays open across exec, so its number still means the same pipe
    // inside Xvfb.
    const std::string l_fd = std::to_string(l_pipe[1]);
    // With -displayfd the server picks a free display itself, so test programs running side by
    // side do not fight over a fixed number.
    execlp("Xvfb", "Xvfb", "-displayfd", l_fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    // Reached only when exec fails. The exit closes the child's write end, so the parent reads end
    // of file, gets no display number and reports the error.
    _exit(127);
  }
  // The parent must give up its own copy of the write end; otherwise a server that dies early
  // would never show as end of file and the read below would wait for its timeout.
  close(l_pipe[1]);
  if (g_i_xvfb < 0) {
    close(l_pipe[0]);
    g_s_xvfbError = "Xvfb cannot be started";
    return false;
  }
  // Xvfb writes the display number it chose once it accepts clients.
  std::string l_display;
  pollfd l_poll{l_pipe[0], POLLIN, 0};
  char l_char = 0;
  // Takes one character at a time, each within 10 s, and stops at the line end, at end of file or
  // on an error. A reported "99\n" leaves "99", which makes DISPLAY ":99".
  while (poll(&l_poll, 1, 10000) == 1 && read(l_pipe[0], &l_char, 1) == 1 && l_char != '\n')
    l_display += l_char;
  close(l_pipe[0]);
  if (l_display.empty()) {
    g_s_xvfbError = "Xvfb cannot be started or did not report a display";
    return false;
  }
  setenv("DISPLAY", (":" + l_display).c_str(), 1);
  return true;
}

// One X server and one GTK initialisation serve the whole suite, while each test gets its own
// window. A test passes a script to runWindow, which runs it inside the window's main loop; from
// there click, pollNow and finishCommand run that loop further until a dialog, a poll or a command
// is done. The working folder and the user id source are shared by the process, so TearDown puts
// both back.
class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!startXvfb()) return;
    int l_argc = 0;
    // Unlike gtk_init, this returns FALSE instead of ending the program when the display cannot be
    // opened, so the failure becomes a skip.
    if (!gtk_init_check(&l_argc, nullptr)) g_s_xvfbError = "GTK cannot open the virtual display";
  }
  static void TearDownTestSuite() {
    // kill() takes -1 as every process it may signal and 0 as the own process group, so a server
    // that was not started must not get that far.
    if (g_i_xvfb <= 0) return;
    kill(g_i_xvfb, SIGTERM);
    waitpid(g_i_xvfb, nullptr, 0);
  }

  WindowTest() : m_dir(dravik_test::processDir() + "/work"), m_fake(dravik_test::processDir()) {}

  void SetUp() override {
    if (!g_s_xvfbError.empty()) GTEST_SKIP() << g_s_xvfbError;
    std::filesystem::create_directories(m_dir);
    writeTextFile(m_dir + "/dravik-trelm_config.xml", g_s_config);
    std::filesystem::copy_file(TRELM_LOGO, m_dir + "/" + g_s_logoFile,
                               std::filesystem::copy_options::overwrite_existing);
    // The window and fileValue name the configuration file relative to the working folder, so the
    // process moves there for the length of the test.
    m_oldDir = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
  }
  void TearDown() override {
    TrelmConfigManager::setUserIdSource(nullptr);
    // TearDown also runs after a skipped SetUp, which has not saved a folder yet.
    if (!m_oldDir.empty()) std::filesystem::current_path(m_oldDir);
  }

  // Builds a window on the file of the working folder, runs i_script inside its main loop,
  // then closes it as the user would.
  void runWindow(const std::function<void(TrelmConfigWindow&)>& i_script) {
    TrelmConfigWindow l_window;
    Context l_context{&l_window, &i_script, this};
    // Queued before run() and carried out once the main loop turns. The context lives on this
    // stack frame, which is enough because run() returns only after the window has closed.
    g_idle_add(runScript, &l_context);
    char l_name[] = "trelm_config";
    char* l_argv[] = {l_name, nullptr};
    l_window.run(1, l_argv);
  }

  // What the dialog said during the last click.
  std::string m_dialogText;

  std::string fileValue(Field i_field) {
    // Reads the file on disk, not the entries. The name is relative, so call it before TearDown
    // leaves the working folder.
    ConfigManager l_config("dravik-trelm_config.xml");
    std::string l_value = "<absent>";
    l_config.getAttribute(g_s_paths[i_field], g_s_names[i_field], l_value);
    return l_value;
  }

  static std::string status(TrelmConfigWindow& i_w) {
    return gtk_label_get_text(GTK_LABEL(Probe::statusLabel(i_w)));
  }

  // Runs the main loop until i_done holds, for at most 10 s; whether it came.
  static bool loopUntil(const std::function<bool()>& i_done) {
    const gint64 l_end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!i_done()) {
      if (g_get_monotonic_time() > l_end) return false;
      // FALSE keeps the iteration from blocking when no event is ready, so the deadline is still
      // checked on a quiet loop; the short sleep below keeps it from spinning.
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return true;
  }
  // A poll of the service's state, to its answer.
  static void pollNow(TrelmConfigWindow& i_w) {
    // A poll already under way may have asked before the test changed the state. Its answer is
    // waited out, so the one read afterwards belongs to the new state.
    ASSERT_TRUE(loopUntil([&] { return !Probe::querying(i_w); }));  // one already running
    TrelmConfigWindow::onStatusTimer(&i_w);
    ASSERT_TRUE(loopUntil([&] { return !Probe::querying(i_w); }));
  }
  // The command a button started, to its end.
  static void finishCommand(TrelmConfigWindow& i_w) {
    // Returns at once when the click started no command, so it can follow any click.
    ASSERT_TRUE(loopUntil([&] { return !Probe::commanding(i_w); }));
  }
  static void setEntry(TrelmConfigWindow& i_w, Field i_field, const std::string& i_text) {
    // GTK cuts the text to the entry's maximum length here, just as it does for typing.
    gtk_entry_set_text(GTK_ENTRY(Probe::entries(i_w)[i_field]), i_text.c_str());
  }

  // Clicks a button by its label, answering any dialog it opens; returns the dialog's text.
  std::string click(TrelmConfigWindow& i_w, const char* i_label) {
    m_dialogText.clear();
    // A modal dialog keeps gtk_button_clicked from returning, but its nested main loop still
    // serves timers, so this one can read and answer the dialog from inside the click.
    const guint l_responder = g_timeout_add(20, answerDialogs, this);
    GtkWidget* l_button = findButton(Probe::window(i_w), i_label);
    EXPECT_NE(l_button, nullptr) << i_label;
    // The check above does not leave the function, because a fatal assertion cannot be used where
    // a value is returned; hence this test for null.
    if (l_button) gtk_button_clicked(GTK_BUTTON(l_button));
    // answerDialogs keeps itself alive by returning TRUE, so the timer has to be removed here or
    // it would go on into later clicks.
    g_source_remove(l_responder);
    return m_dialogText;
  }

  void screenshot(TrelmConfigWindow& i_w, const std::string& i_name) {
    while (gtk_events_pending()) gtk_main_iteration();
    GtkWidget* l_window = Probe::window(i_w);
    // Draws the pending exposes now, and gdk_flush waits until the X server has handled them, so
    // the pixels read below are up to date.
    gdk_window_process_all_updates();
    gdk_flush();
    int l_width = 0, l_height = 0;
    gdk_drawable_get_size(l_window->window, &l_width, &l_height);
    GdkPixbuf* l_pixbuf = gdk_pixbuf_get_from_drawable(nullptr, l_window->window, nullptr, 0, 0, 0,
                                                       0, l_width, l_height);
    ASSERT_NE(l_pixbuf, nullptr);
    const std::string l_path = std::string(SCREENSHOT_DIR) + "/" + i_name + ".png";
    EXPECT_TRUE(gdk_pixbuf_save(l_pixbuf, l_path.c_str(), "png", nullptr, nullptr)) << l_path;
    g_object_unref(l_pixbuf);
  }

  const std::string m_dir;
  FakeSystemctl m_fake;
  std::filesystem::path m_oldDir;

 private:
  // Points at locals of runWindow and is valid only while the window runs.
  struct Context {
    TrelmConfigWindow* m_window;
    const std::function<void(TrelmConfigWindow&)>* m_script;
    WindowTest* m_test;
  };

  // A fatal assertion in the script leaves just the script, so the window is still closed and
  // run() still returns.
  static gboolean runScript(gpointer i_context) {
    Context* l_context = static_cast<Context*>(i_context);
    (*l_context->m_script)(*l_context->m_window);
    // Closed as by the window manager's close button.
    GdkEvent* l_event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference on the event's window, so the event needs one of its own.
    l_event->any.window = GDK_WINDOW(g_object_ref(Probe::window(*l_context->m_window)->window));
    gtk_main_do_event(l_event);
    gdk_event_free(l_event);
    return FALSE;
  }

  static gboolean answerDialogs(gpointer i_test) {
    WindowTest* l_test = static_cast<WindowTest*>(i_test);
    GList* l_windows = gtk_window_list_toplevels();
    for (GList* l_item = l_windows; l_item; l_item = l_item->next) {
      // The list of toplevels also holds the main window and hidden dialogs; only a dialog on the
      // screen is answered.
      if (!GTK_IS_DIALOG(l_item->data) || !gtk_widget_get_visible(GTK_WIDGET(l_item->data)))
        continue;
      GtkDialog* l_dialog = GTK_DIALOG(l_item->data);
      GList* l_children =
          gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(l_dialog)));
      for (GList* l_child = l_children; l_child; l_child = l_child->next) {
        if (GTK_IS_LABEL(l_child->data))
          l_test->m_dialogText = gtk_label_get_text(GTK_LABEL(l_child->data));
      }
      g_list_free(l_children);
      // The text is taken before the answer, since the answer lets the button's handler go on and
      // the dialog may then be destroyed.
      gtk_dialog_response(l_dialog, GTK_RESPONSE_OK);
    }
    g_list_free(l_windows);
    return TRUE;
  }

  static GtkWidget* findButton(GtkWidget* i_widget, const char* i_label) {
    // The whole label has to match, so "Start" does not find "Restart". g_strcmp0 accepts the null
    // label of a button without text.
    if (GTK_IS_BUTTON(i_widget) &&
        g_strcmp0(gtk_button_get_label(GTK_BUTTON(i_widget)), i_label) == 0)
      return i_widget;
    if (!GTK_IS_CONTAINER(i_widget)) return nullptr;
    GtkWidget* l_found = nullptr;
    GList* l_children = gtk_container_get_children(GTK_CONTAINER(i_widget));
    for (GList* l_child = l_children; l_child && !l_found; l_child = l_child->next)
      l_found = findButton(GTK_WIDGET(l_child->data), i_label);
    g_list_free(l_children);
    return l_found;
  }
};

TEST_F(WindowTest, EntriesShowTheFileAndStatusTheLastPoll) {
  m_fake.setState("active\n");
  runWindow([&](TrelmConfigWindow& i_w) {
    std::vector<std::string> l_texts;
    for (GtkWidget* l_entry : Probe::entries(i_w))
      l_texts.push_back(gtk_entry_get_text(GTK_ENTRY(l_entry)));
    EXPECT_EQ(l_texts,
              (std::vector<std::string>{"10.1.2.3", "49100", "49110", "49120", "10.9.8.7", ""}));
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(Probe::entries(i_w)[TRELM_ADDRESS])), 255);
    // This limit of 7 is what shortens "0049110x" to "0049110" in the test of Apply's writes.
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(Probe::entries(i_w)[DM_PORT])), 7);
    // The first poll was started before the window was shown.
    ASSERT_TRUE(loopUntil([&] { return !Probe::querying(i_w); }));
    EXPECT_EQ(status(i_w), "<Running>");
    EXPECT_TRUE(Probe::serviceRunning(i_w));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Probe::window(i_w))), "Trelm Configuration tool");
    screenshot(i_w, "trelm_config_window");
  });
}

TEST_F(WindowTest, ApplyRefusesAnyInvalidTextAndWritesNothing) {
  struct Case {
    Field m_field;
    const char* m_text;
  };
  // Port 65536 is one past the largest and 0 one below the smallest. "abc" has no leading digit,
  // whereas "4910abc" is accepted in the next test.
  const Case l_cases[] = {
      {DM_PORT, ""},           {DM_ADDRESS, "0.0.0.0"}, {TRELM_ADDRESS, "255.255.255.255"},
      {XML_PORT, "65536"},     {VIDEO_PORT, "0"},       {SAMPLE_PORT, "abc"},
      {DM_ADDRESS, "dm.host"}, {TRELM_ADDRESS, ""}};
  runWindow([&](TrelmConfigWindow& i_w) {
    for (const Case& l_case : l_cases) {
      // Every entry valid except the one under test.
      const char* l_valid[] = {"10.0.0.1", "1", "2", "3", "10.0.0.2", "4401"};
      for (int l_field = TRELM_ADDRESS; l_field <= DM_PORT; ++l_field)
        setEntry(i_w, static_cast<Field>(l_field),
                 l_field == l_case.m_field ? l_case.m_text : l_valid[l_field]);
      EXPECT_EQ(click(i_w, "Apply Configuration"), "Invalid parameters !!") << l_case.m_text;
    }
  });
  EXPECT_EQ(readTextFile(m_dir + "/dravik-trelm_config.xml"), g_s_config);
  // The polls' is-active queries are left out of calls(), so an empty list means that no start or
  // stop was sent.
  EXPECT_TRUE(m_fake.calls().empty());
}

TEST_F(WindowTest, ApplyWritesTheTextsAsTypedAndRestartsTheService) {
  m_fake.setState("inactive\n");
  runWindow([&](TrelmConfigWindow& i_w) {
    setEntry(i_w, TRELM_ADDRESS, "192.168.1.20");
    setEntry(i_w, XML_PORT, "4910abc");
    setEntry(i_w, VIDEO_PORT, "0049110x");  // one more than a port entry takes
    setEntry(i_w, DM_PORT, " 4405");
    // With the first poll answered, the last known state is certainly stopped, which the click on
    // Stop further down relies on.
    ASSERT_TRUE(loopUntil([&] { return !Probe::querying(i_w); }));
    EXPECT_EQ(click(i_w, "Apply Configuration"), "");
    // Shown once the commands have run, whatever the service does; the next poll shows the
    // real state.
    finishCommand(i_w);
    EXPECT_EQ(status(i_w), "<Running>");
    screenshot(i_w, "trelm_config_applied");
    // The buttons follow the last poll, which found the service stopped, not the label.
    EXPECT_EQ(click(i_w, "Stop"), "");
  });
  EXPECT_EQ(fileValue(TRELM_ADDRESS), "192.168.1.20");
  EXPECT_EQ(fileValue(XML_PORT), "4910abc");
  EXPECT_EQ(fileValue(VIDEO_PORT), "0049110");
  EXPECT_EQ(fileValue(SAMPLE_PORT), "49120");
  EXPECT_EQ(fileValue(DM_ADDRESS), "10.9.8.7");
  EXPECT_EQ(fileValue(DM_PORT), " 4405");
  const std::string l_file = readTextFile(m_dir + "/dravik-trelm_config.xml");
  EXPECT_NE(l_file.find("<!-- kept -->"), std::string::npos);
  EXPECT_NE(l_file.find("Extra=\"x\""), std::string::npos);
  // Apply sends stop even though the service was found stopped, where the Restart button would
  // send start alone. The click on Stop added no third call.
  EXPECT_EQ(m_fake.calls(), (std::vector<std::string>{"[--no-block][stop][trelm.service]",
                                                      "[--no-block][start][trelm.service]"}));
}

TEST_F(WindowTest, ButtonsActOnTheLastPoll) {
  struct Case {
    const char* m_state;
    const char* m_button;
    std::vector<std::string> m_calls;
    const char* m_status;  // once the click's command has run
  };
  const std::string l_start = "[--no-block][start][trelm.service]";
  const std::string l_stop = "[--no-block][stop][trelm.service]";
  // Restart sends stop only when the last poll found the service running. A deactivating unit
  // counts as stopped, so Stop has nothing to send.
  const Case l_cases[] = {
      {"inactive\n", "Stop", {}, "<Stopped>"},
      {"inactive\n", "Start", {l_start}, "<Running>"},
      {"inactive\n", "Restart", {l_start}, "<Running>"},
      {"active\n", "Start", {}, "<Running>"},
      {"active\n", "Stop", {l_stop}, "<Stopped>"},
      {"active\n", "Restart", {l_stop, l_start}, "<Running>"},
      {"deactivating\n", "Stop", {}, "<Stopped>"},
  };
  runWindow([&](TrelmConfigWindow& i_w) {
    for (const Case& l_case : l_cases) {
      m_fake.setState(l_case.m_state);
      pollNow(i_w);
      // Cleared after the poll and before the click, so the list holds this case's commands and
      // none of the previous one's.
      m_fake.clearCalls();
      EXPECT_EQ(click(i_w, l_case.m_button), "");
      finishCommand(i_w);
      EXPECT_EQ(m_fake.calls(), l_case.m_calls) << l_case.m_state << l_case.m_button;
      EXPECT_EQ(status(i_w), l_case.m_status) << l_case.m_state << l_case.m_button;
    }
  });
}

TEST_F(WindowTest, UserWhoIsNotRootIsRefusedEveryAction) {
  TrelmConfigManager::setUserIdSource(plainUser);
  const char* const l_notRoot = "Action allowed only for user root !!";
  runWindow([&](TrelmConfigWindow& i_w) {
    EXPECT_EQ(click(i_w, "Apply Configuration"), l_notRoot);
    EXPECT_EQ(click(i_w, "Start"), l_notRoot);
    EXPECT_EQ(click(i_w, "Restart"), l_notRoot);
    // Stop sends a command only for a running service, so the state is switched first; Restart is
    // tried again because it would now begin with a stop.
    m_fake.setState("active\n");
    pollNow(i_w);
    EXPECT_EQ(click(i_w, "Stop"), l_notRoot);
    EXPECT_EQ(click(i_w, "Restart"), l_notRoot);
    // The status still shows.
    EXPECT_EQ(status(i_w), "<Running>");
  });
  EXPECT_TRUE(m_fake.calls().empty());
  EXPECT_EQ(readTextFile(m_dir + "/dravik-trelm_config.xml"), g_s_config);
}

TEST_F(WindowTest, MissingFileLeavesEntriesEmptyAndApplyStillRestarts) {
  std::filesystem::remove(m_dir + "/dravik-trelm_config.xml");
  runWindow([&](TrelmConfigWindow& i_w) {
    for (GtkWidget* l_entry : Probe::entries(i_w))
      EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(l_entry)), "");
    // Valid texts are needed because the empty entries would be refused before Apply got as far as
    // the restart.
    const char* l_valid[] = {"10.0.0.1", "1", "2", "3", "10.0.0.2", "4401"};
    for (int l_field = TRELM_ADDRESS; l_field <= DM_PORT; ++l_field)
      setEntry(i_w, static_cast<Field>(l_field), l_valid[l_field]);
    EXPECT_EQ(click(i_w, "Apply Configuration"), "");
    finishCommand(i_w);
  });
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/dravik-trelm_config.xml"));
  EXPECT_EQ(m_fake.calls(), (std::vector<std::string>{"[--no-block][stop][trelm.service]",
                                                      "[--no-block][start][trelm.service]"}));
}

TEST_F(WindowTest, NothingOfTheWindowOutlivesIt) {
  gpointer l_window = nullptr;
  TrelmConfigWindow* l_object = nullptr;
  // Closed while a command still runs: its watch goes with the window.
  m_fake.setDelay(2);
  runWindow([&](TrelmConfigWindow& i_w) {
    l_object = &i_w;
    l_window = Probe::window(i_w);
    // GObject sets l_window to null when the widget is destroyed. The variable belongs to the
    // test, not to the script, so it still exists at that moment.
    g_object_add_weak_pointer(G_OBJECT(l_window), &l_window);
    EXPECT_EQ(click(i_w, "Start"), "");
    EXPECT_TRUE(Probe::commanding(i_w));
  });
  EXPECT_EQ(l_window, nullptr) << "the window was not destroyed";
  // No poll, watch or handler is left that would run on the deleted object.
  EXPECT_EQ(g_main_context_find_source_by_user_data(nullptr, l_object), nullptr);
}

TEST_F(WindowTest, ACommandThatTakesTwoSecondsNeverHoldsTheWindow) {
  m_fake.setState("active\n");
  runWindow([&](TrelmConfigWindow& i_w) {
    pollNow(i_w);
    // Set after the poll, so that the poll answers quickly and the delay falls on the stop
    // command.
    m_fake.setDelay(2);
    int l_exposed = 0;
    const gulong l_handler =
        g_signal_connect(Probe::window(i_w), "expose-event", G_CALLBACK(countExposes), &l_exposed);
    EXPECT_EQ(click(i_w, "Stop"), "");
    // The click has returned while systemctl still works, and the window shows it.
    EXPECT_TRUE(Probe::commanding(i_w));
    EXPECT_EQ(status(i_w), "<Stopping>");
    // The expose this asks for arrives only if the main loop turns, so counting one while the
    // command is still running proves that the window was not blocked.
    gtk_widget_queue_draw(Probe::window(i_w));
    EXPECT_TRUE(loopUntil([&] { return l_exposed > 0; }));
    EXPECT_TRUE(Probe::commanding(i_w)) << "the window was held until the command ended";
    EXPECT_EQ(status(i_w), "<Stopping>");
    screenshot(i_w, "trelm_config_stopping");
    // The handler writes to l_exposed, a local of this script, so it must be gone before the
    // script returns and the window is closed.
    g_signal_handler_disconnect(Probe::window(i_w), l_handler);
    finishCommand(i_w);
    EXPECT_EQ(status(i_w), "<Stopped>");
  });
  EXPECT_EQ(m_fake.calls(), (std::vector<std::string>{"[--no-block][stop][trelm.service]"}));
}

}  // namespace
