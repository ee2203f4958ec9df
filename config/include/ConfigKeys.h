// Names in "dravik-trelm_config.xml" and the values the service uses when an attribute is
// absent or refused.
#pragma once

namespace config_keys {

constexpr const char* g_s_fileName = "dravik-trelm_config.xml";

constexpr const char* g_s_trelmPath = "/Configuration/Trelm";
constexpr const char* g_s_dmPath = "/Configuration/DM";

constexpr const char* g_s_address = "Address";
constexpr const char* g_s_xmlPort = "XmlSocketServerPort";
constexpr const char* g_s_videoPort = "VideoSocketServerPort";
constexpr const char* g_s_samplePort = "SampleSocketServerPort";
constexpr const char* g_s_dmPort = "DMSocketPort";

constexpr const char* g_s_defaultAddress = "127.0.0.1";  // service and Device Manager
constexpr int g_i_defaultXmlPort = 49100;
constexpr int g_i_defaultVideoPort = 49110;
constexpr int g_i_defaultSamplePort = 49120;
// Without a DMSocketPort attribute the Device Manager is sought on these ports, in order.
constexpr int g_i_firstDmPort = 4401;
constexpr int g_i_lastDmPort = 4410;

}  // namespace config_keys
