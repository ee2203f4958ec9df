// A library that carries a generated file, the way Cablet carries its firmware.
#include <cstddef>

extern "C" const unsigned char g_a_embeddedProbe[];
extern "C" const unsigned long g_a_embeddedProbe_size;

const unsigned char* embeddedProbe(size_t* o_size) {
  *o_size = g_a_embeddedProbe_size;
  return g_a_embeddedProbe;
}
