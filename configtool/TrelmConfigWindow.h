// The tool's window: the six values of the configuration file in entries, the service's state
// polled once a second, and buttons that stop, start and restart it. Everything runs on the GTK
// main loop of the tool's only thread.
#pragma once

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

 private:
  friend class TrelmConfigWindowProbe;  // tests drive the widgets

  GtkWidget* createServiceFrame();
  GtkWidget* createDMFrame();
  GtkWidget* createTrelmFrame();
  // An entry of at most i_maxLength characters holding the attribute's text, or empty.
  GtkWidget* createEntry(const char* i_path, const char* i_name, int i_maxLength);
  void setStatus(const char* i_text);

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
};

constexpr const char* g_s_logoFile = "Talvex_logo.png";
