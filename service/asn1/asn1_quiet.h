// Forced into every generated file: the runtime's debug traces are off, and without this its
// trace calls still run their arguments, some of which format into shared static buffers.
#pragma once
#define ASN_DEBUG(...) ((void)0)
