// The service controller of the window: the status poll, the buttons, and the watch of the
// runs of systemctl that they start.
#include "TrelmConfigWindow.h"

#include "TrelmConfigManager.h"

#include <gtk/gtk.h>

namespace {

// How often a run of systemctl in flight is looked at.
const guint g_u_watchMs = 20;

TrelmConfigWindow* windowOf(void* i_self) { return static_cast<TrelmConfigWindow*>(i_self); }

}  // namespace

int TrelmConfigWindow::onStatusTimer(void* i_self) {
  TrelmConfigWindow* l_self = windowOf(i_self);
  if (!l_self) return FALSE;
  // One query at a time; while a command runs the status shows what it does.
  if (l_self->m_querying || l_self->m_commanding) return TRUE;
  // Notes how many commands had started before this query, for queryFinished to compare.
  l_self->m_queryAfterCommands = l_self->m_commandsStarted;
  l_self->m_config->queryService(l_self->m_query);
  // Set even when systemctl could not be started: finished() then returns true at the next look,
  // and isServiceRunning reports the error.
  l_self->m_querying = true;
  l_self->watch();
  return TRUE;
}

void TrelmConfigWindow::watch() {
  // One timer serves the query and the command, so a second run in flight joins the watch already
  // going.
  if (!m_watchTimer) m_watchTimer = g_timeout_add(g_u_watchMs, onWatchTimer, this);
}

int TrelmConfigWindow::onWatchTimer(void* i_self) {
  TrelmConfigWindow* l_self = windowOf(i_self);
  if (l_self->m_querying && l_self->m_query.finished()) {
    l_self->m_querying = false;
    l_self->queryFinished();
  }
  if (l_self->m_commanding && l_self->m_command.finished()) {
    // Cleared before the call, because commandFinished may start the next command: restart() would
    // otherwise just queue itself, and clearing it afterwards would lose the new run.
    l_self->m_commanding = false;
    l_self->commandFinished();
  }
  if (l_self->m_querying || l_self->m_commanding) return TRUE;
  // Zeroed as the source ends, so that watch() can install a new one and run does not remove a
  // dead id.
  l_self->m_watchTimer = 0;
  return FALSE;
}

void TrelmConfigWindow::queryFinished() {
  // The counts also catch a command that began and ended during the query: noted at 2, now 3, the
  // answer is dropped.
  if (m_commanding || m_queryAfterCommands != m_commandsStarted) return;
  m_serviceRunning = m_config->isServiceRunning(m_query);
  setStatus(m_serviceRunning ? "<Running>" : "<Stopped>");
}

void TrelmConfigWindow::runCommand(bool i_stop, const char* i_status, bool i_thenStart) {
  ++m_commandsStarted;
  // Only the pointer is kept until the command has finished, so the text must live that long; the
  // callers pass literals.
  m_statusAfterCommand = i_status;
  m_startAfterStop = i_thenStart;
  if (i_stop)
    m_config->stopService(m_command);
  else
    m_config->startService(m_command);
  m_commanding = true;
  watch();
}

void TrelmConfigWindow::commandFinished() {
  // Second half of a restart: the start inherits the status text, and the final false ends the
  // chain.
  if (m_startAfterStop) {
    runCommand(false, m_statusAfterCommand, false);
    return;
  }
  setStatus(m_statusAfterCommand);
  if (m_restartQueued) {
    // Cleared first, so that requests made during one command lead to a single further restart.
    m_restartQueued = false;
    restart();
  }
}

void TrelmConfigWindow::restart() {
  if (m_commanding) {
    m_restartQueued = true;
    return;
  }
  runCommand(true, "<Running>", true);
}

void TrelmConfigWindow::onStopClicked(GtkWidget*, void* i_self) {
  TrelmConfigWindow* l_self = windowOf(i_self);
  // Goes by the last accepted query, not by the label.
  if (!l_self->m_serviceRunning || l_self->m_commanding) return;
  if (!l_self->m_config->isUserAdministrator()) {
    l_self->showMessage(g_s_notRootText);
    return;
  }
  // Stays visible until the command has finished, since onStatusTimer starts no query meanwhile.
  l_self->setStatus("<Stopping>");
  l_self->runCommand(true, "<Stopped>", false);
}

void TrelmConfigWindow::onStartClicked(GtkWidget*, void* i_self) {
  TrelmConfigWindow* l_self = windowOf(i_self);
  if (l_self->m_serviceRunning || l_self->m_commanding) return;
  if (!l_self->m_config->isUserAdministrator()) {
    l_self->showMessage(g_s_notRootText);
    return;
  }
  l_self->runCommand(false, "<Running>", false);
}

void TrelmConfigWindow::onRestartClicked(GtkWidget* i_widget, void* i_self) {
  TrelmConfigWindow* l_self = windowOf(i_self);
  // A stopped service needs no stop first; onStartClicked makes its own checks.
  if (!l_self->m_serviceRunning) {
    onStartClicked(i_widget, i_self);
    return;
  }
  // A click during a command is dropped, while onApplyClicked calls restart() directly and is
  // queued.
  if (l_self->m_commanding) return;
  if (!l_self->m_config->isUserAdministrator()) {
    l_self->showMessage(g_s_notRootText);
    return;
  }
  l_self->restart();
}
