// What the processor offers beyond the x86-64 baseline, asked once at load.
#pragma once

namespace qmx {
bool HasAvx2();
}
