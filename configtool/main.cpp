// TrelmConfig: edits the service's configuration and starts and stops the service.
#include "InstanceLock.h"
#include "TrelmConfigWindow.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  // Messages go out line by line, also into a log file, whatever ends the tool.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // The configuration file, the logo and the lock probe are found beside the program.
  std::string l_dir;
  if (getExecutableDir(l_dir) && chdir(l_dir.c_str()) != 0)
    printf("=== ERROR unable to change the process's working directory. \n");
  if (isAlreadyRunning()) {
    printf("Already running...\n");
    return 0;
  }
  createLockFile();
  TrelmConfigWindow* l_window = new TrelmConfigWindow();
  l_window->run(argc, argv);
  delete l_window;
  return 0;
}
