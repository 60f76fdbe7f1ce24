// Seams of the trace library for its tests: a watcher that sees every finished line,
// and replacement sources for the line prefix. Neither is used by the product.
#pragma once

#include "trace/trace_prefix.h"

typedef void (*TraceLineWatcher)(const char* line);

// Every line that TraceOutput finishes is shown to the watcher before it is routed;
// NULL removes it.
void TraceSetLineWatcher(TraceLineWatcher watcher);
// NULL goes back to the platform's sources. The sources must outlive their use.
void TraceSetPrefixSources(const TracePrefixSources* sources);
// Forgets the last stamp, as at load.
void TraceResetLastStamp();
