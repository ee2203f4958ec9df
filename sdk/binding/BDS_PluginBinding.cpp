#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <stdlib.h>
#include <string.h>

#include "BDS_Binding.h"
#include "BDS_Interface.h"
#include "BDS_Log.h"
#include "BDS_ReturnCodes.h"
#include "BDS_SdkTiming.h"

std::atomic<int> g_i_reservedServices{0};

namespace {
struct BDS_Plugin {
  const char* m_fileName;
  int m_type;
  int m_version;
  std::atomic<void**> m_table;
  std::mutex m_binder;  // one binding at a time; a leaf: no other lock of Halcore's under it
};

BDS_Plugin g_s_orisca{"liborisca.so", DLL_TYPE_ICS, ICS_INTERFACE_VERSION, {nullptr}, {}};
BDS_Plugin g_s_forgeon{"libforgeon.so", DLL_TYPE_IMS, IMS_INTERFACE_VERSION, {nullptr}, {}};

// Plug-ins are taken from Halcore's own folder, then from the default search path; never
// from the working directory. Tests that place stand-ins beside the program set
// DRAVIK_TEST_PLUGINS_BESIDE_ONLY, so the real plug-ins of the build folder stay out of reach.
void* BDS_LoadPlugin(const char* i_fileName) {
  Dl_info l_info;
  if (dladdr(reinterpret_cast<void*>(&BDS_LoadPlugin), &l_info) && l_info.dli_fname) {
    const char* l_slash = strrchr(l_info.dli_fname, '/');
    if (l_slash) {
      char l_path[PATH_MAX];
      size_t l_folder = static_cast<size_t>(l_slash - l_info.dli_fname) + 1;
      if (l_folder + strlen(i_fileName) < sizeof(l_path)) {
        memcpy(l_path, l_info.dli_fname, l_folder);
        strcpy(l_path + l_folder, i_fileName);
        void* l_library = dlopen(l_path, RTLD_NOW | RTLD_LOCAL);
        if (l_library) return l_library;
      }
    }
  }
  if (BDS_Sdk_Times().m_pluginsBesideOnly) return nullptr;
  return dlopen(i_fileName, RTLD_NOW | RTLD_LOCAL);
}

int BDS_Bind(BDS_Plugin& io_plugin) {
  if (io_plugin.m_table) return 0;
  std::lock_guard<std::mutex> l_lock(io_plugin.m_binder);
  if (io_plugin.m_table) return 0;
  void* l_library = BDS_LoadPlugin(io_plugin.m_fileName);
  if (!l_library) {
    const char* l_error = dlerror();
    BDS_LOG(1, "Unable to load %s: %s\n", io_plugin.m_fileName, l_error ? l_error : "not found");
    return ERROR_LOADLIBRARY;
  }
  BDS_GetInterfaceFunction l_getInterface =
      reinterpret_cast<BDS_GetInterfaceFunction>(dlsym(l_library, "getInterface"));
  if (!l_getInterface) return ERROR_GETPROCADDRESS;
  int l_type = -1;
  int l_version = -1;
  int l_count = 0;
  void** l_table = nullptr;
  int l_result = l_getInterface(&l_type, &l_version, &l_table, &l_count);
  if (l_result == 0) {
    if (l_type != io_plugin.m_type)
      l_result = ERROR_DLL_TYPE;
    else if (l_version != io_plugin.m_version)
      l_result = ERROR_DLL_VERSION;
  } else if (l_result == -1) {
    l_result = 0;
  }
  // A plug-in that handed no table is not bound, whatever it answered.
  if (l_result == 0 && !l_table) l_result = ERROR_DLL_NOT_FUNCTIONNAL;
  if (l_result == 0) io_plugin.m_table = l_table;
  BDS_LOG(2, "Binding %s: %d\n", io_plugin.m_fileName, l_result);
  return l_result;
}
}  // namespace

int BDS_BindOrisca(void) { return BDS_Bind(g_s_orisca); }

int BDS_BindForgeon(void) {
  int l_result = BDS_Bind(g_s_forgeon);
  g_i_reservedServices = g_s_forgeon.m_table ? 1 : 0;
  return l_result;
}

void** BDS_OriscaTable(void) { return g_s_orisca.m_table; }

void** BDS_ForgeonTable(void) { return g_s_forgeon.m_table; }
