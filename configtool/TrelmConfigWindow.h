// The tool's window: the six values of the configuration file in entries, the service's state
// polled once a second, and buttons that stop, start and restart it. Everything runs on the GTK
// main loop of the tool's only thread, which never waits for systemctl: its runs are watched
// from the loop, and the status shows a stop in progress until its command has finished.
#pragma once

#include "SystemctlRunner.h"

#include <string>

typedef struct _GtkWidget GtkWidget;
class TrelmConfigManager;

class TrelmConfigWindow {
 public:
  TrelmConfigWindow();
  virtual ~TrelmConfigWindow();
  TrelmConfigWindow(const TrelmConfigWindow&) = delete;
  TrelmConfigWindow& operator=(const TrelmConfigWindow&) = delete;

  // Initialises GTK, builds and shows the window and runs the main loop until it is closed.
  void run(int i_argc, char** i_argv);
  // Shows i_text in a modal dialog until the user answers.
  void showMessage(const char* i_text);

  static void onApplyClicked(GtkWidget* i_widget, void* i_self);
  static void onStopClicked(GtkWidget* i_widget, void* i_self);
  static void onStartClicked(GtkWidget* i_widget, void* i_self);
  static void onRestartClicked(GtkWidget* i_widget, void* i_self);
  // Polls the service's state; keeps the timeout except when called without a window.
  static int onStatusTimer(void* i_self);
  // Looks after the runs of systemctl in flight; ends once none is left.
  static int onWatchTimer(void* i_self);

 private:
  friend class TrelmConfigWindowProbe;  // tests drive the widgets

  GtkWidget* createServiceFrame();
  GtkWidget* createDMFrame();
  GtkWidget* createTrelmFrame();
  // An entry of at most i_maxLength characters holding the attribute's text, or empty.
  GtkWidget* createEntry(const char* i_path, const char* i_name, int i_maxLength);
  void setStatus(const char* i_text);
  // Starts the stop (i_stop) or the start of the unit; i_status is shown once the command has
  // finished, after the start that follows a stop when i_thenStart.
  void runCommand(bool i_stop, const char* i_status, bool i_thenStart);
  // Stop, then start; after the command in flight, if there is one.
  void restart();
  void watch();
  void queryFinished();
  void commandFinished();

  GtkWidget* m_window;
  GtkWidget* m_trelmAddressEntry;
  GtkWidget* m_xmlPortEntry;
  GtkWidget* m_videoPortEntry;
  GtkWidget* m_samplePortEntry;
  GtkWidget* m_dmAddressEntry;
  GtkWidget* m_dmPortEntry;
  GtkWidget* m_statusLabel;
  TrelmConfigManager* m_config;
  bool m_serviceRunning;
  unsigned int m_statusTimer;  // the poll's GLib source, removed when the loop ends
  unsigned int m_watchTimer;   // the watch of the runs of systemctl, while one is in flight
  SystemctlProcess m_query;
  SystemctlProcess m_command;
  bool m_querying;
  bool m_commanding;
  // A query that began before the last command started says nothing of the unit any more.
  unsigned int m_commandsStarted;
  unsigned int m_queryAfterCommands;
  bool m_startAfterStop;
  bool m_restartQueued;
  const char* m_statusAfterCommand;
};

constexpr const char* g_s_logoFile = "Talvex_logo.png";
constexpr const char* g_s_notRootText = "Action allowed only for user root !!";
