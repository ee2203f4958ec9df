/*
 * Gives the manager its addresses and ports from the configuration file. Each address and server
 * port gets its default first and is overwritten only by text that passes its check, so a missing
 * or malformed entry keeps the default. The Device Manager ports form a list that
 * connectToDeviceManager tries in order.
 */
#include "TrelmManager.h"

#include "ConfigChecks.h"
#include "ConfigKeys.h"
#include "ConfigManager.h"
#include "TrelmLog.h"

namespace {

// Parses into l_port first, so io_port keeps the caller's value unless both steps succeed.
void readPort(const ConfigManager& i_config, const char* i_name, int& io_port) {
  std::string l_text;
  int l_port = 0;
  if (i_config.getAttribute(config_keys::g_s_trelmPath, i_name, l_text) &&
      isValidPort(l_text, l_port)) {
    io_port = l_port;
  }
}

void readAddress(const ConfigManager& i_config, const char* i_path, std::string& io_address) {
  std::string l_text;
  if (i_config.getAttribute(i_path, config_keys::g_s_address, l_text) && isValidAddress(l_text)) {
    io_address = l_text;
  }
}

}  // namespace

void TrelmManager::initAddrPorts() {
  using namespace config_keys;
  ConfigManager l_config(g_s_fileName);
  m_address = g_s_defaultAddress;
  readAddress(l_config, g_s_trelmPath, m_address);
  TRELM_LOG(1, "Trelm Address = %s \n", m_address.c_str());
  m_xmlPort = g_i_defaultXmlPort;
  m_videoPort = g_i_defaultVideoPort;
  m_samplePort = g_i_defaultSamplePort;
  readPort(l_config, g_s_xmlPort, m_xmlPort);
  readPort(l_config, g_s_videoPort, m_videoPort);
  readPort(l_config, g_s_samplePort, m_samplePort);
  TRELM_LOG(1, "Trelm Xml Socket Server : port = %d \n", m_xmlPort);
  TRELM_LOG(1, "Trelm Video Socket Server : port = %d \n", m_videoPort);
  TRELM_LOG(1, "Trelm Sample Socket Server : port = %d \n", m_samplePort);
  TRELM_LOG(0, "Device URI = %s \n", uri(m_xmlPort).c_str());
  m_dmAddress = g_s_defaultAddress;
  readAddress(l_config, g_s_dmPath, m_dmAddress);
  TRELM_LOG(1, "DM Address = %s \n", m_dmAddress.c_str());
  m_dmPorts.clear();
  std::string l_text;
  // A missing attribute means the whole default range, both ends included; a valid one gives a
  // single port. An invalid one leaves the list empty, with no port to scan.
  if (!l_config.getAttribute(g_s_dmPath, g_s_dmPort, l_text)) {
    for (int l_port = g_i_firstDmPort; l_port <= g_i_lastDmPort; ++l_port) {
      m_dmPorts.push_back(l_port);
    }
    return;
  }
  int l_port = 0;
  if (isValidPort(l_text, l_port)) {
    m_dmPorts.push_back(l_port);
  }
}
