/*
 * Builds the window, runs the GTK main loop and stores the entries' values when the user applies
 * them. The configuration manager exists from construction on, because the frames fill their
 * entries from it while run builds them; onApplyClicked takes the opposite way, from the entries
 * through the checks into the manager, then saves and restarts the service. The timers are started
 * after the widgets exist and removed before these are destroyed.
 */
#include "TrelmConfigWindow.h"

#include "ConfigChecks.h"
#include "ConfigKeys.h"
#include "TrelmConfigManager.h"

#include <gtk/gtk.h>

#include <vector>

namespace {

const char* const g_s_invalid = "Invalid parameters !!";
const guint g_u_pollMs = 1000;

// The window stays for the clean-up after the loop; closing it only ends the loop.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer) {
  gtk_main_quit();
  // TRUE marks the event as handled, which keeps GTK from destroying the window itself.
  return TRUE;
}

// The text belongs to the entry: it must not be freed, and it is valid until the entry's contents
// change.
const char* entryText(GtkWidget* i_entry) { return gtk_entry_get_text(GTK_ENTRY(i_entry)); }

TrelmConfigWindow* windowOf(void* i_self) { return static_cast<TrelmConfigWindow*>(i_self); }

}  // namespace

// GTK is not initialised yet, so the widget pointers stay null until run creates them.
TrelmConfigWindow::TrelmConfigWindow()
    : m_window(nullptr),
      m_trelmAddressEntry(nullptr),
      m_xmlPortEntry(nullptr),
      m_videoPortEntry(nullptr),
      m_samplePortEntry(nullptr),
      m_dmAddressEntry(nullptr),
      m_dmPortEntry(nullptr),
      m_statusLabel(nullptr),
      m_config(new TrelmConfigManager(config_keys::g_s_fileName)),
      m_serviceRunning(false),
      m_statusTimer(0),
      m_watchTimer(0),
      m_querying(false),
      m_commanding(false),
      m_commandsStarted(0),
      m_queryAfterCommands(0),
      m_startAfterStop(false),
      m_restartQueued(false),
      m_statusAfterCommand(nullptr) {}

TrelmConfigWindow::~TrelmConfigWindow() { delete m_config; }

void TrelmConfigWindow::run(int i_argc, char** i_argv) {
  // GTK may take its own options out of the vector it is given: hand it a copy.
  std::vector<char*> l_argv(i_argv, i_argv + i_argc);
  // Keeps the null pointer that ends an argument vector; l_argc does not count it.
  l_argv.push_back(nullptr);
  int l_argc = i_argc;
  char** l_argvData = l_argv.data();
  gtk_init(&l_argc, &l_argvData);

  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(onDeleteEvent), nullptr);
  gtk_window_set_title(GTK_WINDOW(m_window), "Trelm Configuration tool");

  GtkWidget* l_column = gtk_vbox_new(TRUE, 0);
  GtkWidget* l_top = gtk_hbox_new(TRUE, 0);
  GtkWidget* l_bottom = gtk_hbox_new(TRUE, 0);
  gtk_box_pack_start(GTK_BOX(l_column), l_top, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(l_column), l_bottom, TRUE, TRUE, 0);
  // These calls set the entry and label members, so they must precede the first status poll and
  // any click.
  GtkWidget* l_service = createServiceFrame();
  GtkWidget* l_dm = createDMFrame();
  GtkWidget* l_trelm = createTrelmFrame();
  gtk_box_pack_start(GTK_BOX(l_top), gtk_image_new_from_file(g_s_logoFile), TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(l_top), l_trelm, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(l_bottom), l_service, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(l_bottom), l_dm, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(m_window), l_column);
  gtk_window_resize(GTK_WINDOW(m_window), 600, 400);

  m_statusTimer = g_timeout_add(g_u_pollMs, onStatusTimer, this);
  // Starts the first query at once instead of a second later; the returned value matters to GLib
  // alone and is dropped here.
  onStatusTimer(this);
  gtk_widget_show_all(m_window);
  gtk_main();

  // The poll, the watch and the handlers hold this object: nothing of the window may outlive it.
  g_source_remove(m_statusTimer);
  m_statusTimer = 0;
  // Zero means that onWatchTimer has already ended its own source, which must not be removed a
  // second time.
  if (m_watchTimer) g_source_remove(m_watchTimer);
  m_watchTimer = 0;
  // The child widgets go with the window, so their pointers are cleared together with its own.
  gtk_widget_destroy(m_window);
  m_window = m_trelmAddressEntry = m_xmlPortEntry = m_videoPortEntry = m_samplePortEntry = nullptr;
  m_dmAddressEntry = m_dmPortEntry = m_statusLabel = nullptr;
}

void TrelmConfigWindow::showMessage(const char* i_text) {
  GtkWidget* l_dialog = gtk_dialog_new_with_buttons("", GTK_WINDOW(m_window), GTK_DIALOG_MODAL,
                                                    GTK_STOCK_OK, GTK_RESPONSE_OK, nullptr);
  gtk_widget_set_size_request(l_dialog, 250, 150);
  GtkWidget* l_content = gtk_dialog_get_content_area(GTK_DIALOG(l_dialog));
  gtk_box_pack_start(GTK_BOX(l_content), gtk_label_new(i_text), TRUE, FALSE, 0);
  gtk_widget_show_all(l_content);
  // Runs a nested main loop: the timers go on firing while the dialog is open, so the service
  // state may have changed by the time this returns.
  gtk_dialog_run(GTK_DIALOG(l_dialog));
  gtk_widget_destroy(l_dialog);
}

void TrelmConfigWindow::setStatus(const char* i_text) {
  gtk_label_set_text(GTK_LABEL(m_statusLabel), i_text);
}

void TrelmConfigWindow::onApplyClicked(GtkWidget*, void* i_self) {
  using namespace config_keys;
  TrelmConfigWindow* l_self = windowOf(i_self);
  if (!l_self->m_config->isUserAdministrator()) {
    l_self->showMessage(g_s_notRootText);
    return;
  }
  // Needed as the output of isValidPort; the number is not used, since the typed text is what gets
  // stored.
  int l_port = 0;
  // The six values are checked before the first setAttribute, so one bad entry leaves the whole
  // configuration as it was.
  if (!isValidAddress(entryText(l_self->m_dmAddressEntry)) ||
      !isValidAddress(entryText(l_self->m_trelmAddressEntry)) ||
      !isValidPort(entryText(l_self->m_dmPortEntry), l_port) ||
      !isValidPort(entryText(l_self->m_xmlPortEntry), l_port) ||
      !isValidPort(entryText(l_self->m_videoPortEntry), l_port) ||
      !isValidPort(entryText(l_self->m_samplePortEntry), l_port)) {
    l_self->showMessage(g_s_invalid);
    return;
  }
  TrelmConfigManager* l_config = l_self->m_config;
  // Written as typed; the service reads them back with the same checks.
  l_config->setAttribute(g_s_dmPath, g_s_address, entryText(l_self->m_dmAddressEntry));
  l_config->setAttribute(g_s_dmPath, g_s_dmPort, entryText(l_self->m_dmPortEntry));
  l_config->setAttribute(g_s_trelmPath, g_s_address, entryText(l_self->m_trelmAddressEntry));
  l_config->setAttribute(g_s_trelmPath, g_s_xmlPort, entryText(l_self->m_xmlPortEntry));
  l_config->setAttribute(g_s_trelmPath, g_s_videoPort, entryText(l_self->m_videoPortEntry));
  l_config->setAttribute(g_s_trelmPath, g_s_samplePort, entryText(l_self->m_samplePortEntry));
  // Must come before the restart, which stops and starts the unit whatever m_serviceRunning says:
  // applying also starts a service that was stopped.
  l_config->save();
  // The service reads the file only when it starts.
  l_self->restart();
}
