// The three frames of the window.
#include "TrelmConfigWindow.h"

#include "ConfigKeys.h"
#include "TrelmConfigManager.h"

#include <gtk/gtk.h>

namespace {

const int g_i_addressLength = 255;
// Longer than the five digits of 65535, so this limit alone does not make a port valid;
// onApplyClicked checks the text.
const int g_i_portLength = 7;
const int g_i_frameHeight = 120;
const int g_i_dmLabelWidth = 120;

// Neither expands nor fills: the child keeps its natural size along the box.
void packFixed(GtkWidget* i_box, GtkWidget* i_child) {
  gtk_box_pack_start(GTK_BOX(i_box), i_child, FALSE, FALSE, 0);
}

// The outer box with its frame (empty label) and the frame's inner box, into which the
// caller packs the rows.
GtkWidget* newFramedBox(int i_height, GtkWidget** o_inner) {
  GtkWidget* l_outer = gtk_vbox_new(TRUE, 0);
  GtkWidget* l_frame = gtk_frame_new("");
  // A height of 0 leaves it to the contents, and -1 leaves the width to GTK.
  if (i_height > 0) gtk_widget_set_size_request(l_frame, -1, i_height);
  // Expands without filling: spare height goes around the frame, not into it.
  gtk_box_pack_start(GTK_BOX(l_outer), l_frame, TRUE, FALSE, 0);
  *o_inner = gtk_vbox_new(TRUE, 0);
  gtk_container_add(GTK_CONTAINER(l_frame), *o_inner);
  // The widgets come with floating references, which the container they are packed into takes
  // over; the caller has to pack the box, not free it.
  return l_outer;
}

// A row with a label and one widget beside it.
GtkWidget* newRow(bool i_homogeneous, const char* i_label, int i_labelWidth, GtkWidget* i_widget) {
  GtkWidget* l_row = gtk_hbox_new(i_homogeneous ? TRUE : FALSE, 0);
  GtkWidget* l_label = gtk_label_new(i_label);
  // Without equal cells a fixed label width aligns the rows: with 120 for both DM labels, their
  // entries begin at the same place.
  if (i_labelWidth > 0) gtk_widget_set_size_request(l_label, i_labelWidth, -1);
  packFixed(l_row, l_label);
  packFixed(l_row, i_widget);
  return l_row;
}

GtkWidget* newButton(const char* i_text, void (*i_handler)(GtkWidget*, void*),
                     TrelmConfigWindow* i_self) {
  GtkWidget* l_button = gtk_button_new_with_label(i_text);
  // i_self is kept as a plain pointer, so the button must be gone before the object is; run sees
  // to that by destroying the window.
  g_signal_connect(l_button, "clicked", G_CALLBACK(i_handler), i_self);
  return l_button;
}

}  // namespace

GtkWidget* TrelmConfigWindow::createEntry(const char* i_path, const char* i_name, int i_maxLength) {
  GtkWidget* l_entry = gtk_entry_new();
  // The limit applies to text set by the program as well as to typing, so a longer stored value is
  // cut in the entry.
  gtk_entry_set_max_length(GTK_ENTRY(l_entry), i_maxLength);
  std::string l_value;
  // An attribute that cannot be read leaves the entry empty.
  if (m_config->getAttribute(i_path, i_name, l_value))
    gtk_entry_set_text(GTK_ENTRY(l_entry), l_value.c_str());
  return l_entry;
}

GtkWidget* TrelmConfigWindow::createServiceFrame() {
  GtkWidget* l_inner = nullptr;
  GtkWidget* l_box = newFramedBox(g_i_frameHeight, &l_inner);
  packFixed(l_inner, gtk_label_new("Service controller"));
  // No query has finished yet, so the lock file supplies the first text. It does not set
  // m_serviceRunning, which the buttons go by and which stays false until queryFinished sets it.
  m_statusLabel = gtk_label_new(m_config->isServiceLockFilePresent() ? "<running>" : "<stopped>");
  packFixed(l_inner, newRow(true, "Service status:", 0, m_statusLabel));
  GtkWidget* l_buttons = gtk_hbox_new(TRUE, 0);
  packFixed(l_buttons, newButton("Stop", onStopClicked, this));
  packFixed(l_buttons, newButton("Start", onStartClicked, this));
  packFixed(l_buttons, newButton("Restart", onRestartClicked, this));
  packFixed(l_inner, l_buttons);
  return l_box;
}

GtkWidget* TrelmConfigWindow::createDMFrame() {
  GtkWidget* l_inner = nullptr;
  GtkWidget* l_box = newFramedBox(g_i_frameHeight, &l_inner);
  packFixed(l_inner, gtk_label_new("DM configuration"));
  m_dmAddressEntry =
      createEntry(config_keys::g_s_dmPath, config_keys::g_s_address, g_i_addressLength);
  packFixed(l_inner, newRow(false, "IP:", g_i_dmLabelWidth, m_dmAddressEntry));
  m_dmPortEntry = createEntry(config_keys::g_s_dmPath, config_keys::g_s_dmPort, g_i_portLength);
  packFixed(l_inner, newRow(false, "Port:", g_i_dmLabelWidth, m_dmPortEntry));
  return l_box;
}

GtkWidget* TrelmConfigWindow::createTrelmFrame() {
  using namespace config_keys;
  GtkWidget* l_inner = nullptr;
  // Takes its height from its six rows, which the homogeneous inner box makes equally high.
  GtkWidget* l_box = newFramedBox(0, &l_inner);
  packFixed(l_inner, gtk_label_new("Trelm configuration"));
  // The attribute name is the same as for the DM address; the path keeps the two apart.
  m_trelmAddressEntry = createEntry(g_s_trelmPath, g_s_address, g_i_addressLength);
  packFixed(l_inner, newRow(true, "IP:", 0, m_trelmAddressEntry));
  m_xmlPortEntry = createEntry(g_s_trelmPath, g_s_xmlPort, g_i_portLength);
  packFixed(l_inner, newRow(true, "XML socket port:", 0, m_xmlPortEntry));
  m_videoPortEntry = createEntry(g_s_trelmPath, g_s_videoPort, g_i_portLength);
  packFixed(l_inner, newRow(true, "Video socket port:", 0, m_videoPortEntry));
  m_samplePortEntry = createEntry(g_s_trelmPath, g_s_samplePort, g_i_portLength);
  packFixed(l_inner, newRow(true, "Sample socket port:", 0, m_samplePortEntry));
  // Stands in this frame but stores the DM frame's two values as well.
  packFixed(l_inner, newButton("Apply Configuration", onApplyClicked, this));
  return l_box;
}
